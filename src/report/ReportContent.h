// What the classroom status report holds: the counts of the map, every open case and the cases
// closed in a period, read from the database. Widget-free: it reads, the document lays it out.
#pragma once

#include "cases/CaseHistory.h"
#include "cases/StatusRegistry.h"
#include "storage/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Database;

namespace ReportContent {

// The days whose closed cases the report lists, both ends included.
struct Period
{
    QDate since;
    QDate until;
};
constexpr int defaultPeriodDays = 30;
// The last 30 days, today among them; none before the first day of the years the program handles.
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
std::array<Counts, 3> countsOf(const StatusRegistry& statuses);

// The statuses as the program shows them at its start: every device in order, then the rescan of
// each maintenance table. Throws AppError when a table cannot be read.
StatusRegistry statusesOf(Database& database);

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
    std::optional<DeviceKind> kind; // none for a kind another tool wrote
    QString kindText;               // as shown: the kind's name, or the text stored
    QString group;
    QString faultDate;
    QString faultCause;
    QString repairDate;
    QString repairNote;
    CaseHistory::Ending ending = CaseHistory::Ending::Unknown;
    QString endingText; // as shown: 修復, 刪除, or the text stored
    QString closedAt;
    std::optional<qint64> days; // from the fault date to the repair; none without one or before the fault
};

// How many closed cases ended each way.
struct Endings
{
    int repaired = 0;
    int deleted = 0;
    int unknown = 0;
    int total() const { return repaired + deleted + unknown; }
    void add(CaseHistory::Ending ending);
};
// The closed cases of a period counted by kind and ending.
struct ClosedTotals
{
    std::array<Endings, 3> byKind{}; // hosts, monitors, printers
    Endings unknownKind;             // rows of a kind another tool wrote
    Endings all;
};
ClosedTotals totalsOf(const std::vector<ClosedCase>& cases);

// Every record of the three maintenance tables, by kind (host, monitor, printer) and group
// number; records of one group keep their order in the table, and a group that is no number
// comes after the numbers. Throws AppError when a table cannot be read.
std::vector<OpenCase> openCases(Database& database, const QDate& today);

// The history rows closed in the period, in the order they were written. Throws AppError, also
// when the history cannot serve (Schema::historyFault: a column missing, a view or an index under
// its name, ...), in the words of that fault.
std::vector<ClosedCase> closedCases(Database& database, const Period& period);

// Everything the report shows, gathered at one moment.
struct Content
{
    QDateTime madeAt;
    Period period;
    StatusRegistry statuses; // what the map shows
    std::array<Counts, 3> counts{};
    std::vector<OpenCase> open;
    std::vector<ClosedCase> closed;
    ClosedTotals closedTotals;
    QString closedFailure; // why the period's closed cases could not be read; empty when they were
};

// Gathers the content at madeAt, reading database in one read transaction, so that no save of
// another program lands between its parts: the statuses the map shows (those given, the running
// window's registry; without, read afresh from the maintenance tables as the program shows them
// at its start) and their counts, every open case and the history of period. A history that
// cannot be read (a column another tool dropped, a view in its place) leaves the closed cases
// out, with why in closedFailure. Throws AppError when a maintenance table cannot be read.
Content read(Database& database, const StatusRegistry* statuses, const QDateTime& madeAt,
             const Period& period);

} // namespace ReportContent
