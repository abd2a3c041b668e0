// The asset listing: "asset detail &S" on a real main window (offscreen), until the grid is
// painted, beside a bare read of the same rows as text.
#include "BenchData.h"
#include "PlainSqlite.h"
#include "TableReporter.h"
#include "cases/StatusRegistry.h"
#include "controls/FlexGrid.h"
#include "main_window/MainWindow.h"
#include "storage/Database.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

namespace {

// The window is loaded and shown once, before the loop, so only the listing itself is timed.
void listingProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::assetFile(int(state.range(0))));
    StatusRegistry registry;
    MainWindow form(*db, registry);
    form.load();
    form.show();
    // Waiting for exposure keeps the window's own first display out of the first pass.
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the main window was never shown");
        return;
    }
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        form.assetDetailClicked();
        QApplication::processEvents(); // the grid's layout and first paint
        // Taken before assetGridClicked, so that call and the events it causes are not measured.
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        form.assetGridClicked();
        QApplication::processEvents();
    }
    // Checked once after the loop: 124 assets need at least 125 rows, otherwise a short listing
    // would pass as a fast one.
    if (form.assetGrid()->rowCount() < state.range(0) + 1)
        state.SkipWithError("the grid lists fewer rows than there are assets");
}

void listingEngine(benchmark::State& state)
{
    PlainSqlite db(BenchData::assetFile(int(state.range(0))), true);
    // Prepared once outside the loop, so the passes measure reading and not parsing. The
    // connection is declared first and therefore closed last.
    Statement hosts(db, "SELECT * FROM \"電腦主機資產\" ORDER BY rowid");
    Statement monitors(db, "SELECT * FROM \"螢幕資產\" ORDER BY rowid");
    Statement printers(db, "SELECT * FROM \"印表機資產\" ORDER BY rowid");
    for (auto _ : state) {
        for (Statement* table : {&hosts, &monitors, &printers}) {
            // Rewinds the statement, which the pass before left at its end.
            table->reset();
            while (table->step()) {
                // Asking for text makes the engine convert numbers too, as a listing has to.
                for (int c = 0; c < 8; ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(table->get(), c));
            }
        }
    }
}

} // namespace

// Manual time makes the library use what SetIterationTime gave; otherwise the whole loop body
// would count.
BENCHMARK(listingProgram)
    ->Name("listing/program")
    ->Arg(124)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
// Arguments match those of the program's benchmark, so that each size finds its partner in the
// table.
BENCHMARK(listingEngine)
    ->Name("listing/engine")
    ->Arg(124)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
