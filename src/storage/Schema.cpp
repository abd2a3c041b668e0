/*
 * Fixes the names, column order and declared types of the database's tables in one place and turns
 * them into SQL text for the callers to run. The lists are paired by position: columnsOf() gives a
 * table's names, declaredTypes() its types, and tableStatement() joins them into a CREATE TABLE,
 * so a column added to one must be added to the other. The history functions instead ask a
 * SchemaCatalog what a database really holds; their QSqlDatabase overloads first get the catalog
 * of the connection's engine.
 */
#include "storage/Schema.h"

#include "storage/SchemaCatalog.h"

#include <QSqlDatabase>

using namespace Qt::Literals::StringLiterals;

namespace Schema {

// These are built during static initialization, and maintenanceFields() copies them at its first
// call. A call from another file's static initializer could therefore fix a list of empty names
// for the whole run.
const QString GroupNumber = u"組別編號"_s;
const QString FaultDate = u"故障日期"_s;
const QString FaultCause = u"故障原因"_s;
const QString MaintenanceDate = u"維修日期"_s;
const QString MaintenanceNote = u"維修說明"_s;
const QString RepairDate = u"修復日期"_s;
const QString RepairNote = u"修復說明"_s;

const QString HistoryKind = u"種類"_s;
const QString HistoryEnding = u"結案"_s;
const QString HistoryClosedAt = u"結案時間"_s;

QString assetTable(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"電腦主機資產"_s;
    case DeviceKind::Monitor:
        return u"螢幕資產"_s;
    case DeviceKind::Printer:
        return u"印表機資產"_s;
    }
    // There is no default label, so a compiler that checks switches can point out a kind added to
    // the enum and forgotten here. Only a value outside the enumerators gets this far, and its
    // name is null.
    return {};
}

QString maintenanceTable(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"電腦主機維修"_s;
    case DeviceKind::Monitor:
        return u"螢幕維護"_s;
    case DeviceKind::Printer:
        return u"印表機維修"_s;
    }
    return {};
}

QString kindOptionName(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"host"_s;
    case DeviceKind::Monitor:
        return u"monitor"_s;
    case DeviceKind::Printer:
        return u"printer"_s;
    }
    return {};
}

QStringList allTables()
{
    QStringList tables;
    for (DeviceKind kind : allDeviceKinds)
        tables.append(assetTable(kind));
    // A second loop keeps the asset tables together ahead of the maintenance tables, each group in
    // the order of allDeviceKinds.
    for (DeviceKind kind : allDeviceKinds)
        tables.append(maintenanceTable(kind));
    return tables;
}

const QStringList& maintenanceFields()
{
    static const QStringList fields{GroupNumber,     FaultDate,  FaultCause, MaintenanceDate,
                                    MaintenanceNote, RepairDate, RepairNote};
    return fields;
}

const QStringList& assetHeadings()
{
    static const QStringList headings{u"組別"_s, u"資產名稱"_s, u"資產編號"_s, u"規格"_s,
                                      u"價格"_s, u"購買日期"_s, u"數量"_s,     u"使用年限"_s};
    return headings;
}

bool isMaintenanceTable(const QString& table)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (table == maintenanceTable(kind))
            return true;
    }
    return false;
}

bool isAssetTable(const QString& table)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (table == assetTable(kind))
            return true;
    }
    return false;
}

FieldType maintenanceFieldType(const QString& field)
{
    // Goes by the name alone, so it serves the history's copies of these fields too; 種類, 結案 and
    // 結案時間 are not among them and come out as Any.
    if (field == GroupNumber)
        return FieldType::Integer;
    if (field == FaultDate || field == MaintenanceDate || field == RepairDate)
        return FieldType::Date;
    if (field == FaultCause || field == MaintenanceNote || field == RepairNote)
        return FieldType::Note;
    return FieldType::Any;
}

FieldType assetFieldType(int position)
{
    return position == assetDatePosition ? FieldType::Date : FieldType::Any;
}

