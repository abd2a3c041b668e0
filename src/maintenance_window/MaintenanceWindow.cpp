#include "maintenance_window/MaintenanceWindow.h"

#include "assets/MaintenanceArtwork.h"
#include "cases/ClassroomSize.h"
#include "cases/StatusRegistry.h"
#include "controls/CommandButton.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/MessageService.h"
#include "controls/OptionButton.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "room/Fonts.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFocusEvent>
#include <QScopedValueRollback>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

// Every position and size below is in twips, every colour &H00BBGGRR, as the window's drawing
// gives them; Twips.h turns them into pixels.

constexpr int clientWidth = 9870;
constexpr int clientHeight = 7890;
constexpr quint32 formBackColor = 0x00FFFF80; // RGB(128, 255, 255)
constexpr qreal pointSize = 12;

namespace Colour {
constexpr quint32 lightYellow = 0x0080FFFF; // RGB(255, 255, 128)
constexpr quint32 lightGreen = 0x0080FF80;  // RGB(128, 255, 128)
constexpr quint32 white = 0x00FFFFFF;
constexpr quint32 pink = 0x00FF80FF;    // RGB(255, 128, 255)
constexpr quint32 magenta = 0x00FF00FF; // RGB(255, 0, 255)
} // namespace Colour

struct ButtonPlace
{
    const char16_t* caption;
    int left;
    quint32 backColor;
};
constexpr int buttonTop = 120, buttonWidth = 1245, buttonHeight = 525;
constexpr ButtonPlace buttonPlaces[6] = {
    {u"append &A", 840, Colour::lightYellow},   {u"modify &M", 2160, Colour::lightYellow},
    {u"deleter &D", 3480, Colour::lightYellow}, {u"save &S", 4800, Colour::lightGreen},
    {u"cancel &C", 6120, Colour::lightGreen},   {u"end &E", 8040, Colour::lightGreen},
};

struct OptionPlace
{
    const char16_t* caption;
    int left, width;
    quint32 backColor;
};
constexpr int optionTop = 1080, optionHeight = 465;
constexpr OptionPlace optionPlaces[MaintenanceWindow::kindCount] = {
    {u"computer host", 3600, 1245, Colour::lightYellow},
    {u"monitor", 5520, 1365, Colour::lightGreen},
    {u"printer", 7560, 1425, Colour::lightGreen},
};

struct LabelPlace
{
    const char16_t* caption;
    int left, top, width, height;
    quint32 backColor;
};
// Label1 names box 0; the others name boxes 1 to 6 in box order.
// clang-format off
constexpr LabelPlace labelPlaces[MaintenanceWindow::boxCount] = {
    {u"group number",   840, 1080, 1335, 465, Colour::lightYellow},
    {u"fault date",     840, 1920, 1335, 240, Colour::lightYellow},
    {u"fault cause",    840, 3120, 1365, 240, Colour::lightYellow},
    {u"naintain date", 3960, 1920, 1200, 240, Colour::lightYellow},
    {u"maintain note", 3960, 3120, 1275, 240, Colour::lightYellow},
    {u"fix date",      7080, 1920, 1185, 240, Colour::lightGreen},
    {u"fix note",      7080, 3120, 1080, 240, Colour::lightGreen},
};
// clang-format on

struct BoxPlace
{
    int left, top, width, height;
    bool multiLine;
    bool date; // a date field's zero is shown as an empty box
};
// clang-format off
constexpr BoxPlace boxPlaces[MaintenanceWindow::boxCount] = {
    {2520, 1080,  675,  405, false, false}, // group number
    { 840, 2280, 1665,  405, false, true},  // fault date
    { 840, 3480, 2505, 1575, true,  false}, // fault cause
    {3960, 2280, 1665,  405, false, true},  // maintenance date
    {3960, 3480, 2505, 1605, true,  false}, // maintenance note
    {7080, 2280, 1665,  405, false, true},  // repair date
    {7080, 3480, 2415, 1515, true,  false}, // repair note
};
// clang-format on

struct PicturePlace
{
    int left, top, width, height;
};
constexpr PicturePlace image1Place{720, 1440, 8400, 435};
constexpr PicturePlace image2Place{840, 2640, 8400, 480};
constexpr PicturePlace image3Place{2640, 2040, 1140, 855};
constexpr PicturePlace image4Place{5760, 2040, 1140, 855};

