// The main window as laid out: places in twips, colours, captions, fonts, access keys and focus order.
#include "ClassroomFixture.h"
#include "assets/MainWindowArtwork.h"
#include "assets/MapPictures.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/PictureBox.h"
#include "room/Twips.h"

#include <QFontInfo>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Reads the geometry, colours, fonts and captions of one main window and compares them with tables
// of expected values. initTestCase builds the fixture and its window once; the tests share that
// window through m_form and change nothing in it, so their order does not matter. Controls are
// found by object name, with a zero-based array index as part of some names, or through the
// window's accessors. Expected places are written in twips and converted to pixels before
// comparing, 15 twips to the pixel, as the window's own size shows. cleanupTestCase drops the
// fixture at the end.
class MainWindowLayout : public QObject
{
    Q_OBJECT

private:
    // One fixture lasts through the whole run. m_form refers to the window it made and must not be
    // used once cleanupTestCase has reset this pointer.
    std::unique_ptr<ClassroomFixture> m_room;
    MainWindow* m_form = nullptr;

    // Searches all descendants of the window by object name. The result is null when no widget has
    // that name, so the caller checks it before use. It stands outside the slots section because
    // Qt Test runs private slots as tests.
    QWidget* control(const QString& name) const { return m_form->findChild<QWidget*>(name); }

private slots:
    void initTestCase()
    {
        m_room = std::make_unique<ClassroomFixture>();
        // No load() or start() follows here, so the tests see the window as its creation leaves
        // it.
        m_form = &m_room->create();
    }
    void cleanupTestCase() { m_room.reset(); }

    void window()
    {
        QCOMPARE(m_form->windowTitle(), u"Form1"_s);
        QCOMPARE(m_form->size(), QSize(712, 570)); // 10680 x 8550 twips
        QCOMPARE(m_form->backColor(), QColor(255, 192, 255));
        QCOMPARE(m_form->backgroundPicture().size(), QSize(556, 72));
        // The scale counts in twips while the size above counts in pixels: 712 x 15 = 10680 and
        // 570 x 15 = 8550.
        QCOMPARE(m_form->scaleWidth(), 10680);
        QCOMPARE(m_form->scaleHeight(), 8550);
    }

