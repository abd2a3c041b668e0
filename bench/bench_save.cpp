// A save, a delete and a closing save (its history row written and the record removed) with the
// durable settings (journal DELETE, synchronous EXTRA), beside a bare INSERT or DELETE and COMMIT
// (for the close: INSERT, DELETE and COMMIT) with the same settings.
#include "BenchData.h"
#include "PlainSqlite.h"
#include "TableReporter.h"
#include "cases/CaseHistory.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Size of the copied table at the start. The engine loops also take it as the highest rowid, so
// they delete 1000 first and count down from there.
constexpr int startRecords = 1000;
// The iteration count is fixed so that the deleting loops cannot run out of records: 1000 less 100
// leaves 900. Left to itself, the library would choose its own count.
constexpr int saves = 100;

// The seven boxes of a typical new case, as typed.
const QStringList typed{u"7"_s,          u"2026/12/18"_s,     u"螢幕閃爍，開機後數分鐘黑畫面"_s,
                        u"2026/12/19"_s, u"更換電源供應器"_s, QString(),
                        QString()};

// Times the whole path of a new record through the record set: transaction, AddNew, seven typed
// texts converted to field values, Update, commit and the move to the new record.
void saveProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::maintenanceCopy(startRecords, u"save-program"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    const QStringList& fields = Schema::maintenanceFields();
    for (auto _ : state) {
        db->BeginTrans();
        rs->AddNew();
        // The texts are matched to the fields by position, so the typed list must hold at least as
        // many entries as there are maintenance fields, in the same order.
        for (int i = 0; i < fields.size(); ++i)
            rs->Fields(fields.at(i)).setValue(typed.at(i));
        rs->Update();
        db->CommitTrans();
        // Stands inside the timed loop, so the cost of finding the last record again counts as
        // part of the save.
        rs->MoveLast();
    }
}

// The yardstick prepares its INSERT once, outside the loop, and binds dates already in stored
// form. An iteration is therefore only binding, one step and the commit, with no reading of typed
// text.
void saveEngine(benchmark::State& state)
{
    PlainSqlite db(BenchData::maintenanceCopy(startRecords, u"save-engine"_s));
    Statement insert(db, "INSERT INTO \"電腦主機維修\" VALUES (?, ?, ?, ?, ?, ?, ?)");
    // These byte arrays must outlive the loop: SQLITE_STATIC tells SQLite to keep the pointer and
    // make no copy.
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
        // A stepped statement has to be reset before it can be bound again; without this the next
        // iteration's binds would be refused as misuse.
        insert.reset();
        db.exec("COMMIT");
    }
}

void deleteProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::maintenanceCopy(startRecords, u"delete-program"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    // Delete works on the current record, so the set has to stand on one before the first
    // iteration.
    rs->MoveLast();
    for (auto _ : state) {
        db->BeginTrans();
        rs->Delete();
        db->CommitTrans();
        // The deleted record is gone, so the set moves to the new last record, which the next
        // iteration deletes.
        rs->MoveLast();
    }
}

void deleteEngine(benchmark::State& state)
{
    PlainSqlite db(BenchData::maintenanceCopy(startRecords, u"delete-engine"_s));
    Statement remove(db, "DELETE FROM \"電腦主機維修\" WHERE rowid = ?");
    // Counts down 1000, 999 and so on to 901 after 100 iterations. The copied records must have
    // these rowids: a DELETE that matches no row still succeeds, and the loop would then time an
    // empty transaction.
    sqlite3_int64 rowid = startRecords;
    for (auto _ : state) {
        db.exec("BEGIN IMMEDIATE");
        sqlite3_bind_int64(remove.get(), 1, rowid--);
        remove.step();
        remove.reset();
        db.exec("COMMIT");
    }
}

// The case at the end is fixed: its texts saved with a fix date, which keeps it in the history
// and removes it, in one transaction.
void closeProgram(benchmark::State& state)
{
    const auto db = Database::open(BenchData::maintenanceCopy(startRecords, u"close-program"_s));
    const auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    StatusRegistry registry;
    MaintenanceCases cases(*db, registry);
    MaintenanceCases::Texts texts;
    for (int i = 0; i < MaintenanceCases::fieldCount; ++i)
        texts[std::size_t(i)] = typed.at(i);
    // Places 5 and 6 are empty in the typed list. Filling them in turns the same case from an open
    // one into a fixed one.
    texts[5] = u"2026/12/20"_s;
    texts[6] = u"已修復"_s;
    for (auto _ : state) {
        // The previous iteration removed its record, so each close begins by moving to the record
        // that is now last.
        rs->MoveLast();
        // The result is checked because a save that merely modified the record would do less work
        // and be timed as if it were a close.
        if (cases.save(MaintenanceCases::Edit::Modify, DeviceKind::Host, rs.get(), texts) !=
            MaintenanceCases::SaveResult::Closed)
            state.SkipWithError("the save did not close the case");
    }
}

void closeEngine(benchmark::State& state)
{
    const QString path = BenchData::maintenanceCopy(startRecords, u"close-engine"_s);
    // The program's open makes the history table; the yardstick writes into the same one.
    Database::open(path).reset();
    PlainSqlite db(path);
    // The ten values go in by column position, without a column list, so the binds below must
    // follow the order of the history table's columns.
    Statement keep(db, "INSERT INTO \"維修歷史\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    Statement remove(db, "DELETE FROM \"電腦主機維修\" WHERE rowid = ?");
    const QByteArray cause = typed.at(2).toUtf8();
    const QByteArray note = typed.at(4).toUtf8();
    const QByteArray kind = CaseHistory::kindText(DeviceKind::Host).toUtf8();
    const QByteArray repaired = CaseHistory::endingText(CaseHistory::Ending::Repaired).toUtf8();
    const QByteArray fixNote = u"已修復"_s.toUtf8();
    sqlite3_int64 rowid = startRecords;
    for (auto _ : state) {
        // The history row and the removal share one transaction, so the loop pays for one commit
        // and not for two.
        db.exec("BEGIN IMMEDIATE");
        sqlite3_stmt* s = keep.get();
        sqlite3_bind_text(s, 1, kind.constData(), int(kind.size()), SQLITE_STATIC);
        sqlite3_bind_int(s, 2, 7);
        sqlite3_bind_text(s, 3, "2026-12-18", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 4, cause.constData(), int(cause.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 5, "2026-12-19", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 6, note.constData(), int(note.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 7, "2026-12-20", -1, SQLITE_STATIC);
        sqlite3_bind_text(s, 8, fixNote.constData(), int(fixNote.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 9, repaired.constData(), int(repaired.size()), SQLITE_STATIC);
        sqlite3_bind_text(s, 10, "2026-12-20 10:00:00", -1, SQLITE_STATIC);
        keep.step();
        keep.reset();
        sqlite3_bind_int64(remove.get(), 1, rowid--);
        remove.step();
        remove.reset();
        db.exec("COMMIT");
    }
}

} // namespace

// The part of the name before the slash is shared by a program run and its yardstick.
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
BENCHMARK(closeProgram)
    ->Name("close/program")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(closeEngine)
    ->Name("close/engine")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
