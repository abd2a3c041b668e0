#include "main_window/Form1.h"

#include "assets/MainWindowArtwork.h"
#include "assets/MapPictures.h"
#include "cases/MapStatus.h"
#include "cases/Module1.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/PictureBox.h"
#include "main_window/ReportActions.h"
#include "maintenance_window/Form2.h"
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

static_assert(std::size(seatPlaces) == Form1::seatCount && std::size(printerPlaces) == Form1::printerCount);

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

Form1::Form1(Database& database, Module1& registry, QWidget* parent)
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
    // Ctrl+P and Ctrl+Shift+P: the status report, printed or saved as a PDF file.
    ReportActions::addShortcuts(*this, m_database, m_registry);
}

Form1::~Form1() = default;

void Form1::createLines()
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

void Form1::createSeats()
{
    const QImage computer = Artwork::computerInOrder();
    for (int k = 0; k < seatCount; ++k) {
        const SeatPlace& place = seatPlaces[k];
        Q_ASSERT(place.group == k + 1);
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image1(%1)"_s.arg(k));
        picture->setFrame(place.pictureLeft, place.pictureTop, seatWidth, seatHeight);
        picture->setPicture(computer);
        m_Image1[static_cast<std::size_t>(k)] = picture;

        // The number is as wide as its text in the font really used: the frame's edge next to
        // the picture stays where the drawing puts it, and the label grows away from the picture.
        auto* number = new Label(this);
        number->setObjectName(u"Label1(%1)"_s.arg(k));
        number->setBackColor(seatNumberColor);
        number->setFrame(place.labelLeft, place.labelTop, place.labelWidth, numberHeight);
        number->setAutoSize(true, numberGrowsLeft(place) ? Qt::AlignRight : Qt::AlignLeft);
        number->setCaption(QString::number(place.group));
        m_Label1[static_cast<std::size_t>(k)] = number;

        connect(picture, &PictureBox::DblClick, this,
                [this, k] { runHandler([this, k] { Image1_DblClick(k); }); });
        connect(number, &Label::DblClick, this, [this, k] { runHandler([this, k] { Label1_DblClick(k); }); });
        picture->installEventFilter(this);
        number->installEventFilter(this);
    }
}

void Form1::createPrinters()
{
    const QImage printer = Artwork::printerInOrder();
    for (int k = 0; k < printerCount; ++k) {
        const PrinterPlace& place = printerPlaces[k];
        Q_ASSERT(place.printer == k + 1);
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image2(%1)"_s.arg(k));
        picture->setFrame(place.pictureLeft, place.pictureTop, printerSize, printerSize);
        picture->setPicture(printer);
        m_Image2[static_cast<std::size_t>(k)] = picture;

        auto* number = new Label(this);
        number->setObjectName(u"Label2(%1)"_s.arg(k));
        number->setBackColor(printerNumberColor);
        number->setFrame(place.labelLeft, place.labelTop, printerNumberWidth, numberHeight);
        number->setAutoSize(true, numberGrowsLeft(place) ? Qt::AlignRight : Qt::AlignLeft);
        number->setCaption(QString::number(place.printer));
        m_Label2[static_cast<std::size_t>(k)] = number;

        connect(picture, &PictureBox::DblClick, this,
                [this, k] { runHandler([this, k] { Image2_DblClick(k); }); });
        connect(number, &Label::DblClick, this, [this, k] { runHandler([this, k] { Label2_DblClick(k); }); });
        picture->installEventFilter(this);
        number->installEventFilter(this);
    }
}

void Form1::createDeviceBoxes()
{
    const QImage box = Artwork::deviceBox();
    for (int k = 0; k < deviceBoxCount; ++k) {
        auto* picture = new PictureBox(this);
        picture->setObjectName(u"Image3(%1)"_s.arg(k));
        picture->setFrame(deviceBoxPlaces[k].left, deviceBoxPlaces[k].top, boxWidth, boxHeight);
        picture->setPicture(box);
        m_Image3[static_cast<std::size_t>(k)] = picture;
    }
}

