// The seven tables of the database file (the six of the classroom and the history of closed cases),
// their fixed names and columns, how they are created, and what keeps a history table from serving.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

class QSqlDatabase;
class SchemaCatalog;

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
// The columns the program makes in one of the seven tables, and the types a new file declares
// for them; none for another name.
QStringList columnsOf(const QString& table);
QStringList declaredTypes(const QString& table);

// The seventh table: the history of closed cases, one row per case closed by a repair or a delete.
QString historyTable();               // 維修歷史
QString historyIndex();               // 維修歷史_索引
extern const QString HistoryKind;     // 種類
extern const QString HistoryEnding;   // 結案
extern const QString HistoryClosedAt; // 結案時間
QStringList historyColumns();         // 種類, the seven maintenance fields, 結案, 結案時間

// The statements that make the history table and its index when they are missing (and nothing
// when they are there), on any connection that may write.
QStringList historyCreateStatements();

// Whether the database holds the history table (a file the program could not write may not).
bool historyExists(const SchemaCatalog& catalog);
// The columns of historyColumns() the history table lacks (another tool's doing); none when it
// has them all or when there is no table. Throws AppError when the table cannot be read.
QStringList historyMissingColumns(const SchemaCatalog& catalog);

// What keeps the database's history from serving, in words, when another tool put something else
// under its names: a view or an index named as the table, a table without rowids or without
// one of the columns, a table or a view named as its index where the table is yet to be
// made. Nothing when the history is sound or not there at all (the program makes it).
// Throws AppError when the schema cannot be read.
std::optional<QString> historyFault(const SchemaCatalog& catalog);

// The same on a connection of its own, through its engine's catalog (SchemaCatalog::of);
// shownPath names the database in the errors.
bool historyExists(QSqlDatabase& connection);
QStringList historyMissingColumns(QSqlDatabase& connection, const QString& shownPath);
std::optional<QString> historyFault(QSqlDatabase& connection, const QString& shownPath);

} // namespace Schema