struct LinePlace
{
    int x1, y1, x2, y2;
    quint32 color;
    int width; // pixels
};
// clang-format off
constexpr LinePlace linePlaces[14] = {
    // The white frame of the work area.
    { 720,  840, 9600,  840, Colour::white,   3},
    { 720, 5160, 9600, 5160, Colour::white,   3},
    { 720,    0,  720, 5160, Colour::white,   3},
    {9600,  840, 9600, 3240, Colour::white,   3},
    {9600, 3120, 9600, 5160, Colour::white,   3},
    // Between the group-number cell and the three kinds.
    {3360,  840, 3360, 1800, Colour::white,   3},
    {5160,  840, 5160, 1800, Colour::white,   3},
    {7200,  840, 7200, 1800, Colour::white,   3},
    // Between the three note columns.
    {3600, 3120, 3600, 5160, Colour::white,   3},
    {6720, 3120, 6720, 5160, Colour::white,   3},
    // The box round "end &E".
    {7680,    0, 9600,    0, Colour::pink,    2},
    {9600,    0, 9600,  840, Colour::pink,    2},
    {7680,  840, 9600,  840, Colour::pink,    2},
    {7680,    0, 7680,  840, Colour::magenta, 2},
};
// clang-format on

const QString rangeTitle = u"錯誤輸入"_s;
const QString rangePrompt = u"組別編號輸入錯誤：電腦主機與螢幕為 1 到 %1，印表機為 1 到 %2。"_s.arg(
    QString::number(ClassroomSize::seatCount), QString::number(ClassroomSize::printerCount));

} // namespace

MaintenanceWindow::MaintenanceWindow(Database& db, StatusRegistry& registry, QWidget* mainWindow,
                                     QWidget* parent)
    : Form(parent), m_database(db), m_registry(registry), m_cases(db, registry), m_mainWindow(mainWindow)
{
    setObjectName(u"Form2"_s);
    setCaption(u"Form2"_s);
    setClientSize(clientWidth, clientHeight);
    setBackColor(formBackColor);
    setBackgroundPicture(Artwork::maintenanceCollage());
    // Set once on the window: every control takes the window's font.
    setFont(Fonts::classroomFont(pointSize));

    // Created bottom to top: the drawing (pictures, labels, lines) lies under the controls that
    // take input, which overlap it in places.
    createPictures();
    createLabels();
    createLines();
    createKindRow();
    createBoxes();
    createButtons();
    arrangeTabOrder();
    // hostCases to printerCases are never visible; only their record sets matter.
    openRecordSources();
}

MaintenanceWindow::~MaintenanceWindow() = default;

QString MaintenanceWindow::boxField(int index)
{
    switch (index) {
    case 0:
        return Schema::GroupNumber;
    case 1:
        return Schema::FaultDate;
    case 2:
        return Schema::FaultCause;
    case 3:
        return Schema::MaintenanceDate;
    case 4:
        return Schema::MaintenanceNote;
    case 5:
        return Schema::RepairDate;
    case 6:
        return Schema::RepairNote;
    default:
        throw AppError(ErrorNumber::SubscriptOutOfRange, u"沒有第 %1 個文字方塊。"_s.arg(index));
    }
}

void MaintenanceWindow::createPictures()
{
    const auto makePicture = [this](const PicturePlace& place, const QString& name, const QImage& image) {
        auto* picture = new PictureBox(this);
        picture->setObjectName(name);
        picture->setFrame(place.left, place.top, place.width, place.height);
        picture->setPicture(image);
        return picture;
    };
    m_kindStrip = makePicture(image1Place, u"Image1"_s, Artwork::kindStrip());
    m_recordStrip = makePicture(image2Place, u"Image2"_s, Artwork::recordStrip());
    const QImage arrow = Artwork::stageArrow();
    m_firstArrow = makePicture(image3Place, u"Image3"_s, arrow);
    m_secondArrow = makePicture(image4Place, u"Image4"_s, arrow);
}

