#include "CaseHistory.h"

#include "Database.h"
#include "Module1.h"
#include "NumberReading.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString historyTable = u"維修歷史"_s;
const QString kindColumn = u"種類"_s;
const QString endingColumn = u"結案"_s;
const QString closedAtColumn = u"結案時間"_s;
constexpr int maintenanceFieldCount = 7;

QString quoted(const QString& name)
{
    return Schema::quotedName(name);
}

QString quotedFields()
{
    QStringList names;
    for (const QString& field : Schema::maintenanceFields())
        names.append(quoted(field));
    return names.join(u", "_s);
}

void run(Database& db, QSqlQuery& query, const QString& doing)
{
    if (!query.exec())
        db.fail(query.lastError(), doing);
}

void prepare(Database& db, QSqlQuery& query, const QString& sql, const QString& doing)
{
    if (!query.prepare(sql))
        db.fail(query.lastError(), doing);
}

std::optional<DeviceKind> kindOfText(const QString& text)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (CaseHistory::kindText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

bool tableExists(QSqlDatabase& connection)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
    query.addBindValue(historyTable);
    return query.exec() && query.next();
}

CaseHistory::Row rowFrom(const QSqlQuery& query)
{
    CaseHistory::Row row;
    row.id = query.value(0).toLongLong();
    row.kind = query.value(1).toString();
    for (int i = 0; i < maintenanceFieldCount; ++i)
        row.fields.append(query.value(2 + i));
    row.ending = query.value(2 + maintenanceFieldCount).toString();
    row.closedAt = query.value(3 + maintenanceFieldCount).toString();
    return row;
}

QString selectRows()
{
    return u"SELECT rowid, %1, %2, %3, %4 FROM %5"_s.arg(quoted(kindColumn), quotedFields(),
                                                         quoted(endingColumn), quoted(closedAtColumn),
                                                         quoted(historyTable));
}

} // namespace

QString CaseHistory::kindText(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"電腦主機"_s;
    case DeviceKind::Monitor:
        return u"螢幕"_s;
    case DeviceKind::Printer:
        return u"印表機"_s;
    }
    return {};
}

QString CaseHistory::tableName()
{
    return historyTable;
}

QString CaseHistory::indexName()
{
    return historyTable + u"_索引"_s;
}

QStringList CaseHistory::columnNames()
{
    return QStringList{kindColumn} + Schema::maintenanceFields() + QStringList{endingColumn, closedAtColumn};
}

QString CaseHistory::endingText(Ending ending)
{
    return ending == Ending::Repaired ? u"修復"_s : u"刪除"_s;
}

std::optional<DeviceKind> CaseHistory::kindOf(const QString& text)
{
    return kindOfText(text);
}

std::optional<CaseHistory::Ending> CaseHistory::endingOf(const QString& text)
{
    for (Ending ending : {Ending::Repaired, Ending::Deleted}) {
        if (endingText(ending) == text)
            return ending;
    }
    return std::nullopt;
}

QStringList CaseHistory::createStatements()
{
    QStringList columns{quoted(kindColumn) + u" TEXT"_s};
    for (const QString& field : Schema::maintenanceFields())
        columns.append(
            quoted(field) + u' ' +
            (Schema::maintenanceFieldType(field) == Schema::FieldType::Integer ? u"INTEGER"_s : u"TEXT"_s));
    columns.append(quoted(endingColumn) + u" TEXT"_s);
    columns.append(quoted(closedAtColumn) + u" TEXT"_s);
    return {u"CREATE TABLE IF NOT EXISTS %1 (%2)"_s.arg(quoted(historyTable), columns.join(u", "_s)),
            u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4, %5)"_s.arg(
                quoted(indexName()), quoted(historyTable), quoted(kindColumn), quoted(Schema::GroupNumber),
                quoted(closedAtColumn))};
}

