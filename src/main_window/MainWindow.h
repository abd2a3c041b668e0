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
class MaintenanceWindow;
class Label;
class Line;
class StatusRegistry;
class PictureBox;

class MainWindow : public Form
{
    Q_OBJECT
public:
    static constexpr int seatCount = ClassroomSize::seatCount;
    static constexpr int printerCount = ClassroomSize::printerCount;
    static constexpr int deviceBoxCount = static_cast<int>(std::size(RoomDrawing::deviceBoxPlaces));
    static constexpr int stubCount = RoomDrawing::stubCount;

    // Builds every control and opens the six record sources; throws AppError when a table cannot
    // be opened.
    MainWindow(Database& database, StatusRegistry& registry, QWidget* parent = nullptr);
    ~MainWindow() override;

    // What a click of a control does; the control's object name follows.
    void assetDetailClicked(); // "asset detail &S", Command1 (MainWindowAssetGrid.cpp)
    void maintainClicked();    // "instrument maintain &M", Command2
    void endClicked();         // "END &E", Command3
    void assetGridClicked();   // MSFlexGrid1 (MainWindowAssetGrid.cpp)
    // A double-click on a seat's picture or number (Image1(i), Label1(i)), or on a printer's
    // (Image2(i), Label2(i)), opens its card (MainWindowDeviceCard.cpp).
    void seatPictureDoubleClicked(int index);
    void seatNumberDoubleClicked(int index);
    void printerPictureDoubleClicked(int index);
    void printerNumberDoubleClicked(int index);

    // The card open now, or nullptr.
    DeviceCardWindow* deviceCard() const { return m_card; }
    // What hovering over a seat or a printer shows: its status and its open cases.
    QString seatToolTip(int group);
    QString printerToolTip(int printer);

    // The controls; arrays take the index from 0. Each widget's object name is its name in the
    // layout: Image1(i), Label1(i), Image2(i), Label2(i), Image3(i), Image4, Label3, Command1..3,
    // MSFlexGrid1; the record sources are Data1..Data3 (the asset tables) and Data4..Data6 (the
    // maintenance tables).
    PictureBox* seatPicture(int index) const { return m_seatPictures.at(static_cast<std::size_t>(index)); }
    Label* seatNumber(int index) const { return m_seatNumbers.at(static_cast<std::size_t>(index)); }
    PictureBox* printerPicture(int index) const
    {
        return m_printerPictures.at(static_cast<std::size_t>(index));
    }
    Label* printerNumber(int index) const { return m_printerNumbers.at(static_cast<std::size_t>(index)); }
    PictureBox* deviceBox(int index) const { return m_deviceBoxes.at(static_cast<std::size_t>(index)); }
    PictureBox* decoration() const { return m_decoration; }
    Label* titleLine() const { return m_titleLine; }
    CommandButton* assetDetailButton() const { return m_assetDetailButton; }
    CommandButton* maintainButton() const { return m_maintainButton; }
    CommandButton* endButton() const { return m_endButton; }
    FlexGrid* assetGrid() const { return m_assetGrid; }
    DataControl& hostAssets() { return m_hostAssets; }
    DataControl& monitorAssets() { return m_monitorAssets; }
    DataControl& printerAssets() { return m_printerAssets; }
    DataControl& hostCases() { return m_hostCases; }
    DataControl& monitorCases() { return m_monitorCases; }
    DataControl& printerCases() { return m_printerCases; }
    // The maintenance window, made at the first "instrument maintain &M" of a run; nullptr before.
    MaintenanceWindow* maintenanceWindow() const { return m_maintenanceWindow.get(); }
    // Line11(0..49) and the named lines ("Line10(1)", "Line22", ...); nullptr for another name.
    Line* line(const QString& name) const { return m_lines.value(name); }
    QList<Line*> lines() const { return m_lines.values(); }

protected:
    void onLoad() override;
    void onActivate() override;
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
    // Another program or computer committed: the map shows the tables as they are now, at once
    // where it is shown, else at the next moment it is.
    void otherCommitSeen();
    void refreshIfShown();
    void readMapAfresh();
    void showDeviceCard(const std::vector<DeviceKind>& kinds, int group);
    QString toolTipOf(const std::vector<DeviceKind>& kinds, int group);

    Database& m_database;
    StatusRegistry& m_registry;

    std::array<PictureBox*, seatCount> m_seatPictures{};
    std::array<Label*, seatCount> m_seatNumbers{};
    std::array<PictureBox*, printerCount> m_printerPictures{};
    std::array<Label*, printerCount> m_printerNumbers{};
    std::array<PictureBox*, deviceBoxCount> m_deviceBoxes{};
    PictureBox* m_decoration = nullptr;
    Label* m_titleLine = nullptr;
    CommandButton* m_assetDetailButton = nullptr;
    CommandButton* m_maintainButton = nullptr;
    CommandButton* m_endButton = nullptr;
    FlexGrid* m_assetGrid = nullptr;
    QMap<QString, Line*> m_lines;

    DataControl m_hostAssets{QStringLiteral("Data1")};
    DataControl m_monitorAssets{QStringLiteral("Data2")};
    DataControl m_printerAssets{QStringLiteral("Data3")};
    DataControl m_hostCases{QStringLiteral("Data4")};
    DataControl m_monitorCases{QStringLiteral("Data5")};
    DataControl m_printerCases{QStringLiteral("Data6")};
    std::unique_ptr<MaintenanceWindow> m_maintenanceWindow;
    QPointer<DeviceCardWindow> m_card;
    bool m_otherCommitPending = false;
};