void MaintenanceWindow::createLabels()
{
    for (int i = 0; i < boxCount; ++i) {
        const LabelPlace& place = labelPlaces[i];
        auto* label = new Label(this);
        label->setObjectName(u"Label%1"_s.arg(i + 1));
        label->setFrame(place.left, place.top, place.width, place.height);
        label->setBackColor(place.backColor);
        label->setCaption(QString::fromUtf16(place.caption));
        m_labels[static_cast<std::size_t>(i)] = label;
    }
}

void MaintenanceWindow::createLines()
{
    int number = 1;
    for (const LinePlace& l : linePlaces) {
        auto* line = new Line(this, l.x1, l.y1, l.x2, l.y2, l.color, l.width);
        const QString name = u"Line%1"_s.arg(number++);
        line->setObjectName(name);
        m_lines.insert(name, line);
    }
}

void MaintenanceWindow::createKindRow()
{
    for (int i = 0; i < kindCount; ++i) {
        const OptionPlace& place = optionPlaces[i];
        auto* option = new OptionButton(this);
        option->setObjectName(u"Option1(%1)"_s.arg(i));
        option->setFrame(place.left, optionTop, place.width, optionHeight);
        option->setBackColor(place.backColor);
        option->setCaption(QString::fromUtf16(place.caption));
        // Focus arrives through the filter, which knows why it came.
        option->installEventFilter(this);
        m_kindOptions.add(option);
    }
    connect(&m_kindOptions, &OptionGroup::clicked, this,
            [this](int index) { runHandler([this, index] { kindClicked(index); }); });
}

void MaintenanceWindow::createBoxes()
{
    for (int i = 0; i < boxCount; ++i) {
        const BoxPlace& place = boxPlaces[i];
        auto* box = new TextBox(this, place.multiLine ? TextBox::Lines::Multi : TextBox::Lines::Single);
        box->setObjectName(u"Text1(%1)"_s.arg(i));
        box->setFrame(place.left, place.top, place.width, place.height);
        connect(box, &TextBox::changed, this, [this, i] { runHandler([this, i] { boxChanged(i); }); });
        m_boxes[static_cast<std::size_t>(i)] = box;
    }
}

void MaintenanceWindow::createButtons()
{
    std::array<CommandButton*, 6> buttons{};
    for (int i = 0; i < 6; ++i) {
        const ButtonPlace& place = buttonPlaces[i];
        auto* button = new CommandButton(this);
        button->setObjectName(u"Command%1"_s.arg(i + 1));
        button->setFrame(place.left, buttonTop, buttonWidth, buttonHeight);
        button->setCaption(QString::fromUtf16(place.caption));
        button->setBackColor(place.backColor);
        button->setFocusPolicy(Qt::StrongFocus);
        buttons[static_cast<std::size_t>(i)] = button;
    }
    m_appendButton = buttons[0];
    m_modifyButton = buttons[1];
    m_deleteButton = buttons[2];
    m_saveButton = buttons[3];
    m_cancelButton = buttons[4];
    m_endButton = buttons[5];
    m_endButton->setPicture(Artwork::exitBadge());

    onClick(m_appendButton, [this] { appendClicked(); });
    onClick(m_modifyButton, [this] { modifyClicked(); });
    onClick(m_deleteButton, [this] { deleteClicked(); });
    onClick(m_saveButton, [this] { saveClicked(); });
    onClick(m_cancelButton, [this] { cancelClicked(); });
    onClick(m_endButton, [this] { endClicked(); });
}

