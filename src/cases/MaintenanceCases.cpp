#include "cases/MaintenanceCases.h"

#include "cases/CaseHistory.h"
#include "cases/NumberReading.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/ValueConversion.h"

#include <limits>

namespace {

// Field positions of the three dates, which decide the device's status after a save.
constexpr int groupField = 0;
constexpr int faultDateField = 1;
constexpr int maintenanceDateField = 3;
constexpr int repairDateField = 5;

bool filled(const MaintenanceCases::Texts& texts, int field)
{
    return !texts[static_cast<std::size_t>(field)].isEmpty();
}

// After the current record was deleted: on the record that followed it, or on the new last one
// when it was the last, or on none when none is left, so that whatever shows the record set next
// finds a record that exists.
void standAfterRemoval(Recordset& records)
{
    records.MoveNext();
    if (records.RecordCount() > 0 && records.Eof())
        records.MoveLast();
}

// The transaction of one change and where the record set stood before it. A change that does not
// commit, whatever ends it, is rolled back and the record set put back where it stood, so that a
// failed change leaves the table, the record set and the registry as they were.
class Change
{
public:
    Change(Database& database, Recordset& records)
        : m_records(records), m_position(records.position()), m_transaction(database)
    {
    }
    ~Change()
    {
        if (m_committed)
            return;
        // The rollback puts a record set that deleted a record back on it; then the place it had.
        m_transaction.rollBack();
        m_records.restore(m_position);
    }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;

    void commit()
    {
        m_transaction.commit();
        m_committed = true;
    }

private:
    Recordset& m_records;
    Recordset::Position m_position;
    Database::WriteTransaction m_transaction;
    bool m_committed = false;
};

} // namespace

MaintenanceCases::MaintenanceCases(Database& database, StatusRegistry& registry)
    : m_database(database), m_registry(registry)
{
}

std::optional<qint16> MaintenanceCases::lookupNumber(const QString& text, DeviceKind kind) const
{
    const std::optional<qint16> n = NumberReading::roundToInt16(NumberReading::leadingNumber(text));
    if (!n || !m_registry.statusOf(kind).hasEntry(*n))
        return std::nullopt;
    return n;
}

DeviceStatus MaintenanceCases::statusAfterSave(const Texts& texts)
{
    if (filled(texts, repairDateField))
        return InOrder;
    if (filled(texts, maintenanceDateField))
        return UnderMaintenance;
    if (filled(texts, faultDateField))
        return Faulty;
    return InOrder;
}

MaintenanceCases::ShownRecord MaintenanceCases::shownRecord(Recordset& records)
{
    ShownRecord shown;
    shown.table = records.table();
    shown.rowid = records.position().rowid;
    const QStringList& fields = Schema::maintenanceFields();
    for (int i = 0; i < fieldCount; ++i)
        shown.values[static_cast<std::size_t>(i)] = records.Fields(fields.at(i)).Value();
    return shown;
}

MaintenanceCases::SaveResult MaintenanceCases::save(Edit edit, std::optional<DeviceKind> kind,
                                                    Recordset* records, const Texts& texts,
                                                    const std::optional<ShownRecord>& shown)
{
    const QString& groupText = texts[groupField];
    if (groupText.isEmpty())
        return SaveResult::EmptyGroupNumber;
    // The number as the field stores it, read here once: the record gets this number, and the
    // registry entry is the same number's.
    const ValueConversion::WholeNumber whole = ValueConversion::readWholeNumber(groupText);
    if ((whole.ok() && (whole.value < std::numeric_limits<qint16>::min() ||
                        whole.value > std::numeric_limits<qint16>::max())) ||
        whole.fault == ValueConversion::WholeNumber::Fault::OutOfRange)
        throw NumberReading::overflowOf(groupText);
    // Without a kind there is no table to store the record in; what was typed stays for the user
    // to choose one and save again.
    if (!kind || !records)
        return SaveResult::NoKind;
    if (!whole.ok())
        throw ValueConversion::refusedText(Schema::GroupNumber, groupText, Schema::FieldType::Integer);
    const auto n = static_cast<qint16>(whole.value);
    // A number that names no device would be stored, and the device it stands for could never
    // be shown or put in order.
    StatusArray& status = m_registry.statusOf(*kind);
    if (!status.hasEntry(n))
        return SaveResult::NoSuchDevice;

    const bool closing = filled(texts, repairDateField);
    const DeviceStatus newStatus = statusAfterSave(texts);
    const QStringList& fields = Schema::maintenanceFields();
    {
        Change change(m_database, *records);
        // With the write lock held nobody can change the record before this change commits: a
        // commit of another program since the last look makes the record set read it again here,
        // and a record that no longer holds what was shown is not written over unseen.
        // The check is of the record shown: boxes kept from another kind's record are written
        // over this kind's current record as they always were.
        if (edit == Edit::Modify && shown && records->table() == shown->table &&
            records->position().rowid == shown->rowid) {
            m_database.externalChangesSeen();
            if (shownRecord(*records).values != shown->values)
                return SaveResult::ChangedElsewhere;
        }
        if (edit == Edit::Append)
            records->AddNew();
        else
            records->Edit();
        // Every field, so that a box the user emptied clears its field; an empty text is Null,
        // never the zero-length text.
        records->Fields(Schema::GroupNumber).setValue(qlonglong(n));
        for (int i = groupField + 1; i < fieldCount; ++i) {
            const QString& text = texts[static_cast<std::size_t>(i)];
            records->Fields(fields.at(i)).setValue(text.isEmpty() ? QVariant() : QVariant(text));
        }
        records->Update();
        if (closing) {
            // The fix date closes the case: the record goes again in the same transaction, so
            // the file never holds a closed case, and a failure leaves it holding none of it.
            // After an append the new record is the last; a modified one is still current.
            // The case is kept in the history in the same go: both or neither.
            if (edit == Edit::Append)
                records->MoveLast();
            CaseHistory::keep(m_database, *kind, records->position().rowid, CaseHistory::Ending::Repaired);
            records->Delete();
        }
        change.commit();
    }
    status(n) = newStatus;

    try {
        if (!closing) {
            records->MoveLast();
            return SaveResult::Stored;
        }
        if (edit == Edit::Append) {
            records->MoveNext();
            if (records->RecordCount() > 0)
                records->MovePrevious();
        } else {
            standAfterRemoval(*records);
        }
    } catch (const AppError& error) {
        throw AfterCommit(error);
    }
    return SaveResult::Closed;
}

std::optional<qint16> MaintenanceCases::remove(DeviceKind kind, Recordset& records)
{
    std::optional<qint16> group;
    {
        Change change(m_database, records);
        // The device whose case closes is the record's own, whatever the window shows by now.
        group = NumberReading::fieldToInt16(records.Fields(Schema::GroupNumber).Value());
        // Kept in the history in the same transaction, so that a delete made by mistake can be
        // undone and a failure leaves neither.
        CaseHistory::keep(m_database, kind, records.position().rowid, CaseHistory::Ending::Deleted);
        records.Delete();
        change.commit();
    }
    StatusArray& status = m_registry.statusOf(kind);
    if (group && status.hasEntry(*group))
        status(*group) = InOrder;
    try {
        standAfterRemoval(records);
    } catch (const AppError& error) {
        throw AfterCommit(error);
    }
    return group;
}
