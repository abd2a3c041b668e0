#include "main_window/Form1.h"

#include "assets/MainWindowArtwork.h"
#include "assets/MapPictures.h"
#include "cases/MapStatus.h"
#include "cases/Module1.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/Fonts.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/PictureBox.h"
#include "main_window/ReportActions.h"
#include "maintenance_window/Form2.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QCloseEvent>
#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every position and size below is in twips, every colour &H00BBGGRR, as the room's drawing gives
// them; Twips.h turns them into pixels.

constexpr int clientWidth = 10680;
constexpr int clientHeight = 8550;
constexpr quint32 formBackColor = 0x00FFC0FF;

struct SeatPlace
{
    int group;
    int pictureLeft, pictureTop;
    int labelLeft, labelTop, labelWidth;
};
constexpr int seatWidth = 360;
constexpr int seatHeight = 390;
constexpr int numberHeight = 250;
constexpr quint32 seatNumberColor = 0x0080FFFF;

// Within a column the lowest seat comes first and each next one stands 420 higher.
// clang-format off
constexpr SeatPlace seatPlaces[Form1::seatCount] = {
    // group  picture left, top   label left, top, width
    { 1,       930, 4590,          780, 4620,  90},
    { 2,       930, 4170,          780, 4230,  90},
    { 3,       930, 3750,          780, 3810,  90},
    { 4,       930, 3330,          780, 3390,  90},
    { 5,       930, 2910,          780, 2970,  90},
    { 6,       930, 2490,          780, 2550,  90},
    { 7,       930, 2070,          780, 2130,  90},
    { 8,       930, 1650,          780, 1710,  90},
    { 9,      2280, 4560,         2040, 4650,  90},
    {10,      2280, 4170,         2040, 4230, 180},
    {11,      2280, 3750,         2040, 3810, 180},
    {12,      2280, 3330,         2040, 3390, 180},
    {13,      2280, 2910,         2040, 2970, 180},
    {14,      2280, 2490,         2040, 2550, 180},
    {15,      2280, 2070,         2040, 2130, 180},
    {16,      2280, 1650,         2040, 1710, 180},
    {17,      2910, 4590,         3300, 4650, 180},
    {18,      2910, 4170,         3300, 4230, 180},
    {19,      2910, 3750,         3300, 3810, 180},
    {20,      2910, 3330,         3300, 3390, 180},
    {21,      2910, 2910,         3300, 2970, 180},
    {22,      2910, 2490,         3300, 2550, 180},
    {23,      2910, 2070,         3300, 2130, 180},
    {24,      2910, 1650,         3300, 1710, 180},
    {25,      4590, 4590,         4410, 4650, 180},
    {26,      4590, 4170,         4410, 4230, 180},
    {27,      4590, 3750,         4410, 3810, 180},
    {28,      4590, 3330,         4410, 3390, 180},
    {29,      4590, 2910,         4410, 2970, 180},
    {30,      4590, 2490,         4410, 2550, 180},
    {31,      4590, 2070,         4410, 2130, 180},
    {32,      4590, 1650,         4410, 1710, 180},
    {33,      5250, 4590,         5640, 4650, 180},
    {34,      5250, 4170,         5640, 4230, 180},
    {35,      5250, 3750,         5640, 3810, 180},
    {36,      5250, 3330,         5640, 3390, 180},
    {37,      5250, 2910,         5640, 2970, 180},
    {38,      5250, 2490,         5640, 2550, 180},
    {39,      5250, 2070,         5640, 2130, 180},
    {40,      5250, 1650,         5640, 1710, 180},
    {41,      6600, 5460,         7050, 5580, 180},
    {42,      6600, 5040,         7050, 5160, 180},
    {43,      6600, 4620,         7050, 4740, 180},
    {44,      6600, 4200,         7050, 4320, 180},
    {45,      6600, 3780,         7050, 3900, 180},
    {46,      6600, 3360,         7050, 3480, 180},
    {47,      6600, 2940,         7050, 3060, 180},
    {48,      6600, 2520,         7050, 2640, 180},
    {49,      6600, 2070,         7050, 2130, 180},
    {50,      6600, 1620,         7050, 1710, 180},
    {51,      3960, 5760,         4320, 5880, 180},
};
// clang-format on