void Form1::createPanel()
{
    m_Label3 = new Label(this);
    m_Label3->setObjectName(u"Label3"_s);
    m_Label3->setFrame(titleLeft, titleTop, titleWidth, titleHeight);
    m_Label3->setBackColor(formBackColor);
    m_Label3->setFont(Fonts::classroomFont(titlePointSize));
    m_Label3->setCaption(titleCaption());
    // The faces standing in for 新細明體 set Latin letters wider than it does: the title may grow
    // to the right, into free space, rather than lose its last word.
    m_Label3->resize(qMax(m_Label3->width(), m_Label3->sizeHint().width()), m_Label3->height());

    m_Image4 = new PictureBox(this);
    m_Image4->setObjectName(u"Image4"_s);
    m_Image4->setFrame(image4Left, image4Top, image4Width, image4Height);
    m_Image4->setSizing(PictureBox::Sizing::NaturalSize);
    m_Image4->setPicture(Artwork::decoration());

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
    m_Command1 = makeButton(command1Place, u"Command1"_s);
    m_Command2 = makeButton(command2Place, u"Command2"_s);
    m_Command3 = makeButton(command3Place, u"Command3"_s);
    m_Command3->setPicture(Artwork::exitEmblem());

    onClick(m_Command1, [this] { Command1_Click(); });
    onClick(m_Command2, [this] { Command2_Click(); });
    onClick(m_Command3, [this] { Command3_Click(); });

    setTabOrder(m_Command1, m_Command2);
    setTabOrder(m_Command2, m_Command3);
    m_Command1->setFocus(Qt::OtherFocusReason);
}

void Form1::createGrid()
{
    // Hidden until "asset detail &S" lays it over the whole client area.
    m_MSFlexGrid1 = new FlexGrid(this);
    m_MSFlexGrid1->setObjectName(u"MSFlexGrid1"_s);
    m_MSFlexGrid1->Move(gridLeft, gridTop, gridWidth, gridHeight);
    m_MSFlexGrid1->hide();
    connect(m_MSFlexGrid1, &FlexGrid::Click, this, [this] { runHandler([this] { MSFlexGrid1_Click(); }); });
    setTabOrder(m_Command3, m_MSFlexGrid1);
}

void Form1::openRecordSources()
{
    m_Data1.open(m_database, Schema::assetTable(DeviceKind::Host));
    m_Data2.open(m_database, Schema::assetTable(DeviceKind::Monitor));
    m_Data3.open(m_database, Schema::assetTable(DeviceKind::Printer));
    m_Data4.open(m_database, Schema::maintenanceTable(DeviceKind::Host));
    m_Data5.open(m_database, Schema::maintenanceTable(DeviceKind::Monitor));
    m_Data6.open(m_database, Schema::maintenanceTable(DeviceKind::Printer));
}

void Form1::Form_Load()
{
    m_registry.ActivationMode = Activation::Rescan;
    for (int i = 1; i <= seatCount; ++i) {
        m_registry.HostStatus(i) = 0;
        m_registry.MonitorStatus(i) = 0;
        if (i <= printerCount)
            m_registry.PrinterStatus(i) = 0;
    }
}

void Form1::Form_Activate()
{
    if (m_registry.ActivationMode == Activation::Rescan) {
        MapStatus::rescan(m_Data4.recordset(), m_registry.HostStatus);
        MapStatus::rescan(m_Data5.recordset(), m_registry.MonitorStatus);
        MapStatus::rescan(m_Data6.recordset(), m_registry.PrinterStatus);
    }
    paintMap();
    m_registry.ActivationMode = Activation::Rescan;
}

void Form1::paintMap()
{
    // Every picture is read from its file on every activation: a picture replaced in the data
    // folder shows at once, and one that was missing is tried again.
    for (int i = 1; i <= seatCount; ++i) {
        const QString file = pictureOfSeat(m_registry.HostStatus(i), m_registry.MonitorStatus(i));
        m_Image1[static_cast<std::size_t>(i - 1)]->LoadPicture(DataFolder::filePath(file));
    }
    for (int i = 1; i <= printerCount; ++i) {
        const QString file = pictureOfPrinter(m_registry.PrinterStatus(i));
        m_Image2[static_cast<std::size_t>(i - 1)]->LoadPicture(DataFolder::filePath(file));
    }
}

void Form1::Command2_Click()
{
    // The maintenance window is made once per run and afterwards only hidden and shown again, so
    // it keeps its state between visits and its load handling runs once.
    if (!m_Form2) {
        m_Form2 = std::make_unique<Form2>(m_database, m_registry, this);
        m_Form2->load();
    }
    m_Form2->show();
    m_Form2->activateWindow();
    // Until its "end &E" the maintenance window is the only one that takes input.
    setEnabled(false);
}

void Form1::Command3_Click()
{
    // Ends the run at once: exit() leaves the event loop without asking any window to close.
    QCoreApplication::exit(0);
}

void Form1::recover()
{
    // Every record set reads the file as it is now; the map is rescanned from it and the buttons
    // are back, whatever the failed handler had got to.
    MSFlexGrid1_Click();
    for (DataControl* source : {&m_Data1, &m_Data2, &m_Data3, &m_Data4, &m_Data5, &m_Data6})
        source->reopen(m_database);
    m_registry.ActivationMode = Activation::Rescan;
    Form_Activate();
}

void Form1::closeEvent(QCloseEvent* event)
{
    // The frame's close control ends the program too, even while the hidden maintenance window
    // still exists.
    event->accept();
    QCoreApplication::exit(0);
}
