#include "ReportContent.h"

#include "CaseHistory.h"
#include "Database.h"
#include "ElapsedDays.h"
#include "Module1.h"
#include "NumberReading.h"
#include "Recordset.h"
#include "ValueConversion.h"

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
    return Period{today.addDays(-(defaultPeriodDays - 1)), today};
}

std::array<Counts, 3> countsOf(const Module1& statuses)
{
    std::array<Counts, 3> counts{};
    const StatusArray* arrays[] = {&statuses.HostStatus, &statuses.MonitorStatus, &statuses.PrinterStatus};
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

std::vector<ClosedCase> closedCases(QSqlDatabase& connection, const Period& period, const QString& shownPath)
{
    CaseHistory::Filter filter;
    filter.since = period.since;
    filter.until = period.until;
    std::vector<ClosedCase> cases;
    for (const CaseHistory::Row& row : CaseHistory::list(connection, filter, shownPath)) {
        // The seven maintenance fields, in table order.
        const QVariant fault = row.fields.value(1);
        const QVariant repaired = row.fields.value(5);
        // A case deleted without a fix date was never fixed: it has no days to its fix.
        ClosedCase shownRow{row.kind,
                            shownStored(row.fields.value(0)),
                            shownStored(fault),
                            shownStored(row.fields.value(2)),
                            shownStored(repaired),
                            shownStored(row.fields.value(6)),
                            row.ending,
                            row.closedAt,
                            ElapsedDays::between(fault, repaired)};
        cases.push_back(std::move(shownRow));
    }
    return cases;
}

Content read(Database& database, const Module1& statuses, const QDateTime& madeAt, const Period& period)
{
    Content content;
    content.madeAt = madeAt;
    content.period = period;
    content.counts = countsOf(statuses);
    content.open = openCases(database, madeAt.date());
    content.closed = closedCases(database.connection(), period, database.path());
    return content;
}

} // namespace ReportContent
