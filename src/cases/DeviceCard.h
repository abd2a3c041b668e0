// What the card of one place on the map holds: a workstation group (its host and its monitor) or a
// printer, with their asset rows, open cases, closed cases and counts. Read in one read transaction
// of the program's database that writes nothing and opens no record set, so reading a card leaves
// the database and every record set as they were. Widget-free and message-free: it answers, the
// window shows.
#pragma once

#include "cases/CaseHistory.h"
#include "storage/Schema.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class Database;

class DeviceCard
{
public:
    // The newest closed cases of a device that a card lists; the count line still counts them all.
    static constexpr int historyShown = 100;

    struct AssetRow
    {
        QVariantList values;            // the eight fields, as the asset list gives them
        std::optional<double> ageYears; // from the purchase date to today; none after today
        std::optional<int> serviceLifeYears;
        bool pastServiceLife = false;
    };

    struct OpenCase
    {
        QVariantList fields;            // the seven maintenance fields, as the record sets give them
        qint16 status = 0;              // what this record alone makes of its device on the map
        std::optional<qint64> daysOpen; // from the fault date to today; none after today
    };

    struct ClosedCase
    {
        QVariantList fields;
        CaseHistory::Ending ending = CaseHistory::Ending::Unknown;
        QString otherEnding;             // an ending another tool wrote, as stored
        QString closedAt;                // YYYY-MM-DD hh:mm:ss
        std::optional<qint64> daysToFix; // from the fault date to the fix date; none before the fault

        // 修復, 刪除, or what another tool stored, as it stands.
        QString shownEnding() const { return CaseHistory::shownEnding(ending, otherEnding); }
    };

    struct Device
    {
        DeviceKind kind = DeviceKind::Host;
        std::vector<AssetRow> assets;    // in table order
        std::vector<OpenCase> openCases; // in table order
        std::vector<ClosedCase> history; // newest first, at most historyShown
        qint64 closedCount = 0;          // every closed case, also those not listed
        // Cases open now or closed within the last twelve months (not after today), and all of them.
        qint64 casesLastYear = 0;
        qint64 casesAll = 0;
    };

    struct Content
    {
        int group = 0;
        std::vector<DeviceKind> kinds; // as asked, also when the file could not be read
        std::vector<Device> devices;   // host and monitor, or the printer
        bool historyKept = true;       // false when the file has no history table (a read-only file)
        QString failure;               // why the file could not be read; then there are no devices
    };

    // The devices of a place: a seat's host and monitor, or the printer.
    static std::vector<DeviceKind> kindsOfSeat() { return {DeviceKind::Host, DeviceKind::Monitor}; }
    static std::vector<DeviceKind> kindsOfPrinter() { return {DeviceKind::Printer}; }

    // Reads the card of group for the kinds from database, in one read transaction (Database::
    // ReadTransaction). A database another program holds is waited for as long as database's busy
    // timeout, then the failure says it is busy. Never throws.
    static Content read(Database& database, const std::vector<DeviceKind>& kinds, int group,
                        const QDate& today);

    // Only the open cases of group for the kinds (for a tooltip), as read() reads them, waiting
    // busyTimeout milliseconds at the most. Empty on any failure, with the failure in *failure
    // when given.
    static std::vector<std::vector<OpenCase>> readOpenCases(Database& database,
                                                            const std::vector<DeviceKind>& kinds, int group,
                                                            const QDate& today, int busyTimeout,
                                                            QString* failure = nullptr);

    // "正常", "故障", "維修中" for the status codes 0, 1, 2.
    static QString statusText(qint16 status);
    // The first line of a note, without the line end.
    static QString firstLine(const QString& text);
};