struct PrinterPlace
{
    int printer;
    int pictureLeft, pictureTop;
    int labelLeft, labelTop;
};
constexpr int printerSize = 285;
constexpr int printerNumberWidth = 90;
constexpr quint32 printerNumberColor = 0x00FFFFC0;

constexpr PrinterPlace printerPlaces[Form1::printerCount] = {
    {1, 1320, 1440, 1080, 1440}, {2, 3360, 1440, 3120, 1440}, {3, 4920, 1440, 4680, 1440},
    {4, 7290, 1440, 7080, 1440}, {5, 3480, 5880, 3360, 5880},
};

struct BoxPlace
{
    int left, top;
};
constexpr int boxWidth = 480;
constexpr int boxHeight = 510;
constexpr BoxPlace deviceBoxPlaces[Form1::deviceBoxCount] = {
    {960, 4770}, {4890, 4800}, {2550, 4740}, {3840, 5040}};

namespace LineColor {
constexpr quint32 blue = 0x00FF0000;
constexpr quint32 red = 0x000000FF;
constexpr quint32 darkRed = 0x000000C0;
constexpr quint32 green = 0x0000FF00;
constexpr quint32 darkGreen = 0x0000C000;
constexpr quint32 brown = 0x000040C0;
constexpr quint32 paleCyan = 0x00FFFF80;
constexpr quint32 cyan = 0x00FFFF00;
} // namespace LineColor

struct NamedLine
{
    const char16_t* name;
    int x1, y1, x2, y2;
    quint32 color;
    int width; // pixels
};

// clang-format off
constexpr NamedLine namedLines[] = {
    // Trunks of the seat columns.
    {u"Line10(1)",  1320, 1860,  1320, 5010,  LineColor::blue,      4},
    {u"Line10(0)",  2760, 1770,  2760, 4980,  LineColor::blue,      4},
    {u"Line10(2)",  5070, 1800,  5070, 5010,  LineColor::blue,      4},
    {u"Line2",      6360, 1800,  6360, 5880,  LineColor::blue,      4},
    // Connectors at the foot of the room.
    {u"Line1",      3000, 5160,  4920, 5160,  LineColor::red,       4},
    {u"Line3",      1440, 5160,  2640, 5160,  LineColor::darkRed,   4},
    {u"Line12",     5400, 5160,  6360, 5160,  LineColor::blue,      4},
    {u"Line4",      4320, 5400,  6360, 5400,  LineColor::blue,      4},
    {u"Line13",     1320, 5280,  1320, 5400,  LineColor::green,     4},
    {u"Line14",     1320, 5400,  3840, 5400,  LineColor::green,     4},
    {u"Line15",     4200, 5520,  4200, 5760,  LineColor::blue,      4},
    {u"Line27",      780, 4920,   990, 4920,  LineColor::green,     2},
    {u"Line29",     4380, 4890,  4650, 4890,  LineColor::green,     1},
    // Printer connectors.
    {u"Line5",      1440, 1680,  1440, 1800,  LineColor::paleCyan,  2},
    {u"Line6",      1200, 1800,  1440, 1800,  LineColor::paleCyan,  2},
    {u"Line7",      3120, 1560,  3120, 1680,  LineColor::paleCyan,  2},
    {u"Line28",     3120, 1560,  3450, 1560,  LineColor::paleCyan,  2},
    {u"Line8",      4800, 1680,  4800, 1560,  LineColor::paleCyan,  2},
    {u"Line9",      4800, 1560,  4920, 1560,  LineColor::paleCyan,  2},
    {u"Line30",     6840, 1680,  7320, 1680,  LineColor::paleCyan,  2},
    {u"Line31",     3720, 6000,  3870, 6000,  LineColor::paleCyan,  2},
    // Frame and dividers of the button panel, and the rule above the title.
    {u"Line16",     7680, 1080,  9600, 1080,  LineColor::brown,     3},
    {u"Line17",     7680, 5880,  7680, 1080,  LineColor::brown,     3},
    {u"Line18",     9600, 5880,  9600, 1080,  LineColor::brown,     3},
    {u"Line19",     7680, 5880,  9600, 5880,  LineColor::brown,     3},
    {u"Line21",     7680, 3240,  9600, 3240,  LineColor::darkGreen, 3},
    {u"Line20",     7680, 4800,  9600, 4800,  LineColor::darkGreen, 3},
    {u"Line22",      360, 6480,  9600, 6480,  LineColor::darkGreen, 6},
};
// clang-format on

