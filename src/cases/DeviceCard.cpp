#include "cases/DeviceCard.h"

#include "cases/CaseHistory.h"
#include "cases/ElapsedDays.h"
#include "cases/NumberReading.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/SchemaCatalog.h"
#include "storage/ValueConversion.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int assetPurchaseDate = Schema::assetDatePosition;
constexpr int assetServiceLife = 7;
// The mean Gregorian year, 146097 days / 400 years, so leap days even out over long ages.
constexpr double daysPerYear = 365.2425;

// Empty as the map counts it: Null, or a text or bytes of length 0.
bool isEmptyValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return true;
    if (value.typeId() == QMetaType::QString)
        return value.toString().isEmpty();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().isEmpty();
    // A number, even 0, and a text of blanks alone count as filled.
    return false;
}

// The seven maintenance fields as stored, as the record sets give them: dates read as dates.
QVariantList maintenanceFields(QVariantList stored)
{
    const QStringList& names = Schema::maintenanceFields();
    // Bounded by both lists, so a short one is converted as far as it goes and not padded; callers
    // that index a field need all seven present.
    for (int i = 0; i < names.size() && i < stored.size(); ++i) {
        if (Schema::maintenanceFieldType(names.at(i)) == Schema::FieldType::Date)
            stored[i] = ValueConversion::storedDateValue(stored.at(i));
    }
    return stored;
}

// The same of a query's current row, from column first on.
QVariantList maintenanceFields(const QSqlQuery& query, int first)
{
    QVariantList stored;
    for (qsizetype i = 0; i < Schema::maintenanceFields().size(); ++i)
        stored.append(query.value(first + int(i)));
    return maintenanceFields(std::move(stored));
}

bool isOfGroup(const QVariant& value, int group)
{
    // The rule of the map: a group number as a 16-bit integer, a fraction rounded half to even.
    const std::optional<qint16> n = NumberReading::fieldToInt16(value);
    // A value that does not read as a 16-bit number belongs to no group. With the half-to-even
    // rule 2.5 falls in group 2 and 3.5 in group 4.
    return n && *n == group;
}

// The database's wait for another program's lock, shorter for as long as it lives.
class BusyTimeout
{
public:
    BusyTimeout(Database& database, int milliseconds) : m_database(database), m_kept(database.busyTimeout())
    {
        if (milliseconds != m_kept)
            m_database.setBusyTimeout(milliseconds);
    }
    ~BusyTimeout()
    {
        if (m_database.busyTimeout() != m_kept)
            m_database.setBusyTimeout(m_kept);
    }
    BusyTimeout(const BusyTimeout&) = delete;
    BusyTimeout& operator=(const BusyTimeout&) = delete;

private:
    Database& m_database;
    int m_kept;
};

// Reads with statements of its own on the database's connection: no record set is opened or
// moved, and nothing is written.
class Reader
{
public:
    explicit Reader(Database& database) : m_database(database) {}

    std::vector<DeviceCard::OpenCase> openCases(DeviceKind kind, int group, const QDate& today)
    {
        // Every record of the table, in its order: a group number stored as a text or with a
        // fraction belongs to the group the map gives it.
        QSqlQuery query = select(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
            quotedFields(), Schema::quotedName(Schema::maintenanceTable(kind))));
        std::vector<DeviceCard::OpenCase> cases;
        while (query.next()) {
            // Column 0 is the group number because quotedFields() lists the columns in the order
            // of Schema::maintenanceFields(); the positions 1, 2 and 4 used below rest on the same
            // order.
            if (!isOfGroup(query.value(0), group))
                continue;
            DeviceCard::OpenCase open;
            open.fields = maintenanceFields(query, 0);
            // Position 4 is tested before position 2, so a record with both filled is under
            // maintenance, not faulty. With neither filled the status stays 0, the normal one.
            if (!isEmptyValue(open.fields.at(4)))
                open.status = UnderMaintenance;
            else if (!isEmptyValue(open.fields.at(2)))
                open.status = Faulty;
            open.daysOpen = ElapsedDays::between(open.fields.at(1), today);
            cases.push_back(std::move(open));
        }
        return cases;
    }

    std::vector<DeviceCard::AssetRow> assets(DeviceKind kind, int group, const QDate& today)
    {
        // Asset tables are read by position: another tool may name their columns otherwise. The
        // columns are those the table reports, in its order (a server's stored order is none).
        const QString table = Schema::assetTable(kind);
        const QStringList present = m_database.catalog().columnsOf(table);
        if (present.isEmpty())
            throw AppError(ErrorNumber::TableMissing,
                           u"%1少了資料表「%2」。"_s.arg(m_database.named(), table));
        QStringList columns;
        for (const QString& column : present.mid(0, Schema::assetColumnCount))
            columns.append(Schema::quotedName(column));
        QSqlQuery query = select(
            u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(columns.join(u", "_s), Schema::quotedName(table)));
        const auto count = int(columns.size());
        std::vector<DeviceCard::AssetRow> rows;
        while (query.next()) {
            if (!isOfGroup(query.value(0), group))
                continue;
            DeviceCard::AssetRow row;
            for (int position = 0; position < Schema::assetColumnCount; ++position) {
                const QVariant stored = position < count ? query.value(position) : QVariant();
                row.values.append(Schema::assetFieldType(position) == Schema::FieldType::Date
                                      ? ValueConversion::storedDateValue(stored)
                                      : stored);
            }
            if (const std::optional<qint64> days =
                    ElapsedDays::between(row.values.at(assetPurchaseDate), today))
                row.ageYears = double(*days) / daysPerYear;
            if (const std::optional<qint16> life =
                    NumberReading::fieldToInt16(row.values.at(assetServiceLife));
                life && *life > 0)
                row.serviceLifeYears = *life;
            row.pastServiceLife =
                row.ageYears && row.serviceLifeYears && *row.ageYears > *row.serviceLifeYears;
            rows.push_back(std::move(row));
        }
        return rows;
    }

