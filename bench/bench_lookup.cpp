// The group-number lookup of the maintenance window: FindFirst and the seven fields it shows,
// beside the one indexed SELECT the engine needs for it.
#include "BenchData.h"
#include "PlainSqlite.h"
#include "TableReporter.h"
#include "cases/ClassroomSize.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QFile>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int records = 100000;

// The same records in a file another tool made without the program's index.
QString unindexedFile()
{
    static const QString path = [] {
        const QString source = BenchData::maintenanceFile(records);
        const QString copy = source + u".unindexed"_s;
        QFile::remove(copy);
        QFile::copy(source, copy);
        PlainSqlite db(copy);
        db.exec("DROP INDEX IF EXISTS \"電腦主機維修_組別編號\"");
        return copy;
    }();
    return path;
}

// Groups 1 to the last seat's in turn; or (missing) the one after it, which no record carries, so that the
// search reads as far as it can: without the index, the whole table.
void lookup(benchmark::State& state, const QString& path, Database::OpenMode mode, bool missing = false)
{
    const auto db = Database::open(path, mode);
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    qint64 group = 0;
    for (auto _ : state) {
        group = missing ? ClassroomSize::seatCount + 1 : group % ClassroomSize::seatCount + 1;
        rs->FindFirst(Schema::GroupNumber, group);
        for (const QString& field : Schema::maintenanceFields())
            benchmark::DoNotOptimize(rs->Fields(field).Value());
    }
}

void lookupEngine(benchmark::State& state, const QString& path, bool missing = false)
{
    PlainSqlite db(path, true);
    Statement find(db, "SELECT rowid, * FROM \"電腦主機維修\" WHERE \"組別編號\" = ? ORDER BY rowid LIMIT 1");
    int group = 0;
    for (auto _ : state) {
        group = missing ? ClassroomSize::seatCount + 1 : group % ClassroomSize::seatCount + 1;
        find.reset();
        sqlite3_bind_int(find.get(), 1, group);
        if (find.step()) {
            for (int c = 0; c < 8; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(find.get(), c));
        }
    }
}

void lookupProgram(benchmark::State& state)
{
    lookup(state, BenchData::maintenanceFile(records), Database::OpenMode::ReadWrite);
}

void lookupEngineIndexed(benchmark::State& state)
{
    lookupEngine(state, BenchData::maintenanceFile(records));
}

void lookupProgramUnindexed(benchmark::State& state)
{
    // Read-only, so the program does not make the index again.
    lookup(state, unindexedFile(), Database::OpenMode::ReadOnly, true);
}

void lookupEngineUnindexed(benchmark::State& state)
{
    lookupEngine(state, unindexedFile(), true);
}

} // namespace

BENCHMARK(lookupProgram)
    ->Name("lookup/program")
    ->Arg(records)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(lookupEngineIndexed)
    ->Name("lookup/engine")
    ->Arg(records)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(lookupProgramUnindexed)
    ->Name("lookup/program-unindexed")
    ->Arg(records)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(lookupEngineUnindexed)
    ->Name("lookup/engine-unindexed")
    ->Arg(records)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
