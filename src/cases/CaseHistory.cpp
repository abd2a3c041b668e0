#include "cases/CaseHistory.h"

#include "cases/NumberReading.h"
#include "cases/StatusRegistry.h"
#include "storage/Database.h"
#include "storage/SchemaCatalog.h"

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString historyTable = Schema::historyTable();
const QString& kindColumn = Schema::HistoryKind;
const QString& endingColumn = Schema::HistoryEnding;
const QString& closedAtColumn = Schema::HistoryClosedAt;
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

CaseHistory::Row rowFrom(const QSqlQuery& query)
{
    CaseHistory::Row row;
    row.id = query.value(0).toLongLong();
    const QString kind = query.value(1).toString();
    row.kind = CaseHistory::kindOf(kind);
    if (!row.kind)
        row.otherKind = kind;
    for (int i = 0; i < maintenanceFieldCount; ++i)
        row.fields.append(query.value(2 + i));
    const QString ending = query.value(2 + maintenanceFieldCount).toString();
    row.ending = CaseHistory::endingOf(ending);
    if (row.ending == CaseHistory::Ending::Unknown)
        row.otherEnding = ending;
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

QString CaseHistory::endingText(Ending ending)
{
    switch (ending) {
    case Ending::Repaired:
        return u"修復"_s;
    case Ending::Deleted:
        return u"刪除"_s;
    case Ending::Unknown:
        break;
    }
    return {};
}

std::optional<DeviceKind> CaseHistory::kindOf(const QString& text)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (kindText(kind) == text)
            return kind;
    }
    return std::nullopt;
}

CaseHistory::Ending CaseHistory::endingOf(const QString& text)
{
    for (Ending ending : writtenEndings) {
        if (endingText(ending) == text)
            return ending;
    }
    return Ending::Unknown;
}

QString CaseHistory::shownKind(std::optional<DeviceKind> kind, const QString& otherKind)
{
    return kind ? kindText(*kind) : otherKind;
}

QString CaseHistory::shownEnding(Ending ending, const QString& otherEnding)
{
    return ending == Ending::Unknown ? otherEnding : endingText(ending);
}

void CaseHistory::keep(Database& db, DeviceKind kind, qint64 rowid, Ending ending)
{
    // Only the program's own endings are written: an Unknown one would be stored as no ending.
    Q_ASSERT(ending != Ending::Unknown);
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
    QSqlError error;
    {
        // One that names a table or column that is not there fails as it is prepared (or prepared
        // again after another program changed the schema). It is a part of the transaction of its
        // own, so that the failure leaves the transaction as it was: a server's would refuse every
        // statement after it.
        Database::Savepoint attempt(db);
        if (query.prepare(insert(quotedFields()))) {
            bindAll(query);
            if (query.exec()) {
                query.finish();
                attempt.release();
                return;
            }
        }
        error = query.lastError();
        attempt.rollBack();
    }
    const int missing = db.described(error).number();
    if (missing != ErrorNumber::TableMissing && missing != ErrorNumber::FieldMissing)
        db.fail(error, doing);
    query.finish();
    // A table another program dropped while the program ran comes back in this same
    // transaction: a closed case is never lost for want of it.
    db.makeMissingHistory(doing);
    // A field another program dropped from the maintenance table is kept as Null: the case still
    // closes, as it did before there was a history.
    QStringList present;
    try {
        present = db.catalog().columnsOf(table);
    } catch (const AppError& e) {
        db.fail(e, doing);
    }
    QStringList sources;
    for (const QString& field : Schema::maintenanceFields())
        sources.append(present.contains(field) ? quoted(field) : u"NULL"_s);
    prepare(db, query, insert(sources.join(u", "_s)), doing);
    bindAll(query);
    run(db, query, doing);
    // The record went already (another program): the delete that follows says so.
    query.finish();
}

std::vector<CaseHistory::Row> CaseHistory::list(Database& db, const Filter& filter)
{
    std::vector<Row> rows;
    if (!Schema::historyExists(db.catalog()))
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
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw db.described(query.lastError());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw db.described(query.lastError());
    while (query.next())
        rows.push_back(rowFrom(query));
    return rows;
}

