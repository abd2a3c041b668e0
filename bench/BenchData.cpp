/*
 * Builds the database files for the measurements in one shared temporary folder and hands out
 * their paths. A file is made at the first request for its parameters and reused afterwards, while
 * maintenanceCopy() makes a new copy at each call. The fill functions write rows straight through
 * SQLite, in one transaction with reused statements, into tables that must already exist, so
 * creating or opening the database comes first. The contents follow from the row number, with no
 * random values. A missing folder or a failed Access file ends the process.
 */
#include "BenchData.h"

#include "BigAccessFile.h"
#include "PlainSqlite.h"
#include "cases/ClassroomSize.h"
#include "sample/SampleClassroom.h"
#include "storage/Database.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Made on the first call and shared by every file below; QTemporaryDir removes it with its
// contents when the static is destroyed at exit.
QTemporaryDir& folder()
{
    // On the disk the program's own files would be on (not a RAM disk): a save's cost is its syncs.
    static QTemporaryDir dir(QDir::tempPath() + u"/classroom-bench-XXXXXX"_s);
    if (!dir.isValid()) {
        std::fprintf(stderr, "classroom-bench: cannot make a temporary folder\n");
        std::exit(2);
    }
    return dir;
}

// SQLITE_TRANSIENT makes SQLite copy the bytes at once. The callers need that: many pass a
// temporary that is gone before the statement is stepped.
void bindText(sqlite3_stmt* stmt, int index, const QByteArray& text)
{
    sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

void fillMaintenance(const QString& path, int records)
{
    PlainSqlite db(path);
    // One transaction for all rows; otherwise each insert would commit, and sync, by itself.
    db.exec("BEGIN");
    {
        Statement insert(db, "INSERT INTO \"電腦主機維修\" (\"組別編號\", \"故障日期\", \"故障原因\", "
                             "\"維修日期\", \"維修說明\") VALUES (?, ?, ?, ?, ?)");
        for (int i = 0; i < records; ++i) {
            sqlite3_stmt* s = insert.get();
            // Group numbers start at 1 and wrap: with 51 seats, record 50 gets group 51 and record
            // 51 gets group 1.
            sqlite3_bind_int(s, 1, i % ClassroomSize::seatCount + 1);
            bindText(s, 2, "2026-12-01");
            bindText(s, 3, u"故障 %1"_s.arg(i).toUtf8());
            if (i % 3 == 0) {
                bindText(s, 4, "2026-12-05");
                bindText(s, 5, u"維修中"_s.toUtf8());
            } else {
                // Nulls are bound explicitly because SQLite keeps bindings across a reset; without
                // this the row would repeat the date and note of the one before.
                sqlite3_bind_null(s, 4);
                sqlite3_bind_null(s, 5);
            }
            insert.step();
            insert.reset();
        }
    }
    db.exec("COMMIT");
}

void fillAssets(const QString& path, int assets)
{
    // No column names are given, so the eight values bound below must match the tables' column
    // order.
    static const char* const inserts[] = {"INSERT INTO \"電腦主機資產\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                          "INSERT INTO \"螢幕資產\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                                          "INSERT INTO \"印表機資產\" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"};
    static const char* const names[] = {"電腦主機", "螢幕", "印表機"};
    PlainSqlite db(path);
    db.exec("BEGIN");
    for (int t = 0; t < 3; ++t) {
        Statement insert(db, inserts[t]);
        // Table t takes every third number starting at t, so the count is shared out: 10 assets
        // give 4, 3 and 3. As i runs across the tables, no two assets get the same A- number.
        for (int i = t; i < assets; i += 3) {
            sqlite3_stmt* s = insert.get();
            // i / 3 is the row's place within its own table, so the groups there go up one by one.
            sqlite3_bind_int(s, 1, i / 3 % ClassroomSize::seatCount + 1);
            bindText(s, 2, names[t]);
            bindText(s, 3, u"A-%1"_s.arg(i, 6, 10, QChar(u'0')).toUtf8());
            bindText(s, 4, u"規格 %1，型號 X%2"_s.arg(i % 7).arg(i % 13).toUtf8());
            sqlite3_bind_double(s, 5, 12000.5 + i % 100);
            bindText(s, 6, "2020-09-01");
            sqlite3_bind_int(s, 7, 1);
            sqlite3_bind_int(s, 8, 5);
            insert.step();
            insert.reset();
        }
    }
    db.exec("COMMIT");
}

// Writes the open cases first, then the closed ones. It needs the history table, which is why
// reportFile() opens the database before calling it.
void fillReport(const QString& path, int openCases, int historyRows)
{
    static const char* const tables[] = {"電腦主機維修", "螢幕維護", "印表機維修"};
    static const char* const kinds[] = {"電腦主機", "螢幕", "印表機"};
    PlainSqlite db(path);
    db.exec("BEGIN");
    for (int t = 0; t < 3; ++t) {
        // A table name cannot be a bound parameter, so each table gets its own statement text.
        const QByteArray sql = QByteArray("INSERT INTO \"") + tables[t] +
                               "\" (\"組別編號\", \"故障日期\", \"故障原因\", \"維修日期\", \"維修說明\") "
                               "VALUES (?, ?, ?, ?, ?)";
        Statement insert(db, sql.constData());
        for (int i = t; i < openCases; i += 3) {
            sqlite3_stmt* s = insert.get();
            sqlite3_bind_int(s, 1,
                             t == 2 ? i % ClassroomSize::printerCount + 1 : i % ClassroomSize::seatCount + 1);
            bindText(s, 2, "2026-11-20");
            bindText(s, 3, u"故障 %1：開機後無畫面，主機板嗶聲三短"_s.arg(i).toUtf8());
            // i % 3 equals t inside this loop, so the date and note go to the host cases and the
            // other two tables get nulls: one case in three overall.
            if (i % 3 == 0) {
                bindText(s, 4, "2026-11-25");
                bindText(s, 5, u"已送修，更換硬碟並重灌系統中。\n廠商預計下週到場。"_s.toUtf8());
            } else {
                sqlite3_bind_null(s, 4);
                sqlite3_bind_null(s, 5);
            }
            insert.step();
            insert.reset();
        }
    }
    Statement history(db,
                      "INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"故障日期\", \"故障原因\", "
                      "\"修復日期\", \"修復說明\", \"結案\", \"結案時間\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    // Dates count back from the day of the run, so a report on recent days finds rows whenever it
    // is measured.
    const QDate today = QDate::currentDate();
    for (int i = 0; i < historyRows; ++i) {
        sqlite3_stmt* s = history.get();
        // One day further back per row, starting again at today after 7300 rows; 100000 rows thus
        // put 13 or 14 on each day.
        const QDate closed = today.addDays(-(i % 7300));
        bindText(s, 1, kinds[i % 3]);
        sqlite3_bind_int(s, 2, i % ClassroomSize::seatCount + 1);
        // The fault lies 0 to 8 days before the closing date.
        bindText(s, 3, closed.addDays(-(i % 9)).toString(u"yyyy-MM-dd"_s).toUtf8());
        bindText(s, 4, u"故障 %1"_s.arg(i).toUtf8());
        bindText(s, 5, closed.toString(u"yyyy-MM-dd"_s).toUtf8());
        bindText(s, 6, u"更換零件"_s.toUtf8());
        // Every fourth row, beginning with row 0, is closed as deleted, the others as repaired.
        bindText(s, 7, i % 4 ? "修復" : "刪除");
        bindText(s, 8, (closed.toString(u"yyyy-MM-dd"_s) + u" 10:00:00"_s).toUtf8());
        history.step();
        history.reset();
    }
    db.exec("COMMIT");
}

// Shared by the files that differ only in their fill function. The path is remembered under name
// and count, such as assets300, and only after all steps are done.
QString made(const QString& name, void (*fill)(const QString&, int), int count)
{
    static QHash<QString, QString> files;
    const QString key = name + QString::number(count);
    if (const auto it = files.constFind(key); it != files.constEnd())
        return *it;
    const QString path = folder().filePath(u"%1-%2.mdb"_s.arg(name).arg(count));
    Database::create(path);
    fill(path, count);
    // As the program's first start leaves it: with the indexes on the group numbers.
    Database::open(path).reset();
    files.insert(key, path);
    return path;
}

} // namespace

QString BenchData::maintenanceFile(int records)
{
    return made(u"maintenance"_s, fillMaintenance, records);
}

QString BenchData::maintenanceCopy(int records, const QString& name)
{
    const QString source = maintenanceFile(records);
    const QString copy = source + u"."_s + name;
    // QFile::copy() does not overwrite, so an earlier copy must go first. Each caller then starts
    // from the unchanged source, which must not itself be written to.
    QFile::remove(copy);
    QFile::copy(source, copy);
    return copy;
}

QString BenchData::reportFile(int openCases, int historyRows)
{
    const QString path = folder().filePath(u"report-%1-%2.mdb"_s.arg(openCases).arg(historyRows));
    // The name holds both counts, so an existing file is the one asked for.
    if (QFile::exists(path))
        return path;
    Database::create(path);
    // The first writing open makes the history table and the indexes, as the program's start does.
    Database::open(path).reset();
    fillReport(path, openCases, historyRows);
    return path;
}

QString BenchData::assetFile(int assets)
{
    return made(u"assets"_s, fillAssets, assets);
}

QString BenchData::accessFile(int records)
{
    const QString path = folder().filePath(u"access-%1.mdb"_s.arg(records));
    if (QFile::exists(path))
        return path;
    const QString problem = BigAccessFile::make(QStringLiteral(ACCESS_TEMPLATE), path, records);
    // An empty text means success; anything else ends the run with status 2.
    if (!problem.isEmpty()) {
        std::fprintf(stderr, "classroom-bench: cannot make the Access file: %s\n", qPrintable(problem));
        std::exit(2);
    }
    return path;
}

QString BenchData::dataHome(int records)
{
    const QString home = folder().filePath(u"home-%1"_s.arg(records));
    const QString kadu = home + u"/computer class asset/kadu"_s;
    const QString database = kadu + u"/lsm.mdb"_s;
    // The database is the last thing put in place, so its presence marks the folder as done.
    if (QFile::exists(database))
        return home;
    QDir().mkpath(kadu);
    if (records > 0)
        QFile::copy(maintenanceFile(records), database);
    else
        SampleClassroom::write(database);
    return home;
}

// The order matters: the sample comes first, opening it adds the history table, and only then can
// the rows go in.
QString BenchData::historyFile(int rows)
{
    const QString path = folder().filePath(u"history-%1.mdb"_s.arg(rows));
    if (QFile::exists(path))
        return path;
    SampleClassroom::write(path);
    Database::open(path).reset(); // makes the history table and its index, as the program's start does
    PlainSqlite db(path);
    db.exec("BEGIN");
    Statement insert(db, "INSERT INTO \"維修歷史\" VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // These texts repeat from row to row, so they are converted once, outside the loop.
    const QByteArray kinds[] = {u"電腦主機"_s.toUtf8(), u"螢幕"_s.toUtf8(), u"印表機"_s.toUtf8()};
    const QByteArray cause = u"開機後畫面沒有顯示，風扇聲音很大"_s.toUtf8();
    const QByteArray note = u"更換電源供應器"_s.toUtf8();
    const QByteArray repaired = u"修復"_s.toUtf8();
    const QDate last(2026, 12, 18);
    // Kinds in turn, and within a kind its groups in turn: every device gets its share.
    int groupOf[3] = {0, 0, 0};
    for (int i = 0; i < rows; ++i) {
        const int kind = i % 3;
        const int groups = kind == 2 ? ClassroomSize::printerCount : ClassroomSize::seatCount;
        // Steps from 1 up to the kind's number of groups and then back to 1, each kind counting
        // for itself.
        groupOf[kind] = groupOf[kind] % groups + 1;
        // Oldest first, 107 rows to a day: the division drops the remainder, so the last 107 rows
        // close on the fixed last day and the row before them one day earlier.
        const QDate closed = last.addDays(-(rows - 1 - i) / 107);
        const QByteArray day = closed.toString(Qt::ISODate).toUtf8();
        const QByteArray fault = closed.addDays(-3).toString(Qt::ISODate).toUtf8();
        const QByteArray at = day + " 10:00:00";
        sqlite3_stmt* s = insert.get();
        bindText(s, 1, kinds[kind]);
        sqlite3_bind_int(s, 2, groupOf[kind]);
        bindText(s, 3, fault);
        bindText(s, 4, cause);
        bindText(s, 5, fault);
        bindText(s, 6, note);
        bindText(s, 7, day);
        bindText(s, 8, note);
        bindText(s, 9, repaired);
        bindText(s, 10, at);
        insert.step();
        insert.reset();
    }
    db.exec("COMMIT");
    return path;
}
