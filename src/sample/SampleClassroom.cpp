/*
 * Builds a new database file filled with a sample classroom: assets for each seat and printer,
 * open cases and a history of closed ones. The builder functions return plain rows, and the insert
 * functions bind them by position to column lists taken from Schema, so the order of the binds has
 * to follow Schema's order. write() drives it all: it creates a partial file, fills it in one
 * transaction and renames it to the requested path. Failures travel as exceptions up to write(),
 * which removes the partial file and passes them on.
 */
#include "sample/SampleClassroom.h"

#include "cases/CaseHistory.h"
#include "cases/ClassroomSize.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace {

struct AssetRow
{
    int group;
    QString name;
    QString number;
    QString specification;
    int price;
    QDate purchased;
    int quantity;
    int serviceLife;
};

// An open case. Dates are kept as text, and an empty string means the step has not happened yet;
// orNull() turns it into NULL on the way to the table.
struct CaseRow
{
    int group;
    QString faultDate;
    QString faultCause;
    QString maintenanceDate;
    QString maintenanceNote;
};

QList<AssetRow> hostAssets()
{
    QList<AssetRow> rows;
    for (int g = 1; g <= ClassroomSize::seatCount; ++g) {
        // The room was furnished in two rounds: the older machines sit in the first three columns.
        const bool older = g <= 24;
        // The seat number is padded with zeros to three digits, so seat 7 gets PC-2021-007 and
        // seat 25, the first of the newer round, PC-2023-025.
        rows.append(
            {g, u"個人電腦主機"_s, u"PC-%1-%2"_s.arg(older ? 2021 : 2023).arg(g, 3, 10, QChar(u'0')),
             older ? u"Intel Core i5-11400 / 8GB / 256GB SSD"_s : u"Intel Core i5-13400 / 16GB / 512GB SSD"_s,
             older ? 21800 : 24500, older ? QDate(2021, 8, 16) : QDate(2023, 8, 14), 1, 5});
    }
    return rows;
}

QList<AssetRow> monitorAssets()
{
    QList<AssetRow> rows;
    for (int g = 1; g <= ClassroomSize::seatCount; ++g) {
        // The same split as in hostAssets(), so a seat's monitor and host come from the same
        // round; change both together.
        const bool older = g <= 24;
        rows.append({g, u"液晶螢幕"_s, u"LCD-%1-%2"_s.arg(older ? 2021 : 2023).arg(g, 3, 10, QChar(u'0')),
                     older ? u"22吋 TN 1920x1080"_s : u"24吋 IPS 1920x1080"_s, older ? 3600 : 4200,
                     older ? QDate(2021, 8, 16) : QDate(2023, 8, 14), 1, 5});
    }
    return rows;
}

QList<AssetRow> printerAssets()
{
    // Unlike the seat lists, these rows are written out by hand and do not follow ClassroomSize: a
    // change in the number of printers needs a change here too.
    return {
        {1, u"雷射印表機"_s, u"PRN-2020-001"_s, u"A4 黑白雷射 30ppm 網路"_s, 8900, QDate(2020, 3, 2), 1, 6},
        {2, u"雷射印表機"_s, u"PRN-2020-002"_s, u"A4 黑白雷射 30ppm 網路"_s, 8900, QDate(2020, 3, 2), 1, 6},
        {3, u"彩色雷射印表機"_s, u"PRN-2022-003"_s, u"A4 彩色雷射 24ppm 雙面"_s, 16500, QDate(2022, 9, 20), 1,
         6},
        {4, u"噴墨印表機"_s, u"PRN-2022-004"_s, u"A3 彩色噴墨 連續供墨"_s, 12800, QDate(2022, 9, 20), 1, 5},
        {5, u"點陣印表機"_s, u"PRN-2019-005"_s, u"24針 點陣 報表紙"_s, 15200, QDate(2019, 2, 25), 1, 8},
    };
}

// Open cases: some only reported (a fault cause), some already being repaired (a maintenance note).
QList<CaseRow> hostCases()
{
    return {
        {3, u"2026-12-01"_s, u"開機後無畫面，主機板嗶聲三短。"_s, {}, {}},
        {9, u"2026-11-20"_s, u"硬碟讀寫異常，系統時常當機。"_s, u"2026-11-23"_s,
         u"已送修，更換硬碟並重灌系統中。"_s},
        {17, u"2026-12-10"_s, u"USB 前置埠無反應。"_s, {}, {}},
        {28, u"2026-12-03"_s, u"電源供應器異音。"_s, u"2026-12-05"_s, u"廠商到場檢修，待料更換電源。"_s},
        {40, u"2026-12-12"_s, u"網路卡間歇斷線。"_s, {}, {}},
    };
}