void CaseHistory::keep(Database& db, DeviceKind kind, qint64 rowid, Ending ending)
{
    // The history is part of the save or the delete: a failure of it is said as theirs is.
    const QString doing = ending == Ending::Repaired ? u"儲存記錄"_s : u"刪除記錄"_s;
    const QString table = Schema::maintenanceTable(kind);
    const auto insert = [&](const QString& sources) {
        return u"INSERT INTO %1 (%2, %3, %4, %5) SELECT ?, %6, ?, ? FROM %7 WHERE rowid = ?"_s.arg(
            quoted(historyTable), quoted(kindColumn), quotedFields(), quoted(endingColumn),
            quoted(closedAtColumn), sources, quoted(table));
    };
    const auto bindAll = [&](QSqlQuery& q) {
        q.addBindValue(kindText(kind));
        q.addBindValue(endingText(ending));
        q.addBindValue(QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s));
        q.addBindValue(rowid);
    };
    QSqlQuery query(db.connection());
    // The usual case costs this one statement. One that names a table or column that is not
    // there fails as it is prepared (or prepared again after another program changed the
    // schema), which leaves the transaction as it was.
    if (query.prepare(insert(quotedFields()))) {
        bindAll(query);
        if (query.exec()) {
            query.finish();
            return;
        }
    }
    if (!query.lastError().databaseText().startsWith(u"no such"_s))
        db.fail(query.lastError(), doing);
    query.finish();
    // A table another program dropped while the program ran comes back in this same
    // transaction: a closed case is never lost for want of it.
    for (const QString& sql : createStatements()) {
        prepare(db, query, sql, doing);
        run(db, query, doing);
        query.finish();
    }
    // A field another program dropped from the maintenance table is kept as Null: the case still
    // closes, as it did before there was a history.
    prepare(db, query, u"SELECT name FROM pragma_table_info(?)"_s, doing);
    query.addBindValue(table);
    run(db, query, doing);
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    query.finish();
    QStringList sources;
    for (const QString& field : Schema::maintenanceFields())
        sources.append(present.contains(field) ? quoted(field) : u"NULL"_s);
    prepare(db, query, insert(sources.join(u", "_s)), doing);
    bindAll(query);
    run(db, query, doing);
    // The record went already (another program): the delete that follows says so.
    query.finish();
}

std::vector<CaseHistory::Row> CaseHistory::list(QSqlDatabase& connection, const Filter& filter,
                                                const QString& shownPath)
{
    std::vector<Row> rows;
    if (!tableExists(connection))
        return rows;
    QStringList conditions;
    QVariantList values;
    if (filter.kind) {
        conditions.append(quoted(kindColumn) + u" = ?"_s);
        values.append(kindText(*filter.kind));
    }
    if (filter.group) {
        conditions.append(quoted(Schema::GroupNumber) + u" = ?"_s);
        values.append(*filter.group);
    }
    // The time is "YYYY-MM-DD hh:mm:ss": its first ten characters are the day.
    if (filter.since) {
        conditions.append(u"substr(%1, 1, 10) >= ?"_s.arg(quoted(closedAtColumn)));
        values.append(filter.since->toString(Qt::ISODate));
    }
    if (filter.until) {
        conditions.append(u"substr(%1, 1, 10) <= ?"_s.arg(quoted(closedAtColumn)));
        values.append(filter.until->toString(Qt::ISODate));
    }
    QString sql = selectRows();
    if (!conditions.isEmpty())
        sql += u" WHERE "_s + conditions.join(u" AND "_s);
    sql += u" ORDER BY rowid"_s;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw Database::describe(query.lastError(), shownPath);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw Database::describe(query.lastError(), shownPath);
    while (query.next())
        rows.push_back(rowFrom(query));
    return rows;
}

bool CaseHistory::isKept(QSqlDatabase& connection)
{
    return tableExists(connection);
}

