// The maintenance window: the maintenance record of one device, looked up by its kind and group number.
#pragma once

#include "cases/MaintenanceCases.h"
#include "controls/DataControl.h"
#include "controls/Form.h"
#include "controls/OptionGroup.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <array>
#include <optional>

class CommandButton;
class Database;
class Label;
class Line;
class StatusRegistry;
class OptionButton;
class PictureBox;
class TextBox;

class MaintenanceWindow : public Form
{
    Q_OBJECT
public:
    static constexpr int boxCount = 7;
    static constexpr int kindCount = 3;

    // Builds every control and opens the three record sources on the maintenance tables; throws
    // AppError when a table cannot be opened. mainWindow is the window that "end &E" gives the
    // input back to.
    MaintenanceWindow(Database& db, StatusRegistry& registry, QWidget* mainWindow, QWidget* parent = nullptr);
    ~MaintenanceWindow() override;

    // The two editing modes, independent of each other: browse mode while both are false.
    bool isAppending() const { return m_appending; }
    bool isModifying() const { return m_modifying; }

    // What a click, a key or a change of a control does; the control's object name follows.
    void appendClicked(); // "append &A", Command1
    void modifyClicked(); // "modify &M", Command2
    void deleteClicked(); // "deleter &D", Command3 (MaintenanceWindowEditing.cpp)
    void saveClicked();   // "save &S", Command4 (MaintenanceWindowEditing.cpp)
    void cancelClicked(); // "cancel &C", Command5
    void endClicked();    // "end &E", Command6
    // The kind options Option1(0..2) and the boxes Text1(0..6), by their index.
    void kindClicked(int index);
    void kindFocused(int index);
    void boxChanged(int index);

    // Each shows the current record of its kind's record source in the seven boxes; clearDisplay
    // selects no kind and empties the boxes.
    void showHostCase();
    void showMonitorCase();
    void showPrinterCase();
    void clearDisplay();
    // The record as the seven boxes hold it, in field order, for the save to write
    // (MaintenanceWindowEditing.cpp).
    MaintenanceCases::Texts boxTexts() const;

    // The field of the maintenance tables that box index shows, the same for the three kinds.
    static QString boxField(int index);

    // The controls; arrays take the index from 0. Each widget's object name is its name in the
    // layout (Command1..Command6, Option1(i), Text1(i), Label1..Label7, Image1..Image4, Data1..Data3).
    CommandButton* appendButton() const { return m_appendButton; }
    CommandButton* modifyButton() const { return m_modifyButton; }
    CommandButton* deleteButton() const { return m_deleteButton; }
    CommandButton* saveButton() const { return m_saveButton; }
    CommandButton* cancelButton() const { return m_cancelButton; }
    CommandButton* endButton() const { return m_endButton; }
    OptionGroup& kindOptions() { return m_kindOptions; }
    OptionButton* kindOption(int index) const { return m_kindOptions(index); }
    TextBox* box(int index) const { return m_boxes.at(static_cast<std::size_t>(index)); }
    // Label1 "group number", then the captions of boxes 1 to 6 in box order.
    Label* label(int number) const { return m_labels.at(static_cast<std::size_t>(number - 1)); }
    PictureBox* kindStrip() const { return m_kindStrip; }
    PictureBox* recordStrip() const { return m_recordStrip; }
    PictureBox* firstArrow() const { return m_firstArrow; }
    PictureBox* secondArrow() const { return m_secondArrow; }
    // "Line1" to "Line14"; nullptr for another name.
    Line* line(const QString& name) const { return m_lines.value(name); }
    QList<Line*> lines() const { return m_lines.values(); }
    DataControl& hostCases() { return m_hostCases; }
    DataControl& monitorCases() { return m_monitorCases; }
    DataControl& printerCases() { return m_printerCases; }

protected:
    void onLoad() override;
    void onActivate() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void recover() override;

private:
    void createLines();
    void createPictures();
    void createLabels();
    void createKindRow();
    void createBoxes();
    void createButtons();
    void arrangeTabOrder();
    void openRecordSources();

    DataControl& dataOf(int kind);
    // The device kind of an option's index; none for -1.
    static std::optional<DeviceKind> kindAt(int index);
    void displayRecord(DataControl& source);
    // The window's own writes to its controls, which raise their handlers at once: a failure of
    // such a handler is this code's failure.
    void writeBox(int index, const QString& text);
    void selectKind(int index, bool value);
    void focusKind(int index);
    // The warning for a group number that names no device of the selected kind.
    void showRangeMessage();

    Database& m_database;
    StatusRegistry& m_registry;
    MaintenanceCases m_cases;
    // True while the window itself writes the group number (a display, clearDisplay): the lookup
    // then warns about no number, since nobody typed one.
    bool m_windowWritesGroupNumber = false;
    // Told once that a search found an index naming the wrong record.
    bool m_toldIndexDamaged = false;
    QPointer<QWidget> m_mainWindow;
    bool m_appending = false;
    bool m_modifying = false;
    // The record the boxes show, as stored when it was shown: a modification begins from it.
    std::optional<MaintenanceCases::ShownRecord> m_shown;

    CommandButton* m_appendButton = nullptr;
    CommandButton* m_modifyButton = nullptr;
    CommandButton* m_deleteButton = nullptr;
    CommandButton* m_saveButton = nullptr;
    CommandButton* m_cancelButton = nullptr;
    CommandButton* m_endButton = nullptr;
    OptionGroup m_kindOptions;
    std::array<TextBox*, boxCount> m_boxes{};
    std::array<Label*, boxCount> m_labels{};
    PictureBox* m_kindStrip = nullptr;
    PictureBox* m_recordStrip = nullptr;
    PictureBox* m_firstArrow = nullptr;
    PictureBox* m_secondArrow = nullptr;
    QMap<QString, Line*> m_lines;

    DataControl m_hostCases{QStringLiteral("Data1")};
    DataControl m_monitorCases{QStringLiteral("Data2")};
    DataControl m_printerCases{QStringLiteral("Data3")};
};
