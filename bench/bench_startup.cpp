// The start of the real program to the first painted map, and its peak memory on a large file,
// each beside the bare minimum (a Qt window of nothing; a bare scan of the file).
#include "BenchData.h"
#include "Probes.h"

#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int largeFile = 1000000;

void timed(benchmark::State& state, const QString& probe, const QString& dataHome,
           const QStringList& args = {})
{
    // A first start writes the map's pictures and warms the file cache; it is not counted.
    Probes::run(probe, dataHome, args);
    for (auto _ : state) {
        const Probes::Outcome outcome = Probes::run(probe, dataHome, args);
        if (!outcome.ok) {
            state.SkipWithError("the probe did not report");
            return;
        }
        state.SetIterationTime(outcome.seconds);
    }
}

void startupProgram(benchmark::State& state)
{
    timed(state, u"program"_s, BenchData::dataHome());
}

void startupEngine(benchmark::State& state)
{
    timed(state, u"bare-qt"_s, BenchData::dataHome());
}

void peakMemory(benchmark::State& state, const QString& probe, const QStringList& args)
{
    const QString home = BenchData::dataHome(largeFile);
    qint64 peak = 0;
    for (auto _ : state) {
        const Probes::Outcome outcome = Probes::run(probe, home, args);
        if (!outcome.ok) {
            state.SkipWithError("the probe did not report");
            return;
        }
        peak = std::max(peak, outcome.peakBytes);
        state.SetIterationTime(outcome.seconds);
    }
    state.counters["peak_bytes"] = double(peak);
}

void memoryProgram(benchmark::State& state)
{
    peakMemory(state, u"program"_s, {});
}

void memoryEngine(benchmark::State& state)
{
    peakMemory(state, u"scan"_s, {BenchData::dataHome(largeFile) + u"/computer class asset/kadu/lsm.mdb"_s});
}

} // namespace

BENCHMARK(startupProgram)
    ->Name("startup/program")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(startupEngine)
    ->Name("startup/engine")
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(memoryProgram)
    ->Name("memory/program")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(memoryEngine)->Name("memory/engine")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