QString quotedName(const QString& name)
{
    // A double quote inside the name is doubled, as SQL asks, before the outer pair goes on: a"b
    // becomes "a""b".
    QString inner = name;
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

QStringList declaredTypes(const QString& table)
{
    // The file's documented layout; the dates are ISO text so any SQLite tool reads them.
    static const QStringList assetTypes{u"INTEGER"_s, u"TEXT"_s, u"TEXT"_s,    u"TEXT"_s,
                                        u"NUMERIC"_s, u"TEXT"_s, u"INTEGER"_s, u"INTEGER"_s};
    // Field types other than Integer are declared TEXT, so of the seven maintenance fields only
    // 組別編號 becomes INTEGER.
    const auto typeOf = [](const QString& field) {
        return maintenanceFieldType(field) == FieldType::Integer ? u"INTEGER"_s : u"TEXT"_s;
    };
    QStringList types;
    if (isAssetTable(table))
        return assetTypes;
    if (isMaintenanceTable(table)) {
        for (const QString& field : maintenanceFields())
            types.append(typeOf(field));
    } else if (table == historyTable()) {
        for (const QString& column : historyColumns())
            types.append(column == HistoryKind || column == HistoryEnding || column == HistoryClosedAt
                             ? u"TEXT"_s
                             : typeOf(column));
    }
    return types;
}

QStringList columnsOf(const QString& table)
{
    if (isAssetTable(table))
        return assetHeadings().mid(0, assetColumnCount);
    if (isMaintenanceTable(table))
        return maintenanceFields();
    return table == historyTable() ? historyColumns() : QStringList{};
}

namespace {

QString tableStatement(const QString& table, const QString& ifNotExists = {})
{
    // Both lists must be equally long, since types.at(i) is read for each name. For 螢幕維護 the text
    // begins CREATE TABLE "螢幕維護" ("組別編號" INTEGER, "故障日期" TEXT. ifNotExists brings its own trailing
    // space, because %1%2 has none between.
    const QStringList names = columnsOf(table);
    const QStringList types = declaredTypes(table);
    QStringList columns;
    for (qsizetype i = 0; i < names.size(); ++i)
        columns.append(quotedName(names.at(i)) + u' ' + types.at(i));
    return u"CREATE TABLE %1%2 (%3)"_s.arg(ifNotExists, quotedName(table), columns.join(u", "_s));
}

} // namespace

QStringList createStatements()
{
    QStringList statements;
    for (DeviceKind kind : allDeviceKinds)
        statements.append(tableStatement(assetTable(kind)));
    for (DeviceKind kind : allDeviceKinds)
        statements.append(tableStatement(maintenanceTable(kind)));
    return statements;
}

QString historyTable()
{
    return u"維修歷史"_s;
}

QString historyIndex()
{
    return historyTable() + u"_索引"_s;
}

QStringList historyColumns()
{
    return QStringList{HistoryKind} + maintenanceFields() + QStringList{HistoryEnding, HistoryClosedAt};
}

bool historyExists(const SchemaCatalog& catalog)
{
    return catalog.hasTable(historyTable());
}

QStringList historyCreateStatements()
{
    // The order counts: the index can only be made once its table exists. With kind and group
    // first and the closing time last, the cases of one group of one kind can be read by closing
    // time straight from the index.
    return {tableStatement(historyTable(), u"IF NOT EXISTS "_s),
            u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4, %5)"_s.arg(
                quotedName(historyIndex()), quotedName(historyTable()), quotedName(HistoryKind),
                quotedName(GroupNumber), quotedName(HistoryClosedAt))};
}

QStringList historyMissingColumns(const SchemaCatalog& catalog)
{
    // An absent table gives the same empty answer as a complete one, so a caller that must tell
    // them apart asks historyExists() too.
    if (!historyExists(catalog))
        return {};
    const QStringList present = catalog.columnsOf(historyTable());
    QStringList missing;
    for (const QString& column : historyColumns()) {
        if (!present.contains(column))
            missing.append(column);
    }
    return missing;
}

std::optional<QString> historyFault(const SchemaCatalog& catalog)
{
    using Kind = SchemaCatalog::Kind;
    // A trigger's name is apart from these: one of any name is no obstacle.
    const Kind tableKind = catalog.kindOf(historyTable());
    // The checks below return the first obstacle found. Their order matters: asking for row order
    // and columns makes sense only once the name is known to stand for a table.
    const Kind indexKind = catalog.kindOf(historyIndex());
    const auto what = [](Kind kind) {
        return kind == Kind::View    ? u"一個檢視（VIEW）"_s
               : kind == Kind::Index ? u"一個索引"_s
                                     : u"一個資料表"_s;
    };
    // The table and its index are made together: where the index cannot be, neither is the
    // table. (Beside a table that is there, the index is only for speed.)
    if (tableKind == Kind::None && indexKind != Kind::None && indexKind != Kind::Index)
        return u"「%1」是%2，不是索引；本程式要用這個名稱建立資料表「%3」的索引，結案的儲存和刪除會因此失敗。"_s
            .arg(historyIndex(), what(indexKind), historyTable());
    if (tableKind == Kind::None)
        return std::nullopt;
    if (tableKind != Kind::Table)
        return u"「%1」是%2，不是資料表；結案的儲存和刪除會因此失敗。"_s.arg(historyTable(), what(tableKind));
    // A row's ID is its rowid.
    if (!catalog.hasRowOrder(historyTable()))
        return u"資料表「%1」沒有 rowid（WITHOUT ROWID），無法依結案的順序讀取；history、卡片和報告會因此失敗。"_s
            .arg(historyTable());
    QStringList missing;
    for (const QString& column : historyMissingColumns(catalog))
        missing.append(u"「%1」"_s.arg(column));
    if (!missing.isEmpty())
        return u"資料表「%1」缺少欄位 %2；結案的儲存和刪除會因此失敗。"_s.arg(historyTable(),
                                                                              missing.join(u"、"_s));
    return std::nullopt;
}

bool historyExists(QSqlDatabase& connection)
{
    // The catalog is a temporary that lives to the end of this expression, which is enough because
    // the answer is returned by value.
    return historyExists(*SchemaCatalog::of(connection, connection.databaseName()));
}

QStringList historyMissingColumns(QSqlDatabase& connection, const QString& shownPath)
{
    return historyMissingColumns(*SchemaCatalog::of(connection, shownPath));
}

std::optional<QString> historyFault(QSqlDatabase& connection, const QString& shownPath)
{
    return historyFault(*SchemaCatalog::of(connection, shownPath));
}

} // namespace Schema
