// The main window: the classroom map with its status pictures, the asset grid and three buttons.
#pragma once

#include "cases/ClassroomSize.h"
#include "controls/DataControl.h"
#include "controls/Form.h"
#include "main_window/DeviceCardWindow.h"
#include "room/RoomDrawing.h"
#include "storage/Schema.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class CommandButton;
class Database;
class FlexGrid;
class Form2;
class Label;
class Line;
class Module1;
class PictureBox;

class Form1 : public Form
{
    Q_OBJECT
public:
    static constexpr int seatCount = ClassroomSize::seatCount;
    static constexpr int printerCount = ClassroomSize::printerCount;
    static constexpr int deviceBoxCount = static_cast<int>(std::size(RoomDrawing::deviceBoxPlaces));
    static constexpr int stubCount = RoomDrawing::stubCount;

    // Builds every control and opens the six record sources; throws AppError when a table cannot
    // be opened.
    Form1(Database& database, Module1& registry, QWidget* parent = nullptr);
    ~Form1() override;

    // Handlers, named after their controls.
    void Command1_Click();    // "asset detail &S" (Form1AssetGrid.cpp)
    void Command2_Click();    // "instrument maintain &M"
    void Command3_Click();    // "END &E"
    void MSFlexGrid1_Click(); // (Form1AssetGrid.cpp)
    // A double-click on a seat's picture or number, or on a printer's, opens its card
    // (Form1DeviceCard.cpp).
    void Image1_DblClick(int index);
    void Label1_DblClick(int index);
    void Image2_DblClick(int index);
    void Label2_DblClick(int index);

    // The card open now, or nullptr.
    DeviceCardWindow* deviceCard() const { return m_card; }
    // What hovering over a seat or a printer shows: its status and its open cases.
    QString seatToolTip(int group);
    QString printerToolTip(int printer);

    // The controls, by the names of the layout; control arrays take the index from 0.
    PictureBox* Image1(int index) const { return m_Image1.at(static_cast<std::size_t>(index)); }
    Label* Label1(int index) const { return m_Label1.at(static_cast<std::size_t>(index)); }
    PictureBox* Image2(int index) const { return m_Image2.at(static_cast<std::size_t>(index)); }
    Label* Label2(int index) const { return m_Label2.at(static_cast<std::size_t>(index)); }
    PictureBox* Image3(int index) const { return m_Image3.at(static_cast<std::size_t>(index)); }
    PictureBox* Image4() const { return m_Image4; }
    Label* Label3() const { return m_Label3; }
    CommandButton* Command1() const { return m_Command1; }
    CommandButton* Command2() const { return m_Command2; }
    CommandButton* Command3() const { return m_Command3; }
    FlexGrid* MSFlexGrid1() const { return m_MSFlexGrid1; }
    DataControl& Data1() { return m_Data1; }
    DataControl& Data2() { return m_Data2; }
    DataControl& Data3() { return m_Data3; }
    DataControl& Data4() { return m_Data4; }
    DataControl& Data5() { return m_Data5; }
    DataControl& Data6() { return m_Data6; }
    // The maintenance window, made at the first "instrument maintain &M" of a run; nullptr before.
    Form2* maintenanceWindow() const { return m_Form2.get(); }
    // Line11(0..49) and the named lines ("Line10(1)", "Line22", ...); nullptr for another name.
    Line* line(const QString& name) const { return m_lines.value(name); }
    QList<Line*> lines() const { return m_lines.values(); }

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void recover() override;

private:
    void createLines();
    void createSeats();
    void createPrinters();
    void createDeviceBoxes();
    void createPanel();
    void createGrid();
    void openRecordSources();
    void paintMap();
    bool mapIsShown() const;
    void showDeviceCard(const std::vector<DeviceKind>& kinds, int group);
    QString toolTipOf(const std::vector<DeviceKind>& kinds, int group);

    Database& m_database;
    Module1& m_registry;

    std::array<PictureBox*, seatCount> m_Image1{};
    std::array<Label*, seatCount> m_Label1{};
    std::array<PictureBox*, printerCount> m_Image2{};
    std::array<Label*, printerCount> m_Label2{};
    std::array<PictureBox*, deviceBoxCount> m_Image3{};
    PictureBox* m_Image4 = nullptr;
    Label* m_Label3 = nullptr;
    CommandButton* m_Command1 = nullptr;
    CommandButton* m_Command2 = nullptr;
    CommandButton* m_Command3 = nullptr;
    FlexGrid* m_MSFlexGrid1 = nullptr;
    QMap<QString, Line*> m_lines;

    DataControl m_Data1{QStringLiteral("Data1")};
    DataControl m_Data2{QStringLiteral("Data2")};
    DataControl m_Data3{QStringLiteral("Data3")};
    DataControl m_Data4{QStringLiteral("Data4")};
    DataControl m_Data5{QStringLiteral("Data5")};
    DataControl m_Data6{QStringLiteral("Data6")};
    std::unique_ptr<Form2> m_Form2;
    QPointer<DeviceCardWindow> m_card;
};
