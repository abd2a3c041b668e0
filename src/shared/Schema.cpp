/*
 * Supplies the fixed table, column and option names of the database and builds the SQL that
 * creates its empty tables. The two table-name functions feed the table list, the membership tests
 * and the CREATE statements, so a renamed table changes in all of them together. The field and
 * heading lists likewise set the column order of new tables. Nothing here touches a database;
 * callers get text and types back.
 */
#include "Schema.h"

using namespace Qt::Literals::StringLiterals;

namespace Schema {

const QString GroupNumber = u"組別編號"_s;
const QString FaultDate = u"故障日期"_s;
const QString FaultCause = u"故障原因"_s;
const QString MaintenanceDate = u"維修日期"_s;
const QString MaintenanceNote = u"維修說明"_s;
const QString RepairDate = u"修復日期"_s;
const QString RepairNote = u"修復說明"_s;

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
    // Reached only by a value outside the enum; the null string then names no table.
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
    // Database::validate walks this list and stops at the first missing table, so a missing asset
    // table is reported before a missing maintenance table.
    QStringList tables;
    for (DeviceKind kind : allDeviceKinds)
        tables.append(assetTable(kind));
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

// Compares whole names exactly; an unknown name gives Any rather than an error.
FieldType maintenanceFieldType(const QString& field)
{
    if (field == GroupNumber)
        return FieldType::Integer;
    if (field == FaultDate || field == MaintenanceDate || field == RepairDate)
        return FieldType::Date;
    if (field == FaultCause || field == MaintenanceNote || field == RepairNote)
        return FieldType::Note;
    return FieldType::Any;
}

// Position 5 gives Date; position 4 gives Any, although its column is created as NUMERIC.
FieldType assetFieldType(int position)
{
    return position == assetDatePosition ? FieldType::Date : FieldType::Any;
}

QString quotedName(const QString& name)
{
    QString inner = name;
    // Doubling an inner quote keeps it part of the name: a"b becomes "a""b".
    inner.replace(u'"', u"\"\""_s);
    return u'"' + inner + u'"';
}

QStringList createStatements()
{
    // Column types follow the file's documented layout; the dates are ISO text so any SQLite tool
    // reads them.
    static const QStringList assetTypes{u"INTEGER"_s, u"TEXT"_s, u"TEXT"_s,    u"TEXT"_s,
                                        u"NUMERIC"_s, u"TEXT"_s, u"INTEGER"_s, u"INTEGER"_s};
    QStringList statements;
    for (DeviceKind kind : allDeviceKinds) {
        QStringList columns;
        // Headings and types pair by index, so both lists need assetColumnCount entries in the
        // same order; index 5 gives 購買日期 as TEXT.
        for (int i = 0; i < assetColumnCount; ++i)
            columns.append(quotedName(assetHeadings().at(i)) + u' ' + assetTypes.at(i));
        // No column is a primary key and the table keeps its implicit rowid, the stored order that
        // Database::validate insists on.
        statements.append(u"CREATE TABLE %1 (%2)"_s.arg(quotedName(assetTable(kind)), columns.join(u", "_s)));
    }
    for (DeviceKind kind : allDeviceKinds) {
        QStringList columns;
        // Only 組別編號 becomes INTEGER; dates and notes are both TEXT.
        for (const QString& field : maintenanceFields())
            columns.append(quotedName(field) + u' ' +
                           (maintenanceFieldType(field) == FieldType::Integer ? u"INTEGER"_s : u"TEXT"_s));
        statements.append(
            u"CREATE TABLE %1 (%2)"_s.arg(quotedName(maintenanceTable(kind)), columns.join(u", "_s)));
    }
    return statements;
}

} // namespace Schema
