// reliability_helper: the other processes of the reliability tests.
//   write DB FIRST_SERIAL SEED   saves, modifies and deletes through the program's data layer, and
//                                closes and deletes cases as the maintenance window does (into the
//                                history), until killed, and says on stdout what it is about to do
//                                and what it did
//   hold-write DB MS             another program holding the write lock for MS milliseconds
//   hold-read DB MS              another program reading in a transaction for MS milliseconds
#include "SerialRecord.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRandomGenerator>
#include <QThread>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& line)
{
    // Unbuffered in effect: the test must see every line that was written before the kill.
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

void writeRecord(Recordset& rs, qint64 serial)
{
    const QStringList boxes = SerialRecord::typed(serial);
    const QStringList& fields = Schema::maintenanceFields();
    for (int i = 0; i < fields.size(); ++i)
        rs.Fields(fields.at(i)).setValue(boxes.at(i));
}

std::optional<qint64> serialOfCurrent(Recordset& rs)
{
    std::vector<QVariant> row;
    for (const QString& field : Schema::maintenanceFields()) {
        const QVariant value = rs.Fields(field).Value();
        // Back to the stored forms SerialRecord checks.
        if (value.typeId() == QMetaType::QDate)
            row.push_back(value.toDate().toString(Qt::ISODate));
        else if (value.typeId() == QMetaType::QDateTime)
            row.push_back(value.toDateTime().toString(u"yyyy-MM-dd hh:mm:ss"_s));
        else
            row.push_back(value);
    }
    return SerialRecord::check(row);
}

// A record of the record set, chosen at random; false when it holds none.
bool standOnSomeRecord(Recordset& rs, QRandomGenerator& random)
{
    rs.MoveFirst();
    if (rs.Eof())
        return false;
    for (quint32 steps = random.bounded(8u); steps > 0; --steps) {
        rs.MoveNext();
        if (rs.Eof())
            rs.MoveFirst();
    }
    return true;
}

int writeUntilKilled(const QString& path, qint64 serial, quint32 seed)
{
    QRandomGenerator random(seed);
    std::unique_ptr<Database> db;
    std::vector<std::unique_ptr<Recordset>> tables;
    try {
        db = Database::open(path);
        for (DeviceKind kind : allDeviceKinds)
            tables.push_back(db->OpenRecordset(Schema::maintenanceTable(kind)));
    } catch (const AppError& e) {
        say(u"failed %1"_s.arg(e.description()));
        return 1;
    }
    StatusRegistry registry;
    MaintenanceCases cases(*db, registry);
    say(u"ready"_s);
    for (;;) {
        const int kind = int(random.bounded(3u));
        Recordset& rs = *tables[std::size_t(kind)];
        const quint32 choice = random.bounded(12u);
        const bool rollBack = choice < 10 && random.bounded(10u) == 0;
        const QString ending = rollBack ? u" rollback"_s : QString();
        try {
            if (choice < 6) {
                say(u"begin add %1 %2%3"_s.arg(kind).arg(serial).arg(ending));
                db->BeginTrans();
                rs.AddNew();
                writeRecord(rs, serial);
                rs.Update();
                ++serial;
            } else {
                if (!standOnSomeRecord(rs, random))
                    continue;
                const std::optional<qint64> old = serialOfCurrent(rs);
                if (!old) {
                    say(u"failed a record that is not whole"_s);
                    return 1;
                }
                if (choice >= 10) {
                    // A case closed as the window closes it: a save of its own texts, whose fix
                    // date closes it, or "deleter &D"; either moves it into the history in one
                    // transaction. (A printer's group above 5 names no device: deleted then.)
                    const auto deviceKind = static_cast<DeviceKind>(kind);
                    const QStringList typed = SerialRecord::typed(*old);
                    if (choice == 10 && registry.statusOf(deviceKind).hasEntry(typed.at(0).toShort())) {
                        say(u"begin close %1 %2"_s.arg(kind).arg(*old));
                        MaintenanceCases::Texts texts;
                        for (int i = 0; i < MaintenanceCases::fieldCount; ++i)
                            texts[std::size_t(i)] = typed.at(i);
                        if (cases.save(MaintenanceCases::Edit::Modify, deviceKind, &rs, texts) !=
                            MaintenanceCases::SaveResult::Closed) {
                            say(u"failed the save did not close the case"_s);
                            return 1;
                        }
                    } else {
                        say(u"begin remove %1 %2"_s.arg(kind).arg(*old));
                        cases.remove(deviceKind, rs);
                    }
                    say(u"committed"_s);
                    continue;
                }
                if (choice < 8) {
                    say(u"begin edit %1 %2 %3%4"_s.arg(kind).arg(*old).arg(serial).arg(ending));
                    db->BeginTrans();
                    rs.Edit();
                    writeRecord(rs, serial);
                    rs.Update();
                    ++serial;
                } else {
                    say(u"begin delete %1 %2%3"_s.arg(kind).arg(*old).arg(ending));
                    db->BeginTrans();
                    rs.Delete();
                }
            }
            if (rollBack) {
                db->Rollback();
                say(u"rolledback"_s);
            } else {
                db->CommitTrans();
                say(u"committed"_s);
            }
        } catch (const AppError& e) {
            db->Rollback();
            say(u"failed %1"_s.arg(e.description()));
            return 1;
        }
    }
}

// Another program: plain SQLite, no part of this one.
int holdLock(const QString& path, bool write, int milliseconds)
{
    sqlite3* db = nullptr;
    // SQLite takes a file name in UTF-8 on every system (Windows' narrow names are another code page).
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    const char* begin = write ? "BEGIN IMMEDIATE" : "BEGIN";
    if (sqlite3_exec(db, begin, nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
    if (!write) {
        // A read inside the transaction takes the shared lock and keeps it until the end.
        sqlite3_stmt* read = nullptr;
        sqlite3_prepare_v2(db, "SELECT count(*) FROM \"電腦主機維修\"", -1, &read, nullptr);
        sqlite3_step(read);
        sqlite3_finalize(read);
    }
    say(u"held"_s);
    QThread::msleep(static_cast<unsigned long>(milliseconds));
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    say(u"released"_s);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() == 4 && args.at(0) == u"write"_s)
        return writeUntilKilled(args.at(1), args.at(2).toLongLong(), args.at(3).toUInt());
    if (args.size() == 3 && (args.at(0) == u"hold-write"_s || args.at(0) == u"hold-read"_s))
        return holdLock(args.at(1), args.at(0) == u"hold-write"_s, args.at(2).toInt());
    std::fputs("usage: reliability_helper write DB FIRST SEED | hold-write DB MS | hold-read DB MS\n",
               stderr);
    return 2;
}