std::vector<CaseHistory::Row> CaseHistory::newestOf(Database& db, DeviceKind kind, int group, int limit)
{
    std::vector<Row> rows;
    if (!Schema::historyExists(db.catalog()))
        return rows;
    // Kind, group and time are the index's columns and the rowid follows them in it: the newest
    // rows are the last entries of the index under kind and group, read backwards.
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    if (!query.prepare(selectRows() +
                       u" WHERE %1 = ? AND %2 = ? ORDER BY %3 DESC, rowid DESC LIMIT ?"_s.arg(
                           quoted(kindColumn), quoted(Schema::GroupNumber), quoted(closedAtColumn))))
        throw db.described(query.lastError());
    query.addBindValue(kindText(kind));
    query.addBindValue(group);
    query.addBindValue(limit);
    if (!query.exec())
        throw db.described(query.lastError());
    while (query.next())
        rows.push_back(rowFrom(query));
    return rows;
}

CaseHistory::Counts CaseHistory::countsOf(Database& db, DeviceKind kind, int group, const QDate& since,
                                          const QDate& until)
{
    Counts counts;
    if (!Schema::historyExists(db.catalog()))
        return counts;
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    // "YYYY-MM-DD hh:mm:ss" sorts as its time does, and a day sorts before every time of itself:
    // the last day ends before the day after it begins.
    if (!query.prepare(
            u"SELECT count(*), count(CASE WHEN %1 >= ? AND %1 < ? THEN 1 END) FROM %2 WHERE %3 = ? AND %4 = ?"_s
                .arg(quoted(closedAtColumn), quoted(historyTable), quoted(kindColumn),
                     quoted(Schema::GroupNumber))))
        throw db.described(query.lastError());
    query.addBindValue(since.toString(Qt::ISODate));
    query.addBindValue(until.addDays(1).toString(Qt::ISODate));
    query.addBindValue(kindText(kind));
    query.addBindValue(group);
    if (!query.exec())
        throw db.described(query.lastError());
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
    // A refusal returns before the commit: it writes nothing.
    Database::WriteTransaction transaction(db);
    const auto refuse = [&](RestoreRefusal refusal) {
        result.refusal = refusal;
        return result;
    };
    if (!Schema::historyExists(db.catalog()))
        return refuse(RestoreRefusal::NoTable);
    QSqlQuery query(db.connection());
    query.setForwardOnly(true);
    prepare(db, query, selectRows() + u" WHERE rowid = ?"_s, doing);
    query.addBindValue(id);
    run(db, query, doing);
    if (!query.next())
        return refuse(RestoreRefusal::UnknownId);
    result.row = rowFrom(query);
    query.finish();
    if (result.row.ending == Ending::Repaired)
        return refuse(RestoreRefusal::Repaired);
    if (result.row.ending != Ending::Deleted)
        return refuse(RestoreRefusal::UnknownEnding);
    const std::optional<DeviceKind> kind = result.row.kind;
    if (!kind)
        return refuse(RestoreRefusal::UnknownKind);
    // Read as every window reads a stored group number: a record of none, or of a number that
    // names no device, would be back in its table where no window could show it.
    const std::optional<qint16> group = NumberReading::fieldToInt16(result.row.fields.value(0));
    if (!group || !StatusRegistry().statusOf(*kind).hasEntry(*group))
        return refuse(RestoreRefusal::NoSuchDevice);
    const QString table = quoted(Schema::maintenanceTable(*kind));
    if (!force) {
        prepare(db, query, u"SELECT 1 FROM %1 WHERE %2 = ? LIMIT 1"_s.arg(table, quoted(Schema::GroupNumber)),
                doing);
        query.addBindValue(result.row.fields.value(0));
        run(db, query, doing);
        if (query.next())
            return refuse(RestoreRefusal::GroupOpen);
        query.finish();
    }
    // Without a rowid given, the engine gives the new row one above the largest: the end of the
    // table, where an append puts a record.
    prepare(db, query,
            u"INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE rowid = ? RETURNING rowid"_s.arg(
                table, quotedFields(), quoted(historyTable)),
            doing);
    query.addBindValue(id);
    run(db, query, doing);
    result.restoredRowid = query.next() ? query.value(0).toLongLong() : 0;
    query.finish();
    prepare(db, query, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(quoted(historyTable)), doing);
    query.addBindValue(id);
    run(db, query, doing);
    query.finish();
    transaction.commit();
    db.noteTablesChanged();
    return result;
}