void MaintenanceWindow::arrangeTabOrder()
{
    // The kinds, the seven boxes, then the buttons with "deleter &D" last.
    QList<QWidget*> order;
    for (int i = 0; i < kindCount; ++i)
        order.append(m_kindOptions(i));
    for (TextBox* box : m_boxes)
        order.append(box);
    order << m_appendButton << m_modifyButton << m_saveButton << m_cancelButton << m_endButton
          << m_deleteButton;
    for (qsizetype i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

void MaintenanceWindow::openRecordSources()
{
    m_hostCases.open(m_database, Schema::maintenanceTable(DeviceKind::Host));
    m_monitorCases.open(m_database, Schema::maintenanceTable(DeviceKind::Monitor));
    m_printerCases.open(m_database, Schema::maintenanceTable(DeviceKind::Printer));
}

std::optional<DeviceKind> MaintenanceWindow::kindAt(int index)
{
    if (index < 0 || index >= kindCount)
        return std::nullopt;
    return static_cast<DeviceKind>(index);
}

DataControl& MaintenanceWindow::dataOf(int kind)
{
    switch (kind) {
    case 0:
        return m_hostCases;
    case 1:
        return m_monitorCases;
    case 2:
        return m_printerCases;
    default:
        throw AppError(ErrorNumber::SubscriptOutOfRange, u"沒有第 %1 種設備。"_s.arg(kind));
    }
}

bool MaintenanceWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        // The focus handler shows the kind that has the focus, and it is meant for the kind being
        // chosen. Two arrivals of the focus choose nothing and are passed over:
        // - the window coming back (its first showing, or after a message box) hands the focus to
        //   an option without the user moving it; on the first showing that would be "computer
        //   host", and an empty host table would blank the record the activation just showed;
        // - the focus landing on an option that is not selected (Tab, or the mouse press before
        //   the click selects it): showing that kind while another is selected would run the
        //   lookup against the selected kind, warn about a number nobody typed, and leave another
        //   kind's record in the boxes under the selected kind. The click that selects the option
        //   raises kindClicked, which runs the same handler.
        const auto* focus = static_cast<QFocusEvent*>(event);
        if (focus->reason() != Qt::ActiveWindowFocusReason) {
            for (int i = 0; i < kindCount; ++i) {
                if (watched == m_kindOptions(i) && m_kindOptions.isSelected(i))
                    runHandler([this, i] { kindFocused(i); });
            }
        }
    }
    return Form::eventFilter(watched, event);
}

void MaintenanceWindow::onLoad()
{
    m_registry.activationMode = Activation::FromRegistry;
}

void MaintenanceWindow::onActivate()
{
    // Always the first kind that has a record, in this order, whatever kind was in use before.
    if (m_hostCases.recordset().RecordCount() > 0) {
        showHostCase();
        selectKind(0, true);
    } else if (m_monitorCases.recordset().RecordCount() > 0) {
        showMonitorCase();
        selectKind(1, true);
    } else if (m_printerCases.recordset().RecordCount() > 0) {
        showPrinterCase();
        selectKind(2, true);
    } else {
        clearDisplay();
    }
    m_appending = false;
    m_modifying = false;
}

void MaintenanceWindow::kindClicked(int index)
{
    kindFocused(index);
}

void MaintenanceWindow::kindFocused(int index)
{
    // While a record is being entered or changed, choosing a kind only chooses where it will go.
    if (m_appending || m_modifying)
        return;
    if (dataOf(index).recordset().RecordCount() > 0) {
        switch (index) {
        case 0:
            showHostCase();
            break;
        case 1:
            showMonitorCase();
            break;
        default:
            showPrinterCase();
            break;
        }
    } else {
        // Also deselects the kind just chosen: an empty table leaves no kind selected.
        clearDisplay();
    }
}

void MaintenanceWindow::boxChanged(int index)
{
    if (index != 0 || m_appending || m_modifying)
        return;
    const QString text = m_boxes[0]->text();
    if (text.isEmpty())
        return;
    // With no kind selected there is nothing to check the number against or to search.
    const int kind = m_kindOptions.selectedIndex();
    if (kind < 0)
        return;
    const std::optional<qint16> n = m_cases.lookupNumber(text, *kindAt(kind));
    if (!n) {
        // A number the window wrote itself (another kind's record, shown under this kind) is
        // nothing the user typed wrong: it is only not looked up.
        if (!m_windowWritesGroupNumber)
            showRangeMessage();
        return;
    }
    Recordset& records = dataOf(kind).recordset();
    if (records.RecordCount() <= 0)
        return;
    // The condition is the number read, never the typed text.
    records.FindFirst(Schema::GroupNumber, *n);
    if (!records.NoMatch())
        kindFocused(kind);
    if (records.indexFoundWrongRecord() && !m_toldIndexDamaged) {
        m_toldIndexDamaged = true;
        MessageService::show(
            u"資料庫檔案「%1」的索引已損壞：它指出的紀錄不是要找的組別。本視窗已改為逐筆搜尋，"
            u"顯示的紀錄是正確的。請在結束本程式後執行「classroom-assets-admin check」檢查這個檔案，"
            u"並改用備份的檔案。"_s.arg(QDir::toNativeSeparators(m_database.path())),
            std::nullopt, MessageService::Icon::Warning, MessageService::Buttons::Ok,
            MessageService::Answer::Ok, this);
    }
}