QStringList CaseHistory::missingColumns(QSqlDatabase& connection, const QString& shownPath)
{
    if (!tableExists(connection))
        return {};
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT name FROM pragma_table_info(?)"_s))
        throw Database::describe(query.lastError(), shownPath);
    query.addBindValue(historyTable);
    if (!query.exec())
        throw Database::describe(query.lastError(), shownPath);
    QStringList present;
    while (query.next())
        present.append(query.value(0).toString());
    QStringList missing;
    for (const QString& column : columnNames()) {
        if (!present.contains(column))
            missing.append(column);
    }
    return missing;
}

std::optional<QString> CaseHistory::schemaFault(QSqlDatabase& connection, const QString& shownPath)
{
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    // A trigger's name is apart from these: one of any name is no obstacle.
    if (!query.prepare(
            u"SELECT name, type FROM sqlite_master WHERE name IN (?, ?) AND type IN ('table', 'view', 'index')"_s))
        throw Database::describe(query.lastError(), shownPath);
    query.addBindValue(historyTable);
    query.addBindValue(indexName());
    if (!query.exec())
        throw Database::describe(query.lastError(), shownPath);
    QString tableType; // what holds each name; empty when nothing does
    QString indexType;
    while (query.next())
        (query.value(0).toString() == historyTable ? tableType : indexType) = query.value(1).toString();
    query.finish();
    const auto what = [](const QString& type) {
        return type == u"view"_s    ? u"一個檢視（VIEW）"_s
               : type == u"index"_s ? u"一個索引"_s
                                    : u"一個資料表"_s;
    };
    // The table and its index are made together: where the index cannot be, neither is the
    // table. (Beside a table that is there, the index is only for speed.)
    if (tableType.isEmpty() && !indexType.isEmpty() && indexType != u"index"_s)
        return u"「%1」是%2，不是索引；本程式要用這個名稱建立資料表「%3」的索引，結案的儲存和刪除會因此失敗。"_s
            .arg(indexName(), what(indexType), historyTable);
    if (tableType.isEmpty())
        return std::nullopt;
    if (tableType != u"table"_s)
        return u"「%1」是%2，不是資料表；結案的儲存和刪除會因此失敗。"_s.arg(historyTable, what(tableType));
    // A row's ID is its rowid.
    if (!query.prepare(u"SELECT rowid FROM %1 LIMIT 0"_s.arg(quoted(historyTable))))
        return u"資料表「%1」沒有 rowid（WITHOUT ROWID），無法依結案的順序讀取；history、卡片和報告會因此失敗。"_s
            .arg(historyTable);
    query.finish();
    QStringList missing;
    for (const QString& column : missingColumns(connection, shownPath))
        missing.append(u"「%1」"_s.arg(column));
    if (!missing.isEmpty())
        return u"資料表「%1」缺少欄位 %2；結案的儲存和刪除會因此失敗。"_s.arg(historyTable,
                                                                              missing.join(u"、"_s));
    return std::nullopt;
}

std::vector<CaseHistory::Row> CaseHistory::newestOf(QSqlDatabase& connection, DeviceKind kind, int group,
                                                    int limit, const QString& shownPath)
{
    std::vector<Row> rows;
    if (!tableExists(connection))
        return rows;
    // Kind, group and time are the index's columns and the rowid follows them in it: the newest
    // rows are the last entries of the index under kind and group, read backwards.
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    if (!query.prepare(selectRows() +
                       u" WHERE %1 = ? AND %2 = ? ORDER BY %3 DESC, rowid DESC LIMIT ?"_s.arg(
                           quoted(kindColumn), quoted(Schema::GroupNumber), quoted(closedAtColumn))))
        throw Database::describe(query.lastError(), shownPath);
    query.addBindValue(kindText(kind));
    query.addBindValue(group);
    query.addBindValue(limit);
    if (!query.exec())
        throw Database::describe(query.lastError(), shownPath);
    while (query.next())
        rows.push_back(rowFrom(query));
    return rows;
}

