#include "main_window/MainWindow.h"

#include "assets/MainWindowArtwork.h"
#include "assets/MapPictures.h"
#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/PictureBox.h"
#include "main_window/ReportActions.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "room/Fonts.h"
#include "room/RoomDrawing.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QCloseEvent>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;
using namespace RoomDrawing;

namespace {

// The panel's places in twips and its colours &H00BBGGRR; the room's own are its drawing's
// (room/RoomDrawing.h). Twips.h turns them into pixels.

struct ButtonPlace
{
    int left, top, width, height;
    const char16_t* caption;
};
constexpr ButtonPlace command1Place{7920, 1560, 1515, 525, u"asset detail &S"};
constexpr ButtonPlace command2Place{7920, 2400, 1515, 525, u"instrument maintain &M"};
constexpr ButtonPlace command3Place{7920, 5160, 1395, 525, u"END &E"};
constexpr quint32 buttonBackColor = 0x00FF80FF;
constexpr qreal buttonPointSize = 12;

constexpr int image4Left = 7920, image4Top = 3480, image4Width = 1500, image4Height = 1200;
constexpr int gridLeft = 3840, gridTop = 7080, gridWidth = 1515, gridHeight = 765;

} // namespace

MainWindow::MainWindow(Database& database, StatusRegistry& registry, QWidget* parent)
    : Form(parent), m_database(database), m_registry(registry)
{
    setObjectName(u"Form1"_s);
    setCaption(u"Form1"_s);
    setClientSize(clientWidth, clientHeight);
    setBackColor(formBackColor);
    setBackgroundPicture(Artwork::banner());

    // Created bottom to top: the lines lie under the pictures they join.
    createLines();
    createDeviceBoxes();
    createSeats();
    createPrinters();
    createPanel();
    createGrid();
    openRecordSources();
    m_database.watchCommits(this, [this] { otherCommitSeen(); });
    // Ctrl+P and Ctrl+Shift+P: the status report, printed or saved as a PDF file.
    ReportActions::addShortcuts(*this, m_database, m_registry);
}

MainWindow::~MainWindow() = default;

void MainWindow::createLines()
{
    for (const LinePlace& l : linePlaces) {
        auto* line = new Line(this, l.x1, l.y1, l.x2, l.y2, l.color, l.width);
        const QString name = QString::fromUtf16(l.name);
        line->setObjectName(name);
        m_lines.insert(name, line);
    }
    int index = 0;
    for (const StubPlace& s : stubPlaces()) {
        auto* stub = new Line(this, s.x1, s.y, s.x2, s.y, stubColor, stubWidth);
        const QString name = u"Line11(%1)"_s.arg(index++);
        stub->setObjectName(name);
        m_lines.insert(name, stub);
    }
}

void MainWindow::createSeats()
{
    const QImage computer = Artwork::computerInOrder();
    for (int k = 0; k < seatCount; ++k) {
        const SeatPlace& place = seatPlaces[k];
        Q_ASSERT(place.group == k + 1);
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image1(%1)"_s.arg(k));
        picture->setFrame(place.pictureLeft, place.pictureTop, seatWidth, seatHeight);
        picture->setPicture(computer);
        m_seatPictures[static_cast<std::size_t>(k)] = picture;

        // The number is as wide as its text in the font really used: the frame's edge next to
        // the picture stays where the drawing puts it, and the label grows away from the picture.
        auto* number = new Label(this);
        number->setObjectName(u"Label1(%1)"_s.arg(k));
        number->setBackColor(seatNumberColor);
        number->setFrame(place.labelLeft, place.labelTop, place.labelWidth, numberHeight);
        number->setAutoSize(true, numberGrowsLeft(place) ? Qt::AlignRight : Qt::AlignLeft);
        number->setCaption(QString::number(place.group));
        m_seatNumbers[static_cast<std::size_t>(k)] = number;

        connect(picture, &PictureBox::doubleClicked, this,
                [this, k] { runHandler([this, k] { seatPictureDoubleClicked(k); }); });
        connect(number, &Label::doubleClicked, this,
                [this, k] { runHandler([this, k] { seatNumberDoubleClicked(k); }); });
        picture->installEventFilter(this);
        number->installEventFilter(this);
    }
}

