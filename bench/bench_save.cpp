// A save and a delete with the durable settings (journal DELETE, synchronous EXTRA), beside a bare
// INSERT or DELETE and COMMIT with the same settings.
#include "BenchData.h"
#include "Database.h"
#include "PlainSqlite.h"
#include "Recordset.h"
#include "Schema.h"
#include "TableReporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int startRecords = 1000;
constexpr int saves = 100;

// The seven boxes of a typical new case, as typed.
const QStringList typed{u"7"_s,          u"2026/12/18"_s,     u"螢幕閃爍，開機後數分鐘黑畫面"_s,
                        u"2026/12/19"_s, u"更換電源供應器"_s, QString(),
                        QString()};

void saveProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::maintenanceCopy(startRecords, u"save-program"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    const QStringList& fields = Schema::maintenanceFields();
    for (auto _ : state) {
        db->BeginTrans();
        rs->AddNew();
        for (int i = 0; i < fields.size(); ++i)
            rs->Fields(fields.at(i)).setValue(typed.at(i));
        rs->Update();
        db->CommitTrans();
        rs->MoveLast();
    }
}

void saveEngine(benchmark::State& state)
{
    PlainSqlite db(BenchData::maintenanceCopy(startRecords, u"save-engine"_s));
    Statement insert(db, "INSERT INTO \"電腦主機維修\" VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QByteArray cause = typed.at(2).toUtf8();
    const QByteArray note = typed.at(4).toUtf8();
    for (auto _ : state) {
        db.exec("BEGIN IMMEDIATE");
        sqlite3_stmt* s = insert.get();
        sqlite3_bind_int(s, 1, 7);
        sqlite3_bind_text(s, 2, "2026-12-18", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 3, cause.constData(), int(cause.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 4, "2026-12-19", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 5, note.constData(), int(note.size()), SQLITE_STATIC);
        sqlite3_bind_null(s, 6);
        sqlite3_bind_null(s, 7);
        insert.step();
        insert.reset();
        db.exec("COMMIT");
    }
}

void deleteProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::maintenanceCopy(startRecords, u"delete-program"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    rs->MoveLast();
    for (auto _ : state) {
        db->BeginTrans();
        rs->Delete();
        db->CommitTrans();
        rs->MoveLast();
    }
}

void deleteEngine(benchmark::State& state)
{
    PlainSqlite db(BenchData::maintenanceCopy(startRecords, u"delete-engine"_s));
    Statement remove(db, "DELETE FROM \"電腦主機維修\" WHERE rowid = ?");
    sqlite3_int64 rowid = startRecords;
    for (auto _ : state) {
        db.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(remove.get(), 1, rowid--);
        remove.step();
        remove.reset();
        db.exec("COMMIT");
    }
}

} // namespace

BENCHMARK(saveProgram)
    ->Name("save/program")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(saveEngine)
    ->Name("save/engine")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(deleteProgram)
    ->Name("delete/program")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(deleteEngine)
    ->Name("delete/engine")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
