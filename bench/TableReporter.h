// Collects every measurement and prints them as one table, each beside the engine's own figure.
#pragma once

#include <benchmark/benchmark.h>
#include <map>
#include <string>
#include <vector>

class TableReporter : public benchmark::BenchmarkReporter
{
public:
    bool ReportContext(const Context& context) override;
    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

    // True when every measurement that has a goal met it.
    bool allGoalsMet() const { return m_allMet; }

    // A measurement that gives SkipWithError a message beginning with this was not made on this
    // machine (the server rows without a server): shown as skipped, no failure.
    static constexpr const char* skippedPrefix = "skipped: ";

    // Runs the benchmark several times and reports the fastest run: on a machine that does other
    // work too, the least time is the one nothing else disturbed.
    // For Apply().
    static void leastOfFive(benchmark::internal::Benchmark* b);

private:
    struct Figure
    {
        double value = 0; // seconds, or bytes for a memory figure
        bool isBytes = false;
    };
    std::map<std::string, Figure> m_figures;
    std::vector<std::string> m_skipped; // the reasons, each once
    bool m_allMet = true;
};