private:
    static QString quotedFields()
    {
        QStringList names;
        for (const QString& field : Schema::maintenanceFields())
            names.append(Schema::quotedName(field));
        return names.join(u", "_s);
    }

    QSqlQuery select(const QString& sql)
    {
        // A statement without values, run as it is: prepared, it would cost a server two more
        // messages for its one use.
        QSqlQuery query(m_database.connection());
        query.setForwardOnly(true);
        if (!query.exec(sql))
            throw m_database.described(query.lastError());
        return query;
    }

    Database& m_database;
};

// The card's devices, read inside the database's read transaction.
std::vector<DeviceCard::Device> devicesOf(Database& database, const std::vector<DeviceKind>& kinds, int group,
                                          const QDate& today)
{
    Reader reader(database);
    std::vector<DeviceCard::Device> devices;
    const ElapsedDays::Days lastYear = ElapsedDays::lastTwelveMonths(today);
    for (DeviceKind kind : kinds) {
        DeviceCard::Device device;
        device.kind = kind;
        device.assets = reader.assets(kind, group, today);
        device.openCases = reader.openCases(kind, group, today);
        for (CaseHistory::Row& row : CaseHistory::newestOf(database, kind, group, DeviceCard::historyShown)) {
            DeviceCard::ClosedCase closed;
            closed.fields = maintenanceFields(std::move(row.fields));
            closed.ending = row.ending;
            closed.otherEnding = std::move(row.otherEnding);
            closed.closedAt = std::move(row.closedAt);
            closed.daysToFix = ElapsedDays::between(closed.fields.at(1), closed.fields.at(5));
            device.history.push_back(std::move(closed));
        }
        const CaseHistory::Counts counts =
            CaseHistory::countsOf(database, kind, group, lastYear.since, lastYear.until);
        const auto open = qint64(device.openCases.size());
        device.closedCount = counts.all;
        device.casesAll = counts.all + open;
        device.casesLastYear = counts.closedWithin + open;
        devices.push_back(std::move(device));
    }
    return devices;
}

} // namespace

DeviceCard::Content DeviceCard::read(Database& database, const std::vector<DeviceKind>& kinds, int group,
                                     const QDate& today)
{
    Content content;
    content.group = group;
    content.kinds = kinds;
    try {
        // Every table as of one moment: a closing save of another program moves a case from its
        // table into the history in one commit, and read apart it would show twice or not at all.
        const Database::ReadTransaction oneMoment(database);
        content.historyKept = Schema::historyExists(database.catalog());
        content.devices = devicesOf(database, kinds, group, today);
    } catch (const AppError& error) {
        content.devices.clear();
        content.failure = error.description();
    }
    return content;
}

std::vector<std::vector<DeviceCard::OpenCase>> DeviceCard::readOpenCases(Database& database,
                                                                         const std::vector<DeviceKind>& kinds,
                                                                         int group, const QDate& today,
                                                                         int busyTimeout, QString* failure)
{
    std::vector<std::vector<OpenCase>> cases;
    try {
        const BusyTimeout shorter(database, busyTimeout);
        const Database::ReadTransaction oneMoment(database);
        Reader reader(database);
        for (DeviceKind kind : kinds)
            cases.push_back(reader.openCases(kind, group, today));
    } catch (const AppError& error) {
        cases.clear();
        if (failure)
            *failure = error.description();
    }
    return cases;
}

QString DeviceCard::statusText(qint16 status)
{
    switch (status) {
    case UnderMaintenance:
        return u"維修中"_s;
    case Faulty:
        return u"故障"_s;
    // Any code other than the two above also reads as normal.
    default:
        return u"正常"_s;
    }
}

QString DeviceCard::firstLine(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Stopping at either character keeps the \r of a \r\n out of the result; a text that
        // starts with a line break gives an empty line.
        if (text.at(i) == u'\r' || text.at(i) == u'\n')
            return text.left(i);
    }
    return text;
}