void MainWindow::createPrinters()
{
    const QImage printer = Artwork::printerInOrder();
    for (int k = 0; k < printerCount; ++k) {
        const PrinterPlace& place = printerPlaces[k];
        Q_ASSERT(place.printer == k + 1);
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image2(%1)"_s.arg(k));
        picture->setFrame(place.pictureLeft, place.pictureTop, printerSize, printerSize);
        picture->setPicture(printer);
        m_printerPictures[static_cast<std::size_t>(k)] = picture;

        auto* number = new Label(this);
        number->setObjectName(u"Label2(%1)"_s.arg(k));
        number->setBackColor(printerNumberColor);
        number->setFrame(place.labelLeft, place.labelTop, printerNumberWidth, numberHeight);
        number->setAutoSize(true, numberGrowsLeft(place) ? Qt::AlignRight : Qt::AlignLeft);
        number->setCaption(QString::number(place.printer));
        m_printerNumbers[static_cast<std::size_t>(k)] = number;

        connect(picture, &PictureBox::doubleClicked, this,
                [this, k] { runHandler([this, k] { printerPictureDoubleClicked(k); }); });
        connect(number, &Label::doubleClicked, this,
                [this, k] { runHandler([this, k] { printerNumberDoubleClicked(k); }); });
        picture->installEventFilter(this);
        number->installEventFilter(this);
    }
}

void MainWindow::createDeviceBoxes()
{
    const QImage box = Artwork::deviceBox();
    for (int k = 0; k < deviceBoxCount; ++k) {
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image3(%1)"_s.arg(k));
        picture->setFrame(deviceBoxPlaces[k].left, deviceBoxPlaces[k].top, boxWidth, boxHeight);
        picture->setPicture(box);
        m_deviceBoxes[static_cast<std::size_t>(k)] = picture;
    }
}

void MainWindow::createPanel()
{
    m_titleLine = new Label(this);
    m_titleLine->setObjectName(u"Label3"_s);
    m_titleLine->setFrame(titleLeft, titleTop, titleWidth, titleHeight);
    m_titleLine->setBackColor(formBackColor);
    m_titleLine->setFont(Fonts::classroomFont(titlePointSize));
    m_titleLine->setCaption(titleCaption());
    // The faces standing in for 新細明體 set Latin letters wider than it does: the title may grow
    // to the right, into free space, rather than lose its last word.
    m_titleLine->resize(qMax(m_titleLine->width(), m_titleLine->sizeHint().width()), m_titleLine->height());

    m_decoration = new PictureBox(this);
    m_decoration->setObjectName(u"Image4"_s);
    m_decoration->setFrame(image4Left, image4Top, image4Width, image4Height);
    m_decoration->setSizing(PictureBox::Sizing::NaturalSize);
    m_decoration->setPicture(Artwork::decoration());

    const auto makeButton = [this](const ButtonPlace& place, const QString& name) {
        auto* button = new CommandButton(this);
        button->setObjectName(name);
        button->setFrame(place.left, place.top, place.width, place.height);
        button->setCaption(QString::fromUtf16(place.caption));
        button->setBackColor(buttonBackColor);
        button->setFont(Fonts::classroomFont(buttonPointSize));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    };
    m_assetDetailButton = makeButton(command1Place, u"Command1"_s);
    m_maintainButton = makeButton(command2Place, u"Command2"_s);
    m_endButton = makeButton(command3Place, u"Command3"_s);
    m_endButton->setPicture(Artwork::exitEmblem());

    onClick(m_assetDetailButton, [this] { assetDetailClicked(); });
    onClick(m_maintainButton, [this] { maintainClicked(); });
    onClick(m_endButton, [this] { endClicked(); });

    setTabOrder(m_assetDetailButton, m_maintainButton);
    setTabOrder(m_maintainButton, m_endButton);
    m_assetDetailButton->setFocus(Qt::OtherFocusReason);
}

void MainWindow::createGrid()
{
    // Hidden until "asset detail &S" lays it over the whole client area.
    m_assetGrid = new FlexGrid(this);
    m_assetGrid->setObjectName(u"MSFlexGrid1"_s);
    m_assetGrid->setFrame(gridLeft, gridTop, gridWidth, gridHeight);
    m_assetGrid->hide();
    connect(m_assetGrid, &FlexGrid::gridClicked, this,
            [this] { runHandler([this] { assetGridClicked(); }); });
    setTabOrder(m_endButton, m_assetGrid);
}

void MainWindow::openRecordSources()
{
    m_hostAssets.open(m_database, Schema::assetTable(DeviceKind::Host));
    m_monitorAssets.open(m_database, Schema::assetTable(DeviceKind::Monitor));
    m_printerAssets.open(m_database, Schema::assetTable(DeviceKind::Printer));
    m_hostCases.open(m_database, Schema::maintenanceTable(DeviceKind::Host));
    m_monitorCases.open(m_database, Schema::maintenanceTable(DeviceKind::Monitor));
    m_printerCases.open(m_database, Schema::maintenanceTable(DeviceKind::Printer));
}

