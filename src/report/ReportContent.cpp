#include "report/ReportContent.h"

#include "cases/CaseHistory.h"
#include "cases/ElapsedDays.h"
#include "cases/MapStatus.h"
#include "cases/NumberReading.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/ValueConversion.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ReportContent {

namespace {

// A value as the windows show it: a date field's zero as an empty box.
QString shown(const QVariant& value)
{
    if (ValueConversion::isZeroDate(value))
        return QString();
    return ValueConversion::displayText(value);
}

// A history value is kept as it was stored: a date is read back from its stored text first.
QString shownStored(const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        if (const std::optional<QDateTime> date = ValueConversion::parseStoredDate(value.toString()))
            return shown(*date);
    }
    return shown(value);
}

struct Sortable
{
    OpenCase row;
    std::optional<qint16> number;
    qsizetype order;
};

} // namespace

Period defaultPeriod(const QDate& today)
{
    // Close to the year 1 the days before it are no dates the program has.
    const QDate first(ValueConversion::firstYear, 1, 1);
    return Period{std::max(today.addDays(-(defaultPeriodDays - 1)), first), today};
}

void Endings::add(CaseHistory::Ending ending)
{
    using Ending = CaseHistory::Ending;
    switch (ending) {
    case Ending::Repaired:
        ++repaired;
        break;
    case Ending::Deleted:
        ++deleted;
        break;
    case Ending::Unknown:
        ++unknown;
        break;
    }
}

ClosedTotals totalsOf(const std::vector<ClosedCase>& cases)
{
    ClosedTotals totals;
    for (const ClosedCase& c : cases) {
        if (c.kind)
            totals.byKind[static_cast<std::size_t>(*c.kind)].add(c.ending);
        else
            totals.unknownKind.add(c.ending);
        totals.all.add(c.ending);
    }
    return totals;
}

std::array<Counts, 3> countsOf(const StatusRegistry& statuses)
{
    std::array<Counts, 3> counts{};
    const StatusArray* arrays[] = {&statuses.hostStatus, &statuses.monitorStatus, &statuses.printerStatus};
    for (std::size_t k = 0; k < counts.size(); ++k) {
        for (int i = 1; i <= arrays[k]->upperBound(); ++i) {
            const qint16 status = (*arrays[k])(i);
            if (status == UnderMaintenance)
                ++counts[k].underMaintenance;
            else if (status == Faulty)
                ++counts[k].faulty;
            else
                ++counts[k].inOrder;
        }
    }
    return counts;
}

std::vector<OpenCase> openCases(Database& database, const QDate& today)
{
    std::vector<Sortable> rows;
    for (DeviceKind kind : allDeviceKinds) {
        std::unique_ptr<Recordset> records = database.OpenRecordset(Schema::maintenanceTable(kind));
        if (records->RecordCount() <= 0)
            continue;
        const Field group = records->Fields(Schema::GroupNumber);
        const Field faultDate = records->Fields(Schema::FaultDate);
        const Field cause = records->Fields(Schema::FaultCause);
        const Field maintenanceDate = records->Fields(Schema::MaintenanceDate);
        const Field note = records->Fields(Schema::MaintenanceNote);
        records->MoveFirst();
        while (!records->Eof()) {
            const QVariant groupValue = group.Value();
            const QVariant fault = faultDate.Value();
            Sortable row{OpenCase{kind, shown(groupValue), shown(fault), shown(cause.Value()),
                                  shown(maintenanceDate.Value()), shown(note.Value()),
                                  ElapsedDays::between(fault, today)},
                         NumberReading::fieldToInt16(groupValue), static_cast<qsizetype>(rows.size())};
            rows.push_back(std::move(row));
            records->MoveNext();
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Sortable& a, const Sortable& b) {
        if (a.row.kind != b.row.kind)
            return static_cast<int>(a.row.kind) < static_cast<int>(b.row.kind);
        if (a.number.has_value() != b.number.has_value())
            return a.number.has_value();
        if (a.number && *a.number != *b.number)
            return *a.number < *b.number;
        if (!a.number && a.row.group != b.row.group)
            return a.row.group < b.row.group;
        return a.order < b.order;
    });
    std::vector<OpenCase> cases;
    cases.reserve(rows.size());
    for (Sortable& row : rows)
        cases.push_back(std::move(row.row));
    return cases;
}

std::vector<ClosedCase> closedCases(Database& database, const Period& period)
{
    // In the words the program's start and `classroom-assets-admin check` use for it, and with
    // the number the start refuses such a file with. Without this a view or an index under the
    // history's name would read as no closed cases at all.
    if (const std::optional<QString> fault = Schema::historyFault(database.catalog()))
        throw AppError(ErrorNumber::NotADatabase, *fault);
    CaseHistory::Filter filter;
    filter.since = period.since;
    filter.until = period.until;
    std::vector<ClosedCase> cases;
    for (const CaseHistory::Row& row : CaseHistory::list(database, filter)) {
        // The seven maintenance fields, in table order.
        const QVariant fault = row.fields.value(1);
        const QVariant repaired = row.fields.value(5);
        // A case deleted without a fix date was never fixed: it has no days to its fix.
        ClosedCase shownRow;
        shownRow.kind = row.kind;
        shownRow.kindText = row.shownKind();
        shownRow.group = shownStored(row.fields.value(0));
        shownRow.faultDate = shownStored(fault);
        shownRow.faultCause = shownStored(row.fields.value(2));
        shownRow.repairDate = shownStored(repaired);
        shownRow.repairNote = shownStored(row.fields.value(6));
        shownRow.ending = row.ending;
        shownRow.endingText = row.shownEnding();
        shownRow.closedAt = row.closedAt;
        shownRow.days = ElapsedDays::between(fault, repaired);
        cases.push_back(std::move(shownRow));
    }
    return cases;
}

StatusRegistry statusesOf(Database& database)
{
    // As the window's load and first activation do: every status in order, then the rescan.
    StatusRegistry statuses;
    for (DeviceKind kind : allDeviceKinds) {
        std::unique_ptr<Recordset> records = database.OpenRecordset(Schema::maintenanceTable(kind));
        MapStatus::rescan(*records, statuses.statusOf(kind));
    }
    return statuses;
}

Content read(Database& database, const StatusRegistry* statuses, const QDateTime& madeAt,
             const Period& period)
{
    Content content;
    content.madeAt = madeAt;
    content.period = period;
    {
        // A closing save of another program moves a case from its maintenance table into the
        // history in one commit: read apart, the case would show twice or not at all, and the
        // map would disagree with the lists.
        const Database::ReadTransaction oneMoment(database);
        content.statuses = statuses ? *statuses : statusesOf(database);
        content.open = openCases(database, madeAt.date());
        try {
            content.closed = closedCases(database, period);
        } catch (const AppError& e) {
            // The open cases are what the report is most wanted for: they are printed still.
            content.closedFailure = e.description();
        }
    }
    content.counts = countsOf(content.statuses);
    content.closedTotals = totalsOf(content.closed);
    return content;
}

} // namespace ReportContent
