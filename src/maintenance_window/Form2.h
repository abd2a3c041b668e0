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
class Module1;
class OptionButton;
class PictureBox;
class TextBox;

class Form2 : public Form
{
    Q_OBJECT
public:
    static constexpr int boxCount = 7;
    static constexpr int kindCount = 3;

    // Builds every control and opens the three record sources on the maintenance tables; throws
    // AppError when a table cannot be opened. mainWindow is the window that "end &E" gives the
    // input back to.
    Form2(Database& db, Module1& registry, QWidget* mainWindow, QWidget* parent = nullptr);
    ~Form2() override;

    // The two editing modes, independent of each other: browse mode while both are false.
    bool AppendMode = false;
    bool ModifyMode = false;

    // Handlers, named after their controls; Index is the control's index in its array.
    void Command1_Click(); // "append &A"
    void Command2_Click(); // "modify &M"
    void Command3_Click(); // "deleter &D" (Form2Editing.cpp)
    void Command4_Click(); // "save &S" (Form2Editing.cpp)
    void Command5_Click(); // "cancel &C"
    void Command6_Click(); // "end &E"
    void Option1_Click(int Index);
    void Option1_GotFocus(int Index);
    void Text1_Change(int Index);

    // The window's procedures: each Display_DataN shows the current record of DataN in the seven
    // boxes; Clear_Display selects no kind and empties the boxes.
    void Display_Data1();
    void Display_Data2();
    void Display_Data3();
    void Clear_Display();
    // The record as the seven boxes hold it, in field order, for the save to write (Form2Editing.cpp).
    MaintenanceCases::Texts Write_Record() const;

    // The field of the maintenance tables that box Index shows, the same for the three kinds.
    static QString boxField(int Index);

    // The controls, by the names of the layout; control arrays take the index from 0.
    CommandButton* Command1() const { return m_Command1; }
    CommandButton* Command2() const { return m_Command2; }
    CommandButton* Command3() const { return m_Command3; }
    CommandButton* Command4() const { return m_Command4; }
    CommandButton* Command5() const { return m_Command5; }
    CommandButton* Command6() const { return m_Command6; }
    OptionGroup& Option1() { return m_Option1; }
    OptionButton* Option1(int index) const { return m_Option1(index); }
    TextBox* Text1(int index) const { return m_Text1.at(static_cast<std::size_t>(index)); }
    // Label1 "group number", then the captions of boxes 1 to 6 in box order.
    Label* label(int number) const { return m_labels.at(static_cast<std::size_t>(number - 1)); }
    PictureBox* Image1() const { return m_Image1; }
    PictureBox* Image2() const { return m_Image2; }
    PictureBox* Image3() const { return m_Image3; }
    PictureBox* Image4() const { return m_Image4; }
    // "Line1" to "Line14"; nullptr for another name.
    Line* line(const QString& name) const { return m_lines.value(name); }
    QList<Line*> lines() const { return m_lines.values(); }
    DataControl& Data1() { return m_Data1; }
    DataControl& Data2() { return m_Data2; }
    DataControl& Data3() { return m_Data3; }

protected:
    void Form_Load() override;
    void Form_Activate() override;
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
    Module1& m_registry;
    MaintenanceCases m_cases;
    // True while the window itself writes the group number (a display, Clear_Display): the lookup
    // then warns about no number, since nobody typed one.
    bool m_windowWritesGroupNumber = false;
    // Told once that a search found an index naming the wrong record.
    bool m_toldIndexDamaged = false;
    QPointer<QWidget> m_mainWindow;

    CommandButton* m_Command1 = nullptr;
    CommandButton* m_Command2 = nullptr;
    CommandButton* m_Command3 = nullptr;
    CommandButton* m_Command4 = nullptr;
    CommandButton* m_Command5 = nullptr;
    CommandButton* m_Command6 = nullptr;
    OptionGroup m_Option1;
    std::array<TextBox*, boxCount> m_Text1{};
    std::array<Label*, boxCount> m_labels{};
    PictureBox* m_Image1 = nullptr;
    PictureBox* m_Image2 = nullptr;
    PictureBox* m_Image3 = nullptr;
    PictureBox* m_Image4 = nullptr;
    QMap<QString, Line*> m_lines;

    DataControl m_Data1{QStringLiteral("Data1")};
    DataControl m_Data2{QStringLiteral("Data2")};
    DataControl m_Data3{QStringLiteral("Data3")};
};
