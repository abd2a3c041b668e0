// classroom-bench: runs every measurement and prints one table; exit status 1 when a goal is missed.
#include "Probes.h"
#include "TableReporter.h"

#include <QApplication>
#include <benchmark/benchmark.h>

int main(int argc, char** argv)
{
    if (const std::optional<int> status = Probes::runIfAsked(argc, argv))
        return *status;
    benchmark::Initialize(&argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The listing needs a real main window; the others do not mind the application object.
    QApplication app(argc, argv);
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.allGoalsMet() ? 0 : 1;
}
