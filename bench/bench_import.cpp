// Bringing an Access file of 100,000 maintenance records across (import-access: the reader
// process, then the new SQLite file written and checked), beside mdb-export of the same six tables
// to nowhere, the fastest way libmdb itself gives them out.
#include "BenchData.h"
#include "TableReporter.h"
#include "access_import/AccessConversion.h"
#include "access_import/AccessReadProcess.h"
#include "storage/AppError.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The names registered below repeat this number as text, and the reporter's rows look those names
// up; all three change together.
constexpr int records = 100000;

void importProgram(benchmark::State& state)
{
    const QString source = BenchData::accessFile(records);
    const QString target = QFileInfo(source).absolutePath() + u"/imported/lsm.mdb"_s;
    for (auto _ : state) {
        state.PauseTiming();
        // Each conversion starts without the folder of the one before, and the removal stays out
        // of the measured time.
        QDir(QFileInfo(target).absolutePath()).removeRecursively();
        state.ResumeTiming();
        try {
            AccessConversion::convertInto(source, target, false);
        } catch (const AppError& e) {
            // The error keeps this run from yielding a figure, and returning leaves the loop
            // early, as the library allows only after an error.
            state.SkipWithError(qPrintable(e.description()));
            return;
        }
    }
}

// The reading half of the import alone: nothing is written to SQLite, so the gap to importProgram
// is roughly the cost of the rest.
void readerAlone(benchmark::State& state)
{
    const QString source = BenchData::accessFile(records);
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(AccessReadProcess::read(source, Schema::allTables()));
        } catch (const AppError& e) {
            state.SkipWithError(qPrintable(e.description()));
            return;
        }
    }
}

void mdbExport(benchmark::State& state)
{
    const QString source = BenchData::accessFile(records);
    const QString program = QStandardPaths::findExecutable(u"mdb-export"_s);
    if (program.isEmpty()) {
        state.SkipWithError("mdb-export is not installed (Debian's mdbtools)");
        return;
    }
    for (auto _ : state) {
        for (const QString& table : Schema::allTables()) {
            // One process per table, so the figure includes starting mdb-export for each of them.
            QProcess exporter;
            exporter.setStandardOutputFile(QProcess::nullDevice());
            exporter.start(program, {source, table});
            // The wait also returns false when the program could not be started or runs past 60
            // seconds.
            if (!exporter.waitForFinished(60000) || exporter.exitCode() != 0) {
                state.SkipWithError("mdb-export failed");
                return;
            }
        }
    }
}

} // namespace

// One conversion per repetition; the five repetitions supply the runs from which the least is
// taken.
BENCHMARK(importProgram)
    ->Name("import/program/100000")
    ->Iterations(1)
    ->Apply(TableReporter::leastOfFive)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(readerAlone)
    ->Name("import/reader/100000")
    ->Iterations(1)
    ->Apply(TableReporter::leastOfFive)
    ->Unit(benchmark::kMillisecond);
// The figure the rows for both import/program and import/reader are set beside.
BENCHMARK(mdbExport)
    ->Name("import/mdb-export/100000")
    ->Iterations(1)
    ->Apply(TableReporter::leastOfFive)
    ->Unit(benchmark::kMillisecond);
