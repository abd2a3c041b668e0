// The map rescan: the walk the main window's activation makes over a maintenance table (the same
// function), beside a bare sqlite3 scan of the same three columns.
#include "BenchData.h"
#include "PlainSqlite.h"
#include "TableReporter.h"
#include "cases/ClassroomSize.h"
#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void rescanProgram(benchmark::State& state)
{
    const int records = int(state.range(0));
    const auto db = Database::open(BenchData::maintenanceFile(records));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    StatusRegistry registry;
    for (auto _ : state) {
        MapStatus::rescan(*rs, registry.hostStatus);
        benchmark::DoNotOptimize(registry.hostStatus(1));
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// The rescan as the main window makes it when the maintenance window comes back after a save:
// the table changed, so nothing the record set knew of it still holds.
void rescanAfterSave(benchmark::State& state)
{
    const int records = int(state.range(0));
    const auto db = Database::open(BenchData::maintenanceCopy(records, u"after-save"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    const auto editing = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    StatusRegistry registry;
    for (auto _ : state) {
        state.PauseTiming();
        db->BeginTrans();
        editing->Edit();
        editing->Fields(Schema::GroupNumber).setValue(editing->Fields(Schema::GroupNumber).Value());
        editing->Update();
        db->CommitTrans();
        state.ResumeTiming();
        MapStatus::rescan(*rs, registry.hostStatus);
        benchmark::DoNotOptimize(registry.hostStatus(1));
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// The least any rescan can cost: step through the rows in stored order and look at the three
// columns, no value converted beyond what the decision needs.
void rescanEngine(benchmark::State& state)
{
    const int records = int(state.range(0));
    PlainSqlite db(BenchData::maintenanceFile(records), true);
    Statement scan(db,
                   "SELECT \"組別編號\", \"維修說明\", \"故障原因\" FROM \"電腦主機維修\" ORDER BY rowid");
    qint16 status[ClassroomSize::seatCount + 1] = {};
    for (auto _ : state) {
        scan.reset();
        while (scan.step()) {
            sqlite3_stmt* s = scan.get();
            if (sqlite3_column_type(s, 0) != SQLITE_INTEGER)
                continue;
            const sqlite3_int64 n = sqlite3_column_int64(s, 0);
            if (n < 1 || n > ClassroomSize::seatCount)
                continue;
            if (sqlite3_column_type(s, 1) != SQLITE_NULL && sqlite3_column_bytes(s, 1) > 0)
                status[n] = UnderMaintenance;
            else if (sqlite3_column_type(s, 2) != SQLITE_NULL && sqlite3_column_bytes(s, 2) > 0)
                status[n] = Faulty;
        }
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations() * records);
}

// Opening a large file: the structure check at open is the part that grows with the file.
void openProgram(benchmark::State& state)
{
    const QString path = BenchData::maintenanceFile(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Database::open(path));
}

void openEngine(benchmark::State& state)
{
    const QString path = BenchData::maintenanceFile(int(state.range(0)));
    for (auto _ : state) {
        PlainSqlite db(path, true);
        Statement tables(db, "SELECT count(*) FROM sqlite_master");
        tables.step();
    }
}

} // namespace

BENCHMARK(rescanProgram)
    ->Name("rescan/program")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(rescanAfterSave)
    ->Name("rescan/after-save")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(rescanEngine)
    ->Name("rescan/engine")
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(openProgram)
    ->Name("open/program")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(openEngine)
    ->Name("open/engine")
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