// Line11: one cyan stub per seat 1 to 50, from the picture to its column's trunk, at the middle
// height of the picture.
struct StubRun
{
    int firstGroup, lastGroup;
    int x1, x2;
};
constexpr StubRun stubRuns[] = {
    {1, 7, 1200, 1350},   {8, 8, 840, 990},     {9, 16, 2580, 2730},  {17, 24, 2760, 2970},
    {25, 32, 4890, 5040}, {33, 40, 5070, 5280}, {41, 50, 6420, 6630},
};
constexpr int stubDrop = seatHeight / 2;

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
constexpr int label3Left = 1560, label3Top = 6600, label3Width = 5055, label3Height = 375;
constexpr qreal label3PointSize = 14.25;
constexpr int gridLeft = 3840, gridTop = 7080, gridWidth = 1515, gridHeight = 765;

const QString inOrderPicture = u"pc04.ico"_s;
const QString faultyPicture = u"broken01.ico"_s;
const QString maintenancePicture = u"maintain01.ico"_s;
const QString printerPicture = u"print.bmp"_s;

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
    for (const NamedLine& l : namedLines) {
        auto* line = new Line(this, l.x1, l.y1, l.x2, l.y2, l.color, l.width);
        const QString name = QString::fromUtf16(l.name);
        line->setObjectName(name);
        m_lines.insert(name, line);
    }
    int index = 0;
    for (const StubRun& run : stubRuns) {
        for (int group = run.firstGroup; group <= run.lastGroup; ++group) {
            const int y = seatPlaces[group - 1].pictureTop + stubDrop;
            auto* stub = new Line(this, run.x1, y, run.x2, y, LineColor::cyan, 1);
            const QString name = u"Line11(%1)"_s.arg(index++);
            stub->setObjectName(name);
            m_lines.insert(name, stub);
        }
    }
    Q_ASSERT(index == stubCount);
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
        const bool leftOfPicture = place.labelLeft < place.pictureLeft;
        number->setAutoSize(true, leftOfPicture ? Qt::AlignRight : Qt::AlignLeft);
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
        number->setAutoSize(true, Qt::AlignRight); // every printer number stands left of its picture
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
    m_Label3->setFrame(label3Left, label3Top, label3Width, label3Height);
    m_Label3->setBackColor(formBackColor);
    m_Label3->setFont(Fonts::classroomFont(label3PointSize));
    m_Label3->setCaption(u"Computer Class Asset Management System"_s);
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
        const qint16 shown = MapStatus::seatStatus(m_registry.HostStatus(i), m_registry.MonitorStatus(i));
        QString file = inOrderPicture;
        if (shown == UnderMaintenance)
            file = maintenancePicture;
        else if (shown == Faulty)
            file = faultyPicture;
        m_Image1[static_cast<std::size_t>(i - 1)]->LoadPicture(DataFolder::filePath(file));
    }
    for (int i = 1; i <= printerCount; ++i) {
        const qint16 p = m_registry.PrinterStatus(i);
        QString file = printerPicture;
        if (p == UnderMaintenance)
            file = maintenancePicture;
        else if (p == Faulty)
            file = faultyPicture;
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
