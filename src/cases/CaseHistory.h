// The closed cases of the three device kinds, kept in the table 維修歷史: a closing save or a
// delete writes its record there in the transaction that removes it; a deleted case can be put
// back. Widget-free and message-free: it answers, the caller shows.
#pragma once

#include "storage/AppError.h"
#include "storage/Schema.h"

#include <QDate>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>
#include <vector>

class Database;

class CaseHistory
{
public:
    // How a case closed: repaired (修復), deleted (刪除), or as another tool wrote it, neither.
    enum class Ending { Repaired, Deleted, Unknown };
    // The endings the program writes.
    static constexpr std::array<Ending, 2> writtenEndings{Ending::Repaired, Ending::Deleted};

    static QString kindText(DeviceKind kind); // 電腦主機, 螢幕, 印表機
    static QString endingText(Ending ending); // 修復, 刪除; empty for Unknown
    // A stored kind or ending read back; none, or Unknown, for a text the program never writes
    // (another tool's).
    static std::optional<DeviceKind> kindOf(const QString& text);
    static Ending endingOf(const QString& text);
    // What the program shows of a stored kind or ending: its name, or for one another tool wrote
    // (none, Unknown) the text that tool stored, as it stands.
    static QString shownKind(std::optional<DeviceKind> kind, const QString& otherKind);
    static QString shownEnding(Ending ending, const QString& otherEnding);

    // Inside the transaction of db that is about to remove the record: copies the record of
    // table (a maintenance table) at rowid into the history, exactly as it is stored, with how
    // (Repaired or Deleted) and when it ended. Makes the table first if another program dropped
    // it. Throws AppError.
    static void keep(Database& db, DeviceKind kind, qint64 rowid, Ending ending);

    struct Row
    {
        qint64 id = 0;                  // the history row's rowid
        std::optional<DeviceKind> kind; // none for a kind another tool wrote
        QString otherKind;              // that kind as stored; empty for the program's own
        QVariantList fields;            // the seven maintenance fields as stored
        Ending ending = Ending::Unknown;
        QString otherEnding; // an ending another tool wrote, as stored; empty for the program's own
        QString closedAt;

        QString shownKind() const { return CaseHistory::shownKind(kind, otherKind); }
        QString shownEnding() const { return CaseHistory::shownEnding(ending, otherEnding); }
    };

    struct Filter
    {
        std::optional<DeviceKind> kind;
        std::optional<int> group;
        std::optional<QDate> since; // closed on or after this day
        std::optional<QDate> until; // closed on or before this day
    };

    // The rows that match, in the order they were written. A database without the table has none.
    // Throws AppError (in Database::described's words) when the table cannot be read.
    static std::vector<Row> list(Database& db, const Filter& filter);

    // The newest closed cases of one device, newest first, at most limit of them; read through the
    // table's index, so a long history costs no more than a short one. None without the table.
    static std::vector<Row> newestOf(Database& db, DeviceKind kind, int group, int limit);

    struct Counts
    {
        qint64 all = 0;
        qint64 closedWithin = 0; // closed on or after the first day given and not after the last
    };
    // How many closed cases one device has, in all and within some days; from the index alone.
    static Counts countsOf(Database& db, DeviceKind kind, int group, const QDate& since, const QDate& until);

    enum class RestoreRefusal {
        None,
        UnknownId,
        Repaired,
        GroupOpen,
        NoTable,
        UnknownKind,   // a kind the program never writes: no table to put it back in
        UnknownEnding, // an ending the program never writes
        NoSuchDevice,  // a group number (or none) that names no device of its kind
    };
    struct RestoreResult
    {
        RestoreRefusal refusal = RestoreRefusal::None;
        Row row;                  // the history row (when found)
        qint64 restoredRowid = 0; // the record's rowid in its maintenance table
    };
    // Puts a deleted case back at the end of its maintenance table and removes its history row,
    // in one transaction of db. Refuses a repaired case, an unknown id, a row of a kind or an
    // ending the program never writes, a group number the windows cannot show (none, or no device
    // of the kind), and (unless force) a group number that has an open case of its kind; a
    // refusal writes nothing. Throws AppError when the write fails (then nothing is written
    // either).
    static RestoreResult restore(Database& db, qint64 id, bool force);
};