CaseHistory::Counts CaseHistory::countsOf(QSqlDatabase& connection, DeviceKind kind, int group,
                                          const QDate& since, const QDate& until, const QString& shownPath)
{
    Counts counts;
    if (!tableExists(connection))
        return counts;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    // "YYYY-MM-DD hh:mm:ss" sorts as its time does, and a day sorts before every time of itself:
    // the last day ends before the day after it begins.
    if (!query.prepare(
            u"SELECT count(*), count(CASE WHEN %1 >= ? AND %1 < ? THEN 1 END) FROM %2 WHERE %3 = ? AND %4 = ?"_s
                .arg(quoted(closedAtColumn), quoted(historyTable), quoted(kindColumn),
                     quoted(Schema::GroupNumber))))
        throw Database::describe(query.lastError(), shownPath);
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.addDays(1).toString(Qt::ISODate));
    query.addBindValue(kindText(kind));
    query.addBindValue(group);
    if (!query.exec())
        throw Database::describe(query.lastError(), shownPath);
    if (query.next()) {
        counts.all = query.value(0).toLongLong();
        counts.closedWithin = query.value(1).toLongLong();
    }
    return counts;
}

CaseHistory::RestoreResult CaseHistory::restore(Database& db, qint64 id, bool force)
{
    RestoreResult result;
    const QString doing = u"復原記錄"_s;
    db.BeginTrans();
    try {
        if (!tableExists(db.connection())) {
            db.Rollback();
            result.refusal = RestoreRefusal::NoTable;
            return result;
        }
        QSqlQuery query(db.connection());
        query.setForwardOnly(true);
        prepare(db, query, selectRows() + u" WHERE rowid = ?"_s, doing);
        query.addBindValue(id);
        run(db, query, doing);
        if (!query.next()) {
            db.Rollback();
            result.refusal = RestoreRefusal::UnknownId;
            return result;
        }
        result.row = rowFrom(query);
        query.finish();
        const auto refuse = [&](RestoreRefusal refusal) {
            db.Rollback();
            result.refusal = refusal;
            return result;
        };
        if (result.row.ending == endingText(Ending::Repaired))
            return refuse(RestoreRefusal::Repaired);
        if (result.row.ending != endingText(Ending::Deleted))
            return refuse(RestoreRefusal::UnknownEnding);
        const std::optional<DeviceKind> kind = kindOfText(result.row.kind);
        if (!kind)
            return refuse(RestoreRefusal::UnknownKind);
        // Read as every window reads a stored group number: a record of none, or of a number
        // that names no device, would be back in its table where no window could show it.
        const std::optional<qint16> group = NumberReading::fieldToInt16(result.row.fields.value(0));
        if (!group || !Module1().statusOf(*kind).hasEntry(*group))
            return refuse(RestoreRefusal::NoSuchDevice);
        const QString table = quoted(Schema::maintenanceTable(*kind));
        if (!force) {
            prepare(db, query,
                    u"SELECT 1 FROM %1 WHERE %2 IS ? LIMIT 1"_s.arg(table, quoted(Schema::GroupNumber)),
                    doing);
            query.addBindValue(result.row.fields.value(0));
            run(db, query, doing);
            if (query.next())
                return refuse(RestoreRefusal::GroupOpen);
            query.finish();
        }
        // Without a rowid given, SQLite gives the new row one above the largest: the end of the
        // table, where an append puts a record.
        prepare(db, query,
                u"INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE rowid = ?"_s.arg(table, quotedFields(),
                                                                               quoted(historyTable)),
                doing);
        query.addBindValue(id);
        run(db, query, doing);
        result.restoredRowid = query.lastInsertId().toLongLong();
        query.finish();
        prepare(db, query, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(quoted(historyTable)), doing);
        query.addBindValue(id);
        run(db, query, doing);
        query.finish();
        db.CommitTrans();
        db.noteTablesChanged();
    } catch (const AppError&) {
        db.Rollback();
        throw;
    }
    return result;
}
