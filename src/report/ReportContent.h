// What the classroom status report holds: the counts of the map, every open case and the cases
// closed in a period, read from the database. Widget-free: it reads, the document lays it out.
#pragma once

#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Database;
class Module1;
class QSqlDatabase;

namespace ReportContent {

// The days whose closed cases the report lists, both ends included.
struct Period
{
    QDate since;
    QDate until;
};
constexpr int defaultPeriodDays = 30;
// The last 30 days, today among them.
Period defaultPeriod(const QDate& today);

// How many devices of one kind are in order, faulty and under maintenance.
struct Counts
{
    int inOrder = 0;
    int faulty = 0;
    int underMaintenance = 0;
    int total() const { return inOrder + faulty + underMaintenance; }
};
// Hosts, monitors and printers, in that order, as the map shows them.
std::array<Counts, 3> countsOf(const Module1& statuses);

// One record of a maintenance table, its values as the windows show them.
struct OpenCase
{
    DeviceKind kind = DeviceKind::Host;
    QString group;
    QString faultDate;
    QString faultCause;
    QString maintenanceDate;
    QString maintenanceNote;
    std::optional<qint64> daysOpen; // from the fault date to the day of the report; none after it
};

// One row of the history, as the windows would show its values.
struct ClosedCase
{
    QString kind;
    QString group;
    QString faultDate;
    QString faultCause;
    QString repairDate;
    QString repairNote;
    QString ending; // 修復, 刪除
    QString closedAt;
    std::optional<qint64> days; // from the fault date to the repair; none without one or before the fault
};

// Every record of the three maintenance tables, by kind (host, monitor, printer) and group
// number; records of one group keep their order in the table, and a group that is no number
// comes after the numbers. Throws AppError when a table cannot be read.
std::vector<OpenCase> openCases(Database& database, const QDate& today);

// The history rows closed in the period, in the order they were written. Throws AppError.
std::vector<ClosedCase> closedCases(QSqlDatabase& connection, const Period& period, const QString& shownPath);

// Everything the report shows, gathered at one moment.
struct Content
{
    QDateTime madeAt;
    Period period;
    std::array<Counts, 3> counts{};
    std::vector<OpenCase> open;
    std::vector<ClosedCase> closed;
};

// Gathers the content at madeAt: the counts of statuses (what the map shows), every open case of
// database and its history in period. Throws AppError when a table cannot be read.
Content read(Database& database, const Module1& statuses, const QDateTime& madeAt, const Period& period);

} // namespace ReportContent
