// The open maintenance cases of the three device kinds: which device a typed number names, the
// save of an append or a modification, its close-out by a fix date, the delete, and the status each
// leaves in the registry. Widget-free: it answers, the maintenance window shows.
#pragma once

#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Schema.h"

#include <QString>
#include <QVariant>
#include <array>
#include <optional>

class Database;
class Recordset;

class MaintenanceCases
{
public:
    // The seven texts of a case as typed, in the order of the maintenance table's fields.
    static constexpr int fieldCount = 7;
    using Texts = std::array<QString, fieldCount>;

    enum class Edit { Append, Modify };

    // What a save came to. Stored and Closed have written the table and the registry; the
    // refusals have written nothing.
    enum class SaveResult {
        Stored,           // the record is stored, the record set stands on its last record
        Closed,           // a fix date: stored and removed in one go, the device is in order
        EmptyGroupNumber, // nothing typed as the group number
        NoKind,           // no device kind chosen: there is no table to store it in
        NoSuchDevice,     // a whole number that names no device of the kind
        ChangedElsewhere, // a modification of a record another program changed since it was shown
    };

    // A record as a window showed it: where it stands and its seven values as stored then. A
    // modification begun from it is refused when the record holds other values by the save.
    struct ShownRecord
    {
        QString table;
        qint64 rowid = 0;
        std::array<QVariant, fieldCount> values;
    };
    // The current record of records, as stored now.
    static ShownRecord shownRecord(Recordset& records);

    // A failure after the change was committed: the file and the registry hold it, only putting
    // the record set on its record afterwards failed.
    class AfterCommit : public AppError
    {
    public:
        explicit AfterCommit(const AppError& error) : AppError(error) {}
    };

    MaintenanceCases(Database& database, StatusRegistry& registry);

    // The device a number typed for a lookup names: the leading number of the text, rounded to
    // the nearest integer (a half to the even neighbour), when the kind has a device of that
    // number; nullopt for any other text, a number beyond 16 bits included.
    std::optional<qint16> lookupNumber(const QString& text, DeviceKind kind) const;

    // The status a saved case gives its device: the first of the fix, maintenance and fault
    // dates that is filled decides; notes do not count.
    static DeviceStatus statusAfterSave(const Texts& texts);

    // Saves the texts into the kind's table through records (the kind's record set; unused and
    // may be null when kind is none): an append adds a record, a modification writes over the
    // current record. A fix date closes the case, so the record is written, kept in the history
    // (CaseHistory, as 修復) and removed again in the same transaction. The registry entry follows
    // once the file holds the change.
    // The group number is read once, as the field stores it: a whole number. One beyond 16 bits
    // fails (Overflow) before the kind is looked at; any other text the field would not take
    // fails (TypeMismatch, naming the field and the text) once a kind is chosen. A failure of
    // the write rolls everything back, leaves records where it stood and is thrown as AppError;
    // the table and the registry are then exactly as they were. A failure once the change is in
    // the file is thrown as AfterCommit.
    // A modification given the record as it was shown writes nothing when another program changed
    // that record since (ChangedElsewhere): the user decides again on what is stored now.
    SaveResult save(Edit edit, std::optional<DeviceKind> kind, Recordset* records, const Texts& texts,
                    const std::optional<ShownRecord>& shown = std::nullopt);

    // Deletes the current record of records (the kind's record set), keeping it in the history
    // (CaseHistory, as 刪除) in the same transaction, and gives its own device
    // (by the group number the record carries) the status in order; the record set then stands
    // on the record that followed, or on the new last one, or on none. Returns the group number
    // whose entry was written, if the record carried one. A failure of the delete rolls back,
    // leaves records where it stood and is thrown as AppError; one after the commit as AfterCommit.
    std::optional<qint16> remove(DeviceKind kind, Recordset& records);

private:
    Database& m_database;
    StatusRegistry& m_registry;
};
