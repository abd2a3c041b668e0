// The handlers of the maintenance window that write the maintenance tables: "save &S" and "deleter &D".
#include "Form2.h"

#include "AppError.h"
#include "Database.h"
#include "MessageService.h"
#include "Module1.h"
#include "NumberReading.h"
#include "Recordset.h"
#include "Schema.h"
#include "TextBox.h"
#include "ValueConversion.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString emptyGroupPrompt = u"組別編號不可為空白"_s;
const QString chooseKindPrompt = u"請先選擇設備種類（電腦主機、螢幕或印表機）。"_s;
const QString deletePrompt = u"確定刪除這筆記錄嗎?"_s;
const QString deleteTitle = u"刪除確定"_s;

// Box indexes of the three dates, which decide the device's status after a save.
constexpr int faultDateBox = 1;
constexpr int maintenanceDateBox = 3;
constexpr int repairDateBox = 5;

// The warnings of the save carry an empty title bar, not the program's title.
void warn(const QString& prompt, QWidget* parent)
{
    MessageService::show(prompt, QString(), MessageService::Icon::Warning, MessageService::Buttons::Ok,
                         MessageService::Answer::Ok, parent);
}

void reportFailure(const AppError& error, QWidget* parent)
{
    MessageService::show(error.description(), std::nullopt, MessageService::Icon::None,
                         MessageService::Buttons::Ok, MessageService::Answer::Ok, parent);
}

// After the current record was deleted: on the record that followed it, or on the new last one
// when it was the last, or on none when none is left, so that the activation after it shows a
// record that exists.
void standAfterRemoval(Recordset& records)
{
    records.MoveNext();
    if (records.RecordCount() > 0 && records.Eof())
        records.MoveLast();
}

// The status a save gives the device, from the first date box filled: fix, maintenance, fault.
qint16 statusAfterSave(bool repaired, bool maintained, bool faulty)
{
    if (repaired)
        return InOrder;
    if (maintained)
        return UnderMaintenance;
    if (faulty)
        return Faulty;
    return InOrder;
}

} // namespace

void Form2::Command4_Click()
{
    if (!AppendMode && !ModifyMode)
        return;
    const bool append = AppendMode;

    const QString groupText = m_Text1[0]->Text();
    if (groupText.isEmpty()) {
        warn(emptyGroupPrompt, this);
        return;
    }
    qint16 n = 0;
    try {
        n = NumberReading::readInt16(groupText);
    } catch (const AppError& error) {
        reportFailure(error, this);
        return;
    }

    // Without a kind there is no table to store the record in; what was typed stays for the user
    // to choose one and save again.
    const int kind = m_Option1.selectedIndex();
    if (kind < 0) {
        warn(chooseKindPrompt, this);
        return;
    }
    StatusArray& status = m_registry.statusOf(static_cast<DeviceKind>(kind));
    // A number that names no device of the kind would be stored, and then, closed by a fix date,
    // kept forever, since the status could not be written. A text that is no whole number at all
    // is left to the write, whose message names the field and the text.
    if (ValueConversion::readWholeNumber(groupText) && !status.hasEntry(n)) {
        showRangeMessage();
        return;
    }

    // Everything the save decides by is read now: the activation at the end rewrites the boxes.
    const bool repaired = !m_Text1[repairDateBox]->Text().isEmpty();
    const qint16 newStatus = statusAfterSave(repaired, !m_Text1[maintenanceDateBox]->Text().isEmpty(),
                                             !m_Text1[faultDateBox]->Text().isEmpty());

    Recordset& records = dataOf(kind).recordset();
    try {
        m_database.BeginTrans();
        if (append)
            records.AddNew();
        else
            records.Edit();
        Write_Record();
        records.Update();
        m_database.CommitTrans();

        // A modified record that is closed must be removed where it stands: the last record need
        // not be the one just modified, and the record set has no way back to it.
        if (append || !repaired)
            records.MoveLast();
        status(n) = newStatus;
        if (repaired) {
            // The fix date closes the case: the record goes again.
            m_database.BeginTrans();
            records.Delete();
            m_database.CommitTrans();
            if (append) {
                records.MoveNext();
                if (records.RecordCount() > 0)
                    records.MovePrevious();
            } else {
                standAfterRemoval(records);
            }
            Form_Activate();
        }
        AppendMode = false;
        ModifyMode = false;
    } catch (const AppError& error) {
        // The modes stay: the user can mend what was typed and save again.
        m_database.Rollback();
        reportFailure(error, this);
    }
}

void Form2::Write_Record()
{
    const int kind = m_Option1.selectedIndex();
    if (kind < 0)
        return;
    Recordset& records = dataOf(kind).recordset();
    // Every field, so that a box the user emptied clears its field; an empty box is Null, never
    // the zero-length text.
    for (int i = 0; i < boxCount; ++i) {
        const QString text = m_Text1[i]->Text();
        records.Fields(boxField(i)).setValue(text.isEmpty() ? QVariant() : QVariant(text));
    }
}

void Form2::Command3_Click()
{
    if (MessageService::show(deletePrompt, deleteTitle, MessageService::Icon::Question,
                             MessageService::Buttons::OkCancel, MessageService::Answer::Ok,
                             this) != MessageService::Answer::Ok)
        return;

    try {
        // While appending, the boxes hold a record that was never stored: deleting it is giving it
        // up. The stored record the record set stands on is not the one the user sees.
        if (AppendMode) {
            Command5_Click();
            return;
        }
        const int kind = m_Option1.selectedIndex();
        if (kind < 0)
            return;
        Recordset& records = dataOf(kind).recordset();

        // The device whose case closes is the record's own, whatever box 0 holds by now (a lookup
        // without a match leaves the number typed next to another record).
        m_database.BeginTrans();
        const std::optional<qint16> group =
            NumberReading::fieldToInt16(records.Fields(Schema::GroupNumber).Value());
        records.Delete();
        m_database.CommitTrans();
        standAfterRemoval(records);

        Form_Activate();
        StatusArray& status = m_registry.statusOf(static_cast<DeviceKind>(kind));
        if (group && status.hasEntry(*group))
            status(*group) = InOrder;
    } catch (const AppError& error) {
        m_database.Rollback();
        reportFailure(error, this);
    }
}