    // The index in an object name counts from 0 while seats and printers are numbered from 1, so
    // seat 9 is Image1(8). At 15 twips to the pixel, seat 1's frame of 930, 4590, 360, 390 becomes
    // 62, 306, 24, 26.
    void places_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("twipsFrame"); // left, top, width, height as laid out
        QTest::newRow("seat 1") << u"Image1(0)"_s << QRect(930, 4590, 360, 390);
        QTest::newRow("seat 8") << u"Image1(7)"_s << QRect(930, 1650, 360, 390);
        QTest::newRow("seat 9, lower than its column") << u"Image1(8)"_s << QRect(2280, 4560, 360, 390);
        // One picture height above seat 9: 4170 + 390 = 4560, so the two pictures touch without
        // overlapping.
        QTest::newRow("seat 10") << u"Image1(9)"_s << QRect(2280, 4170, 360, 390);
        QTest::newRow("seat 24") << u"Image1(23)"_s << QRect(2910, 1650, 360, 390);
        QTest::newRow("seat 32") << u"Image1(31)"_s << QRect(4590, 1650, 360, 390);
        QTest::newRow("seat 33") << u"Image1(32)"_s << QRect(5250, 4590, 360, 390);
        QTest::newRow("seat 41") << u"Image1(40)"_s << QRect(6600, 5460, 360, 390);
        QTest::newRow("seat 48") << u"Image1(47)"_s << QRect(6600, 2520, 360, 390);
        // Seats 48, 49 and 50 stand 450 twips apart (2520, 2070, 1620). With pictures 390 high
        // that leaves 60 twips, or 4 pixels, between them.
        QTest::newRow("seat 49") << u"Image1(48)"_s << QRect(6600, 2070, 360, 390);
        QTest::newRow("seat 50") << u"Image1(49)"_s << QRect(6600, 1620, 360, 390);
        QTest::newRow("seat 51") << u"Image1(50)"_s << QRect(3960, 5760, 360, 390);
        QTest::newRow("printer 1") << u"Image2(0)"_s << QRect(1320, 1440, 285, 285);
        QTest::newRow("printer 4") << u"Image2(3)"_s << QRect(7290, 1440, 285, 285);
        QTest::newRow("printer 5") << u"Image2(4)"_s << QRect(3480, 5880, 285, 285);
        QTest::newRow("device box 0") << u"Image3(0)"_s << QRect(960, 4770, 480, 510);
        QTest::newRow("device box 3") << u"Image3(3)"_s << QRect(3840, 5040, 480, 510);
        QTest::newRow("decoration") << u"Image4"_s << QRect(7920, 3480, 1500, 1200);
        QTest::newRow("asset detail") << u"Command1"_s << QRect(7920, 1560, 1515, 525);
        QTest::newRow("instrument maintain") << u"Command2"_s << QRect(7920, 2400, 1515, 525);
        QTest::newRow("END") << u"Command3"_s << QRect(7920, 5160, 1395, 525);
        // The grid's frame can be checked although it is hidden, because geometry() does not
        // depend on visibility.
        QTest::newRow("grid") << u"MSFlexGrid1"_s << QRect(3840, 7080, 1515, 765);
    }

    void places()
    {
        // The names and types fetched here must match the columns added in places_data.
        QFETCH(QString, name);
        QFETCH(QRect, twipsFrame);
        QWidget* widget = control(name);
        QVERIFY2(widget, qPrintable(name));
        // geometry() is relative to the parent widget, so a control moved into another container
        // would fail here even if it looked the same on the screen.
        QCOMPARE(widget->geometry(),
                 twipsRect(twipsFrame.x(), twipsFrame.y(), twipsFrame.width(), twipsFrame.height()));
    }

    void numberLabels_data()
    {
        // The edge beside the picture stays where the drawing puts it; the label is as wide as
        // its number in the font really used.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("fixedEdge"); // twips: the right edge left of a picture, else the left
        QTest::addColumn<bool>("leftOfPicture");
        QTest::addColumn<int>("top");
        QTest::addColumn<QColor>("colour");
        const QColor seat(255, 255, 128);
        const QColor printer(192, 255, 255);
        // The edge is 870 twips, or pixel 58. Seat 1's picture begins at 930 twips, or pixel 62,
        // so the number ends 4 pixels before it.
        QTest::newRow("seat 1") << u"Label1(0)"_s << u"1"_s << 780 + 90 << true << 4590 + 30 << seat;
        QTest::newRow("seat 2") << u"Label1(1)"_s << u"2"_s << 780 + 90 << true << 4170 + 60 << seat;
        QTest::newRow("seat 9") << u"Label1(8)"_s << u"9"_s << 2040 + 90 << true << 4560 + 90 << seat;
        QTest::newRow("seat 16") << u"Label1(15)"_s << u"16"_s << 2040 + 180 << true << 1650 + 60 << seat;
        QTest::newRow("seat 17") << u"Label1(16)"_s << u"17"_s << 3300 << false << 4590 + 60 << seat;
        QTest::newRow("seat 25") << u"Label1(24)"_s << u"25"_s << 4410 + 180 << true << 4590 + 60 << seat;
        QTest::newRow("seat 40") << u"Label1(39)"_s << u"40"_s << 5640 << false << 1650 + 60 << seat;
        // Seat 41's picture ends at 6600 + 360 = 6960 twips and its number begins at 7050, which
        // is 90 twips, or 6 pixels, further right.
        QTest::newRow("seat 41") << u"Label1(40)"_s << u"41"_s << 7050 << false << 5460 + 120 << seat;
        QTest::newRow("seat 49") << u"Label1(48)"_s << u"49"_s << 7050 << false << 2070 + 60 << seat;
        QTest::newRow("seat 50") << u"Label1(49)"_s << u"50"_s << 7050 << false << 1620 + 90 << seat;
        QTest::newRow("seat 51") << u"Label1(50)"_s << u"51"_s << 4320 << false << 5880 << seat;
        QTest::newRow("printer 1") << u"Label2(0)"_s << u"1"_s << 1080 + 90 << true << 1440 << printer;
        QTest::newRow("printer 5") << u"Label2(4)"_s << u"5"_s << 3360 + 90 << true << 5880 << printer;
    }

    void numberLabels()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(int, fixedEdge);
        QFETCH(bool, leftOfPicture);
        QFETCH(int, top);
        QFETCH(QColor, colour);
        // The lookup is by type as well as name, so the null check below catches a missing label
        // and also a control of another class under this name.
        auto* label = m_form->findChild<Label*>(name);
        QVERIFY(label);
        QCOMPARE(label->caption(), caption);
        QCOMPARE(label->backColor(), colour);
        const QRect frame = label->geometry();
        QCOMPARE(frame.top(), twips(top));
        // Only the edge towards the picture is compared, since the width follows the font. Left
        // plus width gives that edge; QRect::right() would be one pixel less. For seat 1, a label
        // 8 pixels wide has to start at 50 to end at 58.
        if (leftOfPicture)
            QCOMPARE(frame.left() + frame.width(), twips(fixedEdge));
        else
            QCOMPARE(frame.left(), twips(fixedEdge));
        const QFontMetrics metrics(label->font());
        // Lower bounds, not exact sizes: the number must fit without being cut off, whatever font
        // the system supplies.
        QVERIFY(frame.width() >= metrics.horizontalAdvance(caption));
        QVERIFY(frame.height() >= metrics.height());
        // No font of the window's own: the system's default.
        QCOMPARE(label->font(), QApplication::font());
    }

    // numberLabels looks closely at chosen labels; this one goes through the full range by index,
    // where label k must read k + 1.
    void everySeatAndPrinterHasItsNumber()
    {
        for (int k = 0; k < MainWindow::seatCount; ++k)
            QCOMPARE(m_form->seatNumber(k)->caption(), QString::number(k + 1));
        for (int k = 0; k < MainWindow::printerCount; ++k)
            QCOMPARE(m_form->printerNumber(k)->caption(), QString::number(k + 1));
    }

    // The end points are in twips, but the width is compared as it stands, without conversion.
    void lines_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QLine>("twipsLine");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("width");
        const QColor blue(0, 0, 255), red(255, 0, 0), darkRed(192, 0, 0), green(0, 255, 0),
            darkGreen(0, 192, 0), brown(192, 64, 0), paleCyan(128, 255, 255);
        QTest::newRow("Line10(1)") << u"Line10(1)"_s << QLine(1320, 1860, 1320, 5010) << blue << 4;
        QTest::newRow("Line2") << u"Line2"_s << QLine(6360, 1800, 6360, 5880) << blue << 4;
        QTest::newRow("Line1") << u"Line1"_s << QLine(3000, 5160, 4920, 5160) << red << 4;
        QTest::newRow("Line3") << u"Line3"_s << QLine(1440, 5160, 2640, 5160) << darkRed << 4;
        QTest::newRow("Line14") << u"Line14"_s << QLine(1320, 5400, 3840, 5400) << green << 4;
        QTest::newRow("Line27") << u"Line27"_s << QLine(780, 4920, 990, 4920) << green << 2;
        QTest::newRow("Line29") << u"Line29"_s << QLine(4380, 4890, 4650, 4890) << green << 1;
        // This line runs upwards, from 1680 to 1560. QLine equality compares start with start and
        // end with end, so the same stroke with its ends swapped would fail.
        QTest::newRow("Line8") << u"Line8"_s << QLine(4800, 1680, 4800, 1560) << paleCyan << 2;
        QTest::newRow("Line31") << u"Line31"_s << QLine(3720, 6000, 3870, 6000) << paleCyan << 2;
        QTest::newRow("Line17") << u"Line17"_s << QLine(7680, 5880, 7680, 1080) << brown << 3;
        QTest::newRow("Line20") << u"Line20"_s << QLine(7680, 4800, 9600, 4800) << darkGreen << 3;
        QTest::newRow("Line22") << u"Line22"_s << QLine(360, 6480, 9600, 6480) << darkGreen << 6;
    }

    void lines()
    {
        QFETCH(QString, name);
        QFETCH(QLine, twipsLine);
        QFETCH(QColor, colour);
        QFETCH(int, width);
        Line* line = m_form->line(name);
        QVERIFY2(line, qPrintable(name));
        // Each end is converted by itself. Line22, from (360, 6480) to (9600, 6480), is expected
        // from pixel (24, 432) to (640, 432).
        QCOMPARE(line->line(), QLine(twipsPoint(twipsLine.x1(), twipsLine.y1()),
                                     twipsPoint(twipsLine.x2(), twipsLine.y2())));
        QCOMPARE(line->color(), colour);
        QCOMPARE(line->borderWidth(), width);
        // A line is a widget and may lie over others. With this attribute mouse events pass it by
        // and reach what is beneath.
        QVERIFY(line->testAttribute(Qt::WA_TransparentForMouseEvents));
    }

    void seventyEightLinesWithFiftyStubs()
    {
        // The total includes the stubs Line11(0) to Line11(49), which leaves 28 lines with other
        // names.
        QCOMPARE(m_form->lines().size(), 78);
        for (int k = 0; k < MainWindow::stubCount; ++k) {
            Line* stub = m_form->line(u"Line11(%1)"_s.arg(k));
            QVERIFY(stub);
            QCOMPARE(stub->color(), QColor(0, 255, 255));
            QCOMPARE(stub->borderWidth(), 1);
            // Both ends are at one height, so y1 alone can stand for the stub in the comparison
            // with the seat.
            QCOMPARE(stub->line().y1(), stub->line().y2());
            // At the height of its seat's picture.
            const QRect seat = m_form->seatPicture(k)->geometry();
            // QRect::bottom() is top + height - 1, and both comparisons are strict. Seat 8's
            // picture covers pixel rows 110 to 135, so its stub has to lie in rows 111 to 134.
            QVERIFY(stub->line().y1() > seat.top() && stub->line().y1() < seat.bottom());
        }
        QVERIFY(!m_form->line(u"Line11(50)"_s));                         // seat 51 has none
        QCOMPARE(m_form->line(u"Line11(7)"_s)->line().x1(), twips(840)); // seat 8's stub
    }

    void buttonsAndTitle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The ampersand marks the access key, here Alt+S. The caption is compared with the mark in
        // it, so a lost or changed key fails as well.
        QTest::newRow("Command1") << u"Command1"_s << u"asset detail &S"_s;
        QTest::newRow("Command2") << u"Command2"_s << u"instrument maintain &M"_s;
        QTest::newRow("Command3") << u"Command3"_s << u"END &E"_s;
    }

    void buttonsAndTitle()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        auto* button = m_form->findChild<CommandButton*>(name);
        QVERIFY(button);
        QCOMPARE(button->caption(), caption);
        QCOMPARE(button->backColor(), QColor(255, 128, 255));
        QCOMPARE(button->font().pointSizeF(), 12.0);
        QCOMPARE(button->font().weight(), QFont::Normal);
        // 新細明體, or the face that stands in for it: a face that has the Chinese characters.
        QVERIFY2(QStringList({u"新細明體"_s, u"PMingLiU"_s, u"Liberation Serif"_s, u"AR PL UMing TW"_s})
                     .contains(QFontInfo(button->font()).family()),
                 qPrintable(QFontInfo(button->font()).family()));
        // The colour is drawn, not left to the style (near the right edge, clear of caption and picture).
        QCOMPARE(button->grab().toImage().pixelColor(button->width() - 4, button->height() / 2),
                 QColor(255, 128, 255));
    }

    void pictures()
    {
        QCOMPARE(m_form->endButton()->picture().size(), QSize(160, 50));
        QVERIFY(m_form->assetDetailButton()->picture().isNull());
        // At its natural size the picture is not stretched to the frame. The two agree here: 1500
        // x 1200 twips are 100 x 80 pixels, the size expected of the picture.
        QCOMPARE(m_form->decoration()->sizing(), PictureBox::Sizing::NaturalSize);
        QCOMPARE(m_form->decoration()->picture().size(), QSize(100, 80));
        for (int k = 0; k < MainWindow::deviceBoxCount; ++k)
            QCOMPARE(m_form->deviceBox(k)->picture(), Artwork::deviceBox());
        QCOMPARE(m_form->titleLine()->caption(), u"Computer Class Asset Management System"_s);
        // Its frame as laid out, wider only where the face in use needs it for the whole title.
        const QRect title = m_form->titleLine()->geometry();
        QCOMPARE(title.topLeft(), twipsPoint(1560, 6600));
        QCOMPARE(title.height(), twips(375));
        // 5055 twips are 337 pixels. A size hint of 350 would raise the expected width to 350,
        // while one of 300 would leave it at 337.
        QCOMPARE(title.width(), qMax(twips(5055), m_form->titleLine()->sizeHint().width()));
        QCOMPARE(m_form->titleLine()->backColor(), QColor(255, 192, 255));
        QCOMPARE(m_form->titleLine()->font().pointSizeF(), 14.25);
        // QFontInfo tells the face really used, not the one asked for, so this also fails when the
        // title's font falls back to the system's default.
        QVERIFY(QFontInfo(m_form->titleLine()->font()).family() != QFontInfo(QApplication::font()).family());
    }

    void gridIsHiddenAtItsPlace()
    {
        QVERIFY(m_form->assetGrid());
        // isHidden() tells the grid's own state. isVisible() would be false for any child of a
        // window that has not been shown, and so would prove nothing.
        QVERIFY(m_form->assetGrid()->isHidden());
    }

    void recordSourcesAreOpenBeforeTheWindowShows()
    {
        // The position in this list is part of the check: entry 0 must carry the caption Data1 and
        // entry 5 Data6. A new source put in the middle would shift the captions expected of those
        // after it.
        const QList<std::pair<DataControl*, QString>> sources{
            {&m_form->hostAssets(), Schema::assetTable(DeviceKind::Host)},
            {&m_form->monitorAssets(), Schema::assetTable(DeviceKind::Monitor)},
            {&m_form->printerAssets(), Schema::assetTable(DeviceKind::Printer)},
            {&m_form->hostCases(), Schema::maintenanceTable(DeviceKind::Host)},
            {&m_form->monitorCases(), Schema::maintenanceTable(DeviceKind::Monitor)},
            {&m_form->printerCases(), Schema::maintenanceTable(DeviceKind::Printer)},
        };
        for (int i = 0; i < sources.size(); ++i) {
            QVERIFY(sources[i].first->isOpen());
            QCOMPARE(sources[i].first->caption(), u"Data%1"_s.arg(i + 1));
            QCOMPARE(sources[i].first->recordSource(), sources[i].second);
        }
    }
};

// Supplies main() with a QApplication, which must exist before the fixture creates its first
// widget.
QTEST_MAIN(MainWindowLayout)
#include "test_main_window_layout.moc"