QList<CaseRow> monitorCases()
{
    return {
        {12, u"2026-12-08"_s, u"螢幕閃爍，畫面偏紅。"_s, {}, {}},
        {30, u"2026-11-28"_s, u"背光不亮。"_s, u"2026-12-02"_s, u"保固送修中。"_s},
        {44, u"2026-12-14"_s, u"畫面有亮點一處。"_s, {}, {}},
    };
}

QList<CaseRow> printerCases()
{
    return {
        {2, u"2026-12-09"_s, u"卡紙，進紙滾輪磨損。"_s, {}, {}},
        {4, u"2026-11-30"_s, u"噴頭堵塞，列印有白線。"_s, u"2026-12-04"_s, u"已清洗噴頭，待更換墨水管。"_s},
    };
}

// Closed cases, as the history keeps them: repairs of the past year and one before it, and a
// report deleted as a mistake.
struct ClosedRow
{
    // The kind travels with each row because the history is one table for hosts, monitors and
    // printers, while assets and open cases have a table per kind.
    DeviceKind kind;
    int group;
    QString faultDate, faultCause, maintenanceDate, maintenanceNote, repairDate, repairNote;
    CaseHistory::Ending ending;
    QString closedAt;
};

QList<ClosedRow> closedCases()
{
    using K = DeviceKind;
    constexpr auto repaired = CaseHistory::Ending::Repaired;
    // A device may appear more than once, as host 12 does, and may also have an open case: host 9,
    // monitor 12 and printer 2 do. In those the open fault is dated after the closed case ended,
    // so keep that order when changing dates.
    return {
        {K::Host, 12, u"2025-03-04"_s, u"開機後藍屏。"_s, u"2025-03-05"_s, u"重灌作業系統。"_s,
         u"2025-03-06"_s, u"已恢復正常。"_s, repaired, u"2025-03-06 15:20:00"_s},
        {K::Host, 9, u"2026-09-01"_s, u"風扇異音。"_s, u"2026-09-02"_s, u"清潔風扇。"_s, u"2026-09-02"_s,
         u"已清潔，運轉正常。"_s, repaired, u"2026-09-02 14:00:00"_s},
        {K::Host, 12, u"2026-10-14"_s, u"鍵盤數個按鍵失靈。"_s, u"2026-10-15"_s, u"更換鍵盤。"_s,
         u"2026-10-15"_s, u"已更換新鍵盤。"_s, repaired, u"2026-10-15 11:05:00"_s},
        {K::Monitor, 12, u"2026-11-25"_s, u"畫面偶爾閃爍。"_s, u"2026-11-26"_s, u"更換訊號線。"_s,
         u"2026-11-27"_s, u"更換後正常。"_s, repaired, u"2026-11-27 09:40:00"_s},
        {K::Printer, 2, u"2026-12-01"_s, u"列印有黑線。"_s, u"2026-12-02"_s, u"清潔感光鼓。"_s,
         u"2026-12-03"_s, u"列印正常。"_s, repaired, u"2026-12-03 10:30:00"_s},
        {K::Host,
         21,
         u"2026-12-05"_s,
         u"無法開機（其實是電源線沒插好）。"_s,
         {},
         {},
         {},
         {},
         CaseHistory::Ending::Deleted,
         u"2026-12-05 13:10:00"_s},
        {K::Monitor, 33, u"2026-12-10"_s, u"背光偏暗。"_s, u"2026-12-11"_s, u"調整亮度設定。"_s,
         u"2026-12-11"_s, u"已調整。"_s, repaired, u"2026-12-11 16:00:00"_s},
    };
}

// Runs the prepared query with the values bound so far. Throwing on failure takes control out of
// write()'s block before the commit; what, the table name, goes into the message.
void exec(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        throw AppError(ErrorNumber::EngineFailure,
                       u"寫入範例資料失敗（%1）：%2"_s.arg(what, query.lastError().text()));
}

// Table and column names cannot be bound as values, so they are put into the SQL text in double
// quotes; joining with quote, comma, quote closes one name and opens the next. The statement is
// prepared once and run for each row. Its eight placeholders need exactly eight headings, in the
// order of the binds below.
void insertAssets(QSqlDatabase& db, DeviceKind kind, const QList<AssetRow>& rows)
{
    const QStringList& columns = Schema::assetHeadings();
    QSqlQuery query(db);
    const QString sql = u"INSERT INTO \"%1\" (\"%2\") VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
        Schema::assetTable(kind), columns.join(u"\", \""_s));
    if (!query.prepare(sql))
        throw AppError(ErrorNumber::EngineFailure, query.lastError().text());
    for (const AssetRow& row : rows) {
        query.addBindValue(row.group);
        query.addBindValue(row.name);
        query.addBindValue(row.number);
        query.addBindValue(row.specification);
        query.addBindValue(row.price);
        // Stored as yyyy-MM-dd text, the form the case rows already have their dates in.
        query.addBindValue(row.purchased.toString(Qt::ISODate));
        query.addBindValue(row.quantity);
        query.addBindValue(row.serviceLife);
        exec(query, Schema::assetTable(kind));
    }
}

