// The six tables of the database file, their fixed names and columns, and how they are created.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

class QSqlDatabase;

enum class DeviceKind { Host = 0, Monitor = 1, Printer = 2 };

inline constexpr std::array<DeviceKind, 3> allDeviceKinds{DeviceKind::Host, DeviceKind::Monitor,
                                                          DeviceKind::Printer};

namespace Schema {

// Maintenance field names, in table order.
extern const QString GroupNumber;     // 組別編號
extern const QString FaultDate;       // 故障日期
extern const QString FaultCause;      // 故障原因
extern const QString MaintenanceDate; // 維修日期
extern const QString MaintenanceNote; // 維修說明
extern const QString RepairDate;      // 修復日期
extern const QString RepairNote;      // 修復說明

enum class FieldType { Integer, Date, Note, Any };

QString assetTable(DeviceKind kind);       // 電腦主機資產, 螢幕資產, 印表機資產
QString maintenanceTable(DeviceKind kind); // 電腦主機維修, 螢幕維護, 印表機維修
QStringList allTables();
QString kindOptionName(DeviceKind kind); // host, monitor, printer: how a command line names a kind // the
                                         // three asset tables, then the three maintenance tables

const QStringList& maintenanceFields(); // the seven fields, in order
const QStringList& assetHeadings();     // the eight headings, also the column names the program creates
constexpr int assetColumnCount = 8;
constexpr int assetDatePosition = 5;

bool isMaintenanceTable(const QString& table);
bool isAssetTable(const QString& table);

// The type a field's values convert to. Maintenance fields by name; asset columns by position
// (position 5 is the purchase date); anything else is Any.
FieldType maintenanceFieldType(const QString& field);
FieldType assetFieldType(int position);

// A table or column name as an SQL identifier. Only for the fixed names above and the names a
// table itself reports: never for typed input.
QString quotedName(const QString& name);

// The statements that create the six tables (and nothing else), for a new file.
QStringList createStatements();

} // namespace Schema