void MaintenanceWindow::showRangeMessage()
{
    MessageService::show(rangePrompt, rangeTitle, MessageService::Icon::Warning, MessageService::Buttons::Ok,
                         MessageService::Answer::Ok, this);
}

void MaintenanceWindow::displayRecord(DataControl& source)
{
    Recordset& records = source.recordset();
    // Box 0 goes first, and writing it may look the number up and move this very record set:
    // each field after it is read when its box is filled, so the boxes show the record found.
    {
        const QScopedValueRollback<bool> windowWrites(m_windowWritesGroupNumber, true);
        writeBox(0, ValueConversion::displayText(records.Fields(Schema::GroupNumber).Value()));
    }
    for (int i = 1; i < boxCount; ++i) {
        const QVariant value = records.Fields(boxField(i)).Value();
        const bool shownEmpty = boxPlaces[i].date && ValueConversion::isZeroDate(value);
        writeBox(i, shownEmpty ? QString() : ValueConversion::displayText(value));
    }
    m_shown = MaintenanceCases::shownRecord(records);
}

void MaintenanceWindow::showHostCase()
{
    displayRecord(m_hostCases);
}

void MaintenanceWindow::showMonitorCase()
{
    displayRecord(m_monitorCases);
}

void MaintenanceWindow::showPrinterCase()
{
    displayRecord(m_printerCases);
}

void MaintenanceWindow::clearDisplay()
{
    for (int i = 0; i < kindCount; ++i)
        selectKind(i, false);
    const QScopedValueRollback<bool> windowWrites(m_windowWritesGroupNumber, true);
    for (int i = 0; i < boxCount; ++i)
        writeBox(i, QString());
    m_shown.reset();
}

void MaintenanceWindow::writeBox(int index, const QString& text)
{
    m_boxes.at(static_cast<std::size_t>(index))->setText(text);
    rethrowRaised();
}

void MaintenanceWindow::selectKind(int index, bool value)
{
    m_kindOptions.setSelected(index, value);
    rethrowRaised();
}

void MaintenanceWindow::focusKind(int index)
{
    m_kindOptions(index)->setFocus(Qt::OtherFocusReason);
    rethrowRaised();
}

void MaintenanceWindow::appendClicked()
{
    clearDisplay();
    // The option's focus handler runs inside setFocus, so the window is appending before the
    // focus moves: otherwise it would show the host record again in the boxes just emptied.
    m_appending = true;
    focusKind(0);
}

void MaintenanceWindow::modifyClicked()
{
    // As for "append &A": modifying first, so the focus handler leaves the boxes as they are.
    m_modifying = true;
    for (int i = 0; i < kindCount; ++i) {
        if (m_kindOptions.isSelected(i)) {
            focusKind(i);
            break;
        }
    }
}

void MaintenanceWindow::cancelClicked()
{
    m_appending = false;
    m_modifying = false;
    onActivate();
}

void MaintenanceWindow::endClicked()
{
    // Hidden, never destroyed: the modes, the kind, the boxes and every record set's current
    // record stay as they are for the next showing.
    if (m_mainWindow)
        m_mainWindow->setEnabled(true);
    hide();
    if (m_mainWindow)
        m_mainWindow->activateWindow();
}

void MaintenanceWindow::closeEvent(QCloseEvent* event)
{
    // The frame's close control leaves the window as "end &E" does; the main window has no way
    // of its own out of being disabled.
    event->ignore();
    runHandler([this] { endClicked(); });
}

void MaintenanceWindow::recover()
{
    // Nothing half done stays open, and every record set reads the file as it is now; the window
    // then comes up as on its activation, on the first kind that has a record.
    m_database.Rollback();
    for (DataControl* source : {&m_hostCases, &m_monitorCases, &m_printerCases})
        source->reopen(m_database);
    onActivate();
}