// An invalid QVariant is bound as SQL NULL, so a missing date or note is stored as absent rather
// than as an empty string.
QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

void insertCases(QSqlDatabase& db, DeviceKind kind, const QList<CaseRow>& rows)
{
    QSqlQuery query(db);
    const QString sql = u"INSERT INTO \"%1\" (\"%2\") VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(
        Schema::maintenanceTable(kind), Schema::maintenanceFields().join(u"\", \""_s));
    if (!query.prepare(sql))
        throw AppError(ErrorNumber::EngineFailure, query.lastError().text());
    for (const CaseRow& row : rows) {
        query.addBindValue(row.group);
        query.addBindValue(orNull(row.faultDate));
        query.addBindValue(orNull(row.faultCause));
        query.addBindValue(orNull(row.maintenanceDate));
        query.addBindValue(orNull(row.maintenanceNote));
        // CaseRow has no values for the last two of the seven columns, yet each placeholder needs
        // a bind, so they are given NULL.
        query.addBindValue(QVariant());
        query.addBindValue(QVariant());
        exec(query, Schema::maintenanceTable(kind));
    }
}

// Works like insertCases() with ten columns, but takes the rows of every kind in one call. Kind
// and ending are stored as the texts CaseHistory gives for them, not as enum numbers; the deleted
// case leaves its four maintenance and repair columns NULL.
void insertHistory(QSqlDatabase& db, const QList<ClosedRow>& rows)
{
    // The program's first writing open made the table; its columns in their order.
    QSqlQuery query(db);
    const QString sql = u"INSERT INTO \"%1\" (\"%2\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
        Schema::historyTable(), Schema::historyColumns().join(u"\", \""_s));
    if (!query.prepare(sql))
        throw AppError(ErrorNumber::EngineFailure, query.lastError().text());
    for (const ClosedRow& row : rows) {
        query.addBindValue(CaseHistory::kindText(row.kind));
        query.addBindValue(row.group);
        query.addBindValue(orNull(row.faultDate));
        query.addBindValue(orNull(row.faultCause));
        query.addBindValue(orNull(row.maintenanceDate));
        query.addBindValue(orNull(row.maintenanceNote));
        query.addBindValue(orNull(row.repairDate));
        query.addBindValue(orNull(row.repairNote));
        query.addBindValue(CaseHistory::endingText(row.ending));
        query.addBindValue(row.closedAt);
        exec(query, Schema::historyTable());
    }
}

} // namespace

// Throws AppError when path already exists, and in that case touches nothing, since the check
// stands before the first removal and outside the try.
void SampleClassroom::write(const QString& path)
{
    if (QFileInfo::exists(path))
        throw AppError(ErrorNumber::CannotOpen,
                       u"「%1」已經存在，範例資料不會覆蓋它。"_s.arg(QDir::toNativeSeparators(path)));

    // Fill a file beside the target, then rename it into place, so a half-written sample never
    // passes for a database.
    const QString partial = path + u".sample-partial"_s;
    // Clears what an interrupted earlier run may have left under this name; when there is no such
    // file the call just returns false.
    QFile::remove(partial);
    try {
        Database::create(partial);
        {
            // The inner block ends the lives of the transaction and then the database, in reverse
            // order of declaration, before the rename below. Without it the file would still be
            // held open, and Windows refuses to rename an open file.
            std::unique_ptr<Database> db = Database::open(partial);
            Database::WriteTransaction transaction(*db);
            insertAssets(db->connection(), DeviceKind::Host, hostAssets());
            insertAssets(db->connection(), DeviceKind::Monitor, monitorAssets());
            insertAssets(db->connection(), DeviceKind::Printer, printerAssets());
            insertCases(db->connection(), DeviceKind::Host, hostCases());
            insertCases(db->connection(), DeviceKind::Monitor, monitorCases());
            insertCases(db->connection(), DeviceKind::Printer, printerCases());
            insertHistory(db->connection(), closedCases());
            // Reached only when every insert succeeded, so the rows of all seven calls are
            // committed together.
            transaction.commit();
        }
        // QFile::rename does not overwrite: if a file has appeared at path since the first check,
        // it returns false, that file stays and the partial one is removed below.
        if (!QFile::rename(partial, path))
            throw AppError(ErrorNumber::CannotOpen,
                           u"無法建立「%1」。"_s.arg(QDir::toNativeSeparators(path)));
    } catch (...) {
        // The objects of the inner block are already destroyed when control arrives here, so the
        // database no longer holds the file. SQLite names its rollback journal after the database
        // file with -journal added, so that is removed as well.
        QFile::remove(partial);
        QFile::remove(partial + u"-journal"_s);
        throw;
    }
}
