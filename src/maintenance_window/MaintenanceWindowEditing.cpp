// The handlers of the maintenance window that write the maintenance tables: "save &S" and "deleter &D".
#include "maintenance_window/MaintenanceWindow.h"

#include "controls/MessageService.h"
#include "controls/TextBox.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString emptyGroupPrompt = u"組別編號不可為空白"_s;
const QString chooseKindPrompt = u"請先選擇設備種類（電腦主機、螢幕或印表機）。"_s;
const QString deletePrompt = u"確定刪除這筆記錄嗎?"_s;
const QString deleteTitle = u"刪除確定"_s;

// What the user typed, field by field, for the message of a modification another program got to
// first: nothing typed is lost without a word.
QString changedElsewherePrompt(const MaintenanceCases::Texts& typed)
{
    QString prompt = u"這筆記錄在您修改的時候已經被其他程式（或另一部電腦）改過了，這次的修改沒有儲存。"
                     u"視窗現在顯示記錄目前的內容。"_s;
    QStringList lines;
    const QStringList& fields = Schema::maintenanceFields();
    for (int i = 0; i < MaintenanceCases::fieldCount; ++i) {
        const QString& text = typed[static_cast<std::size_t>(i)];
        if (!text.isEmpty())
            lines.append(u"%1：%2"_s.arg(fields.at(i), text));
    }
    if (!lines.isEmpty())
        prompt += u"\n\n您輸入的是：\n"_s + lines.join(u'\n');
    return prompt + u"\n\n要改的話，請再按 modify 重新輸入。"_s;
}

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

// A failure that says the window's view of the file is out of date: another program removed the
// record shown, or a table or a column the window reads. Saving again cannot help; the window
// reads the file again instead.
bool viewIsOutOfDate(const AppError& error)
{
    switch (error.number()) {
    case ErrorNumber::RecordDeleted:
    case ErrorNumber::TableMissing:
    case ErrorNumber::FieldMissing:
        return true;
    default:
        return false;
    }
}

} // namespace

MaintenanceCases::Texts MaintenanceWindow::boxTexts() const
{
    MaintenanceCases::Texts texts;
    for (int i = 0; i < boxCount; ++i)
        texts[static_cast<std::size_t>(i)] = m_boxes[static_cast<std::size_t>(i)]->text();
    return texts;
}

void MaintenanceWindow::saveClicked()
{
    if (!m_appending && !m_modifying)
        return;
    const auto edit = m_appending ? MaintenanceCases::Edit::Append : MaintenanceCases::Edit::Modify;
    const int kind = m_kindOptions.selectedIndex();
    bool undone = false;
    try {
        MaintenanceCases::SaveResult result{};
        const MaintenanceCases::Texts typed = boxTexts();
        try {
            result = m_cases.save(edit, kindAt(kind), kind >= 0 ? &dataOf(kind).recordset() : nullptr, typed,
                                  m_modifying ? m_shown : std::nullopt);
        } catch (const MaintenanceCases::AfterCommit&) {
            throw;
        } catch (const AppError&) {
            undone = true;
            throw;
        }
        switch (result) {
        case MaintenanceCases::SaveResult::EmptyGroupNumber:
            warn(emptyGroupPrompt, this);
            return;
        case MaintenanceCases::SaveResult::NoKind:
            warn(chooseKindPrompt, this);
            return;
        case MaintenanceCases::SaveResult::NoSuchDevice:
            showRangeMessage();
            return;
        case MaintenanceCases::SaveResult::ChangedElsewhere:
            // What is stored now, then what was typed in words: the user decides again.
            m_modifying = false;
            displayRecord(dataOf(kind));
            warn(changedElsewherePrompt(typed), this);
            return;
        case MaintenanceCases::SaveResult::Closed:
            // The case is gone from the table: show what is left.
            onActivate();
            break;
        case MaintenanceCases::SaveResult::Stored:
            break;
        }
        m_appending = false;
        m_modifying = false;
    } catch (const AppError& error) {
        // A save that failed and was undone whole keeps the window as it was, so that the user
        // can mend what was typed and save again. After anything else (the change was written,
        // or the file changed under the window) the window shows the file as it is. The case
        // service has rolled its transaction back already, whatever failed.
        reportFailure(error, this);
        if (!undone || viewIsOutOfDate(error))
            recoverOrEnd();
    }
}

void MaintenanceWindow::deleteClicked()
{
    if (MessageService::show(deletePrompt, deleteTitle, MessageService::Icon::Question,
                             MessageService::Buttons::OkCancel, MessageService::Answer::Ok,
                             this) != MessageService::Answer::Ok)
        return;

    bool undone = false;
    try {
        // While appending, the boxes hold a record that was never stored: deleting it is giving it
        // up. The stored record the record set stands on is not the one the user sees.
        if (m_appending) {
            cancelClicked();
            return;
        }
        const int kind = m_kindOptions.selectedIndex();
        if (kind < 0)
            return;
        try {
            m_cases.remove(*kindAt(kind), dataOf(kind).recordset());
        } catch (const MaintenanceCases::AfterCommit&) {
            throw;
        } catch (const AppError&) {
            undone = true;
            throw;
        }
        onActivate();
    } catch (const AppError& error) {
        // As for the save: only a delete undone whole leaves the window as it was.
        reportFailure(error, this);
        if (!undone || viewIsOutOfDate(error))
            recoverOrEnd();
    }
}
