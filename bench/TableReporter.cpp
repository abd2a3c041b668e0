/*
 * Turns the benchmark library's runs into a table of program against engine, with a verdict for
 * each goal. ReportRuns() reduces each accepted run to one figure, in seconds or bytes, and stores
 * it in m_figures under its name and arguments. Finalize() then walks the fixed rows, looks up
 * both figures by those names, and works out ratio and verdict. Failed runs and missed goals both
 * clear m_allMet, so allGoalsMet() has its final answer only after Finalize(). Progress goes to
 * stderr and the table to stdout, so the two can be redirected apart.
 */
#include "TableReporter.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

// AtMostTimesEngine compares the ratio to the engine and includes the limit; Below compares the
// program's own figure and excludes it. None is shown without a verdict.
enum class GoalKind { None, AtMostTimesEngine, Below };

// program and engine are keys into m_figures and must equal the benchmark's name plus "/" and its
// arguments, such as "card/program/1000". A program key that matches nothing drops the row from
// the table.
struct Row
{
    const char* label;
    const char* program;
    const char* engine;
    GoalKind goal;
    double limit; // a ratio, seconds or bytes
};

// Limits are kept in the units of the figures, so 16.7 * ms is 0.0167 seconds and 200 * MB is a
// count of bytes.
constexpr double ms = 1e-3;
constexpr double MB = 1024.0 * 1024.0;

// clang-format off
const Row rows[] = {
    {"map rescan walk, 10,000 records",      "rescan/program/10000",   "rescan/engine/10000",   GoalKind::AtMostTimesEngine, 1.5},
    {"map rescan walk, 100,000 records",     "rescan/program/100000",  "rescan/engine/100000",  GoalKind::AtMostTimesEngine, 1.5},
    {"map rescan walk, 1,000,000 records",   "rescan/program/1000000", "rescan/engine/1000000", GoalKind::AtMostTimesEngine, 1.5},
    {"  after a save, 10,000 records",       "rescan/after-save/10000",   "rescan/engine/10000",   GoalKind::AtMostTimesEngine, 1.5},
    {"  after a save, 100,000 records",      "rescan/after-save/100000",  "rescan/engine/100000",  GoalKind::AtMostTimesEngine, 1.5},
    {"  after a save, 1,000,000 records",    "rescan/after-save/1000000", "rescan/engine/1000000", GoalKind::AtMostTimesEngine, 1.5},
    {"group lookup, 100,000 records",        "lookup/program/100000",  "lookup/engine/100000",  GoalKind::Below, 1 * ms},
    {"  none found, file without the index", "lookup/program-unindexed/100000", "lookup/engine-unindexed/100000", GoalKind::None, 0},
    {"asset listing, 124 assets",            "listing/program/124",    "listing/engine/124",    GoalKind::None, 0},
    {"asset listing, 10,000 assets",         "listing/program/10000",  "listing/engine/10000",  GoalKind::Below, 100 * ms},
    {"asset listing, 100,000 assets",        "listing/program/100000", "listing/engine/100000", GoalKind::None, 0},
    {"save: append and commit",              "save/program",           "save/engine",           GoalKind::AtMostTimesEngine, 1.5},
    {"delete and commit",                    "delete/program",         "delete/engine",         GoalKind::AtMostTimesEngine, 1.5},
    {"closing save with its history row",    "close/program",          "close/engine",          GoalKind::AtMostTimesEngine, 1.5},
    {"device card of a seat, 1,000 closed cases",     "card/program/1000",    "card/engine/1000",    GoalKind::Below, 16.7 * ms},
    {"device card of a seat, 1,000,000 closed cases", "card/program/1000000", "card/engine/1000000", GoalKind::Below, 50 * ms},
    {"start to first painted map, sample",   "startup/program",        "startup/engine",        GoalKind::AtMostTimesEngine, 1.5},
    {"open 1,000,000 records (quick_check)", "open/program/1000000",   "open/engine/1000000",   GoalKind::None, 0},
    {"peak memory, 1,000,000 records",       "memory/program",         "memory/engine",         GoalKind::Below, 200 * MB},
    {"import-access, 100,000 records",       "import/program/100000",  "import/mdb-export/100000", GoalKind::AtMostTimesEngine, 2.0},
    {"  the same, against one second",       "import/program/100000",  "import/mdb-export/100000", GoalKind::Below, 1000 * ms},
    {"  the reader process alone",           "import/reader/100000",   "import/mdb-export/100000", GoalKind::None, 0},
    {"status report PDF, sample classroom",  "report/program/0",       "report/engine/0",       GoalKind::None, 0},
    {"  1,000 open cases, 100,000 history",  "report/program/1000",    "report/engine/1000",    GoalKind::Below, 1000 * ms},
    // On a PostgreSQL server, each beside bare libpq sending the statements the program sent.
    {"server: map rescan, 10,000 records",    "server-rescan/program/10000",  "server-rescan/libpq/10000",  GoalKind::AtMostTimesEngine, 1.5},
    {"server: map rescan, 100,000 records",   "server-rescan/program/100000", "server-rescan/libpq/100000", GoalKind::AtMostTimesEngine, 1.5},
    {"server: group lookup, 100,000 records", "server-lookup/program/100000", "server-lookup/libpq/100000", GoalKind::AtMostTimesEngine, 1.5},
    {"server: save, append and commit",       "server-save/program",          "server-save/libpq",          GoalKind::AtMostTimesEngine, 1.5},
    {"server: closing save with history",     "server-close/program",         "server-close/libpq",         GoalKind::AtMostTimesEngine, 1.5},
    {"server: card read, 1,000 closed",       "server-card/program/1000",     "server-card/libpq/1000",     GoalKind::AtMostTimesEngine, 1.5},
    {"server: card read, 1,000,000 closed",   "server-card/program/1000000",  "server-card/libpq/1000000",  GoalKind::AtMostTimesEngine, 1.5},
    {"server: report read, 1,000 open cases", "server-report/program/1000",   "server-report/libpq/1000",   GoalKind::AtMostTimesEngine, 1.5},
    {"server: commit seen, polled",           "server-notice/program",        "server-notice/libpq",        GoalKind::AtMostTimesEngine, 1.5},
    {"server: commit heard, LISTEN (map)",    "server-heard/program",         "server-heard/libpq",         GoalKind::AtMostTimesEngine, 1.5},
};
// clang-format on