void MainWindow::onLoad()
{
    m_registry.activationMode = Activation::Rescan;
    for (int i = 1; i <= seatCount; ++i) {
        m_registry.hostStatus(i) = 0;
        m_registry.monitorStatus(i) = 0;
        if (i <= printerCount)
            m_registry.printerStatus(i) = 0;
    }
}

void MainWindow::otherCommitSeen()
{
    m_otherCommitPending = true;
    refreshIfShown();
}

void MainWindow::refreshIfShown()
{
    if (!m_otherCommitPending || !isVisible() || !isEnabled() || m_assetGrid->isVisible() ||
        (m_maintenanceWindow && m_maintenanceWindow->isVisible()))
        return;
    runHandler([this] { readMapAfresh(); });
}

void MainWindow::readMapAfresh()
{
    m_otherCommitPending = false;
    // A record set visits the records its table held when it was opened: opened again, it sees
    // what the others added; the statuses start from "in order", since a case another closed
    // takes its status with it.
    for (DataControl* source : {&m_hostCases, &m_monitorCases, &m_printerCases})
        source->reopen(m_database);
    for (int i = 1; i <= seatCount; ++i) {
        m_registry.hostStatus(i) = 0;
        m_registry.monitorStatus(i) = 0;
        if (i <= printerCount)
            m_registry.printerStatus(i) = 0;
    }
    MapStatus::rescan(m_hostCases.recordset(), m_registry.hostStatus);
    MapStatus::rescan(m_monitorCases.recordset(), m_registry.monitorStatus);
    MapStatus::rescan(m_printerCases.recordset(), m_registry.printerStatus);
    paintMap();
}

void MainWindow::onActivate()
{
    if (m_otherCommitPending) {
        readMapAfresh();
        m_registry.activationMode = Activation::Rescan;
        return;
    }
    if (m_registry.activationMode == Activation::Rescan) {
        MapStatus::rescan(m_hostCases.recordset(), m_registry.hostStatus);
        MapStatus::rescan(m_monitorCases.recordset(), m_registry.monitorStatus);
        MapStatus::rescan(m_printerCases.recordset(), m_registry.printerStatus);
    }
    paintMap();
    m_registry.activationMode = Activation::Rescan;
}

void MainWindow::paintMap()
{
    // Every picture is read from its file on every activation: a picture replaced in the data
    // folder shows at once, and one that was missing is tried again.
    for (int i = 1; i <= seatCount; ++i) {
        const QString file = pictureOfSeat(m_registry.hostStatus(i), m_registry.monitorStatus(i));
        m_seatPictures[static_cast<std::size_t>(i - 1)]->loadPicture(DataFolder::filePath(file));
    }
    for (int i = 1; i <= printerCount; ++i) {
        const QString file = pictureOfPrinter(m_registry.printerStatus(i));
        m_printerPictures[static_cast<std::size_t>(i - 1)]->loadPicture(DataFolder::filePath(file));
    }
}

void MainWindow::maintainClicked()
{
    // The maintenance window is made once per run and afterwards only hidden and shown again, so
    // it keeps its state between visits and its load handling runs once.
    if (!m_maintenanceWindow) {
        m_maintenanceWindow = std::make_unique<MaintenanceWindow>(m_database, m_registry, this);
        m_maintenanceWindow->load();
    }
    m_maintenanceWindow->show();
    m_maintenanceWindow->activateWindow();
    // Until its "end &E" the maintenance window is the only one that takes input.
    setEnabled(false);
}

void MainWindow::endClicked()
{
    // Ends the run at once: exit() leaves the event loop without asking any window to close.
    QCoreApplication::exit(0);
}

void MainWindow::recover()
{
    // Every record set reads the file as it is now; the map is rescanned from it and the buttons
    // are back, whatever the failed handler had got to.
    assetGridClicked();
    for (DataControl* source :
         {&m_hostAssets, &m_monitorAssets, &m_printerAssets, &m_hostCases, &m_monitorCases, &m_printerCases})
        source->reopen(m_database);
    m_registry.activationMode = Activation::Rescan;
    onActivate();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The frame's close control ends the program too, even while the hidden maintenance window
    // still exists.
    event->accept();
    QCoreApplication::exit(0);
}