std::string shown(double value, bool isBytes)
{
    char text[32];
    // The unit follows the size of the value: 2.5 gives "2.50 s", 0.0167 gives "16.70 ms" and
    // 0.0005 gives "500.0 us".
    if (isBytes)
        std::snprintf(text, sizeof text, "%.1f MB", value / MB);
    else if (value >= 1)
        std::snprintf(text, sizeof text, "%.2f s", value);
    else if (value >= 1e-3)
        std::snprintf(text, sizeof text, "%.2f ms", value * 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f us", value * 1e6);
    return text;
}

std::string goalText(const Row& row)
{
    switch (row.goal) {
    case GoalKind::AtMostTimesEngine: {
        char text[32];
        std::snprintf(text, sizeof text, "<= %.1f x engine", row.limit);
        return text;
    }
    case GoalKind::Below:
        // A Below limit carries no unit of its own, so its size decides: the time limits in the
        // table are at most one second, the memory limit is far above 1,048,576. Thus 200 * MB
        // reads "< 200.0 MB" and 50 * ms reads "< 50.00 ms".
        return "< " + shown(row.limit, row.limit >= MB);
    case GoalKind::None:
        break;
    }
    return "-";
}

} // namespace

void TableReporter::leastOfFive(benchmark::internal::Benchmark* b)
{
    // Only the aggregates of the five repetitions are reported, among them this added statistic.
    // Its name has to stay "least", the one ReportRuns() looks for; under another name these
    // benchmarks would leave no figure.
    b->Repetitions(5)->ReportAggregatesOnly(true)->ComputeStatistics(
        "least", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

bool TableReporter::ReportContext(const Context& context)
{
    // The library reports cycles per second, so dividing by 1e6 gives MHz.
    std::fprintf(stderr, "classroom-bench: %d CPUs at %.0f MHz; measuring (this takes a few minutes)\n",
                 context.cpu_info.num_cpus, context.cpu_info.cycles_per_second / 1e6);
    // Returning false here would tell the library not to run the benchmarks.
    return true;
}

void TableReporter::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& run : runs) {
        // A repeated benchmark counts by its least run; a single one by itself.
        const bool least = run.run_type == Run::RT_Aggregate && run.aggregate_name == "least";
        // Drops the other aggregates, such as mean, median and standard deviation, which would
        // otherwise overwrite the figure under the same name.
        if (run.run_type != Run::RT_Iteration && !least)
            continue;
        // The name and arguments only, without the run settings ("iterations:300", ...).
        const std::string name =
            run.run_name.function_name + (run.run_name.args.empty() ? "" : "/" + run.run_name.args);
        // Tested before the general error case, so a skipped benchmark leaves m_allMet alone.
        // "skipped: no server" is kept as "no server", once, however many benchmarks give that
        // reason.
        if (run.error_occurred && run.error_message.rfind(skippedPrefix, 0) == 0) {
            const std::string why = run.error_message.substr(std::string(skippedPrefix).size());
            if (std::find(m_skipped.begin(), m_skipped.end(), why) == m_skipped.end())
                m_skipped.push_back(why);
            continue;
        }
        if (run.error_occurred) {
            std::fprintf(stderr, "  %s: failed: %s\n", name.c_str(), run.error_message.c_str());
            // A failure counts against the whole run even if its row has no goal. No figure is
            // stored, so a failed program side also loses its row.
            m_allMet = false;
            continue;
        }
        Figure figure;
        // A benchmark that sets the peak_bytes counter is a memory measurement; its time is
        // ignored.
        const auto bytes = run.counters.find("peak_bytes");
        if (bytes != run.counters.end()) {
            figure.value = bytes->second.value;
            figure.isBytes = true;
        } else {
            // The adjusted time is per iteration in the benchmark's own unit. Dividing by that
            // unit's multiplier brings it back to seconds: 12.5 in milliseconds becomes 12.5 /
            // 1000 = 0.0125.
            figure.value = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        }
        std::fprintf(stderr, "  %-36s %s\n", name.c_str(), shown(figure.value, figure.isBytes).c_str());
        m_figures[name] = figure;
    }
}

void TableReporter::Finalize()
{
    std::printf("\n%-38s %12s %13s %7s  %-18s %s\n", "Measurement", "Program", "Engine alone", "Ratio",
                "Goal", "Met");
    for (const Row& row : rows) {
        const auto program = m_figures.find(row.program);
        const auto engine = m_figures.find(row.engine);
        if (program == m_figures.end())
            continue; // filtered out of this run
        const Figure& p = program->second;
        std::optional<double> ratio;
        // Without an engine figure, or with one of zero, there is no ratio: the column shows "-"
        // and the division is avoided.
        if (engine != m_figures.end() && engine->second.value > 0)
            ratio = p.value / engine->second.value;
        const char* met = "";
        if (row.goal == GoalKind::AtMostTimesEngine) {
            // A missing ratio counts as missed, so a run filtered down to the program side alone
            // reports NO here. The unrounded ratio is compared: 1.504 against 1.5 prints as 1.50
            // and still misses.
            const bool ok = ratio && *ratio <= row.limit;
            met = ok ? "yes" : "NO";
            m_allMet = m_allMet && ok;
        } else if (row.goal == GoalKind::Below) {
            // Needs no engine figure. A value equal to the limit misses.
            const bool ok = p.value < row.limit;
            met = ok ? "yes" : "NO";
            m_allMet = m_allMet && ok;
        }
        char ratioText[16] = "-";
        if (ratio)
            std::snprintf(ratioText, sizeof ratioText, "%.2f", *ratio);
        // The program's figure decides whether both are printed as bytes or as time, so the two
        // sides of a row must measure the same kind of thing.
        std::printf("%-38s %12s %13s %7s  %-18s %s\n", row.label, shown(p.value, p.isBytes).c_str(),
                    engine == m_figures.end() ? "-" : shown(engine->second.value, p.isBytes).c_str(),
                    ratioText, goalText(row).c_str(), met);
    }
    for (const std::string& why : m_skipped)
        std::printf("Not measured on this machine (%s): the rows that need it are left out.\n", why.c_str());
    std::fflush(stdout);
}
