// The maintenance window as drawn: places, colours, captions, font, pictures, lines, access keys and focus
// order.
#include "MaintenanceWindowFixture.h"
#include "controls/CommandButton.h"
#include "controls/Label.h"
#include "controls/Line.h"
#include "controls/OptionButton.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "room/Twips.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QColor rgb(int r, int g, int b)
{
    return QColor(r, g, b);
}

// The two background colours shared by the buttons, options and labels in captionsAndColours_data.
const QColor lightYellow = rgb(255, 255, 128);
const QColor lightGreen = rgb(128, 255, 128);

} // namespace

class MaintenanceLayout : public QObject
{
    Q_OBJECT

private slots:
    void windowHasItsSizeColourAndCaption()
    {
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        QCOMPARE(form.caption(), u"Form2"_s);
        // Scale sizes are in twips, at 15 to the pixel: 9870 x 7890 is 658 x 526 pixels, which the
        // 816 x 612 picture covers with room to spare.
        QCOMPARE(form.scaleWidth(), 9870);
        QCOMPARE(form.scaleHeight(), 7890);
        QCOMPARE(form.backColor(), rgb(128, 255, 255));
        // The collage covers the whole client area from the top-left corner.
        QCOMPARE(form.backgroundPicture().size(), QSize(816, 612));
        QVERIFY(form.backgroundPicture().width() >= form.width());
        QVERIFY(form.backgroundPicture().height() >= form.height());
    }

    // The values are twips and all multiples of 15, so they turn into whole pixels. Command1, for
    // instance, stands at 56, 8 and measures 83 x 35 pixels.
    void controlsStandWhereTheDrawingPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("frame"); // twips: left, top, width, height
        const auto row = [](const QString& name, int l, int t, int w, int h) {
            // newRow copies the tag, so the temporary byte array behind it may go away at the end
            // of the statement.
            QTest::newRow(name.toUtf8().constData()) << name << QRect(l, t, w, h);
        };
        row(u"Command1"_s, 840, 120, 1245, 525);
        row(u"Command2"_s, 2160, 120, 1245, 525);
        row(u"Command3"_s, 3480, 120, 1245, 525);
        row(u"Command4"_s, 4800, 120, 1245, 525);
        row(u"Command5"_s, 6120, 120, 1245, 525);
        row(u"Command6"_s, 8040, 120, 1245, 525);
        row(u"Label1"_s, 840, 1080, 1335, 465);
        row(u"Text1(0)"_s, 2520, 1080, 675, 405);
        row(u"Option1(0)"_s, 3600, 1080, 1245, 465);
        row(u"Option1(1)"_s, 5520, 1080, 1365, 465);
        row(u"Option1(2)"_s, 7560, 1080, 1425, 465);
        row(u"Label2"_s, 840, 1920, 1335, 240);
        row(u"Text1(1)"_s, 840, 2280, 1665, 405);
        row(u"Label3"_s, 840, 3120, 1365, 240);
        row(u"Text1(2)"_s, 840, 3480, 2505, 1575);
        row(u"Label4"_s, 3960, 1920, 1200, 240);
        row(u"Text1(3)"_s, 3960, 2280, 1665, 405);
        row(u"Label5"_s, 3960, 3120, 1275, 240);
        row(u"Text1(4)"_s, 3960, 3480, 2505, 1605);
        row(u"Label6"_s, 7080, 1920, 1185, 240);
        row(u"Text1(5)"_s, 7080, 2280, 1665, 405);
        row(u"Label7"_s, 7080, 3120, 1080, 240);
        row(u"Text1(6)"_s, 7080, 3480, 2415, 1515);
        row(u"Image1"_s, 720, 1440, 8400, 435);
        row(u"Image2"_s, 840, 2640, 8400, 480);
        row(u"Image3"_s, 2640, 2040, 1140, 855);
        row(u"Image4"_s, 5760, 2040, 1140, 855);
    }

    void controlsStandWhereTheDrawingPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QRect, frame);
        MaintenanceWindowFixture f;
        // Looks the control up by object name, where the index belongs to the name, as in
        // "Text1(0)". Asking for a plain QWidget lets one test serve every class of control.
        auto* control = f.create().findChild<QWidget*>(name);
        QVERIFY2(control, qPrintable(name));
        // geometry() is relative to the control's parent, so the values match as long as the
        // control sits directly on the window's client area.
        QCOMPARE(control->geometry(), twipsRect(frame.x(), frame.y(), frame.width(), frame.height()));
    }

    // Captions are compared as stored, with the "&" that marks the access key, not as they appear
    // on screen.
    void captionsAndColours_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QColor>("colour");
        const auto row = [](const QString& name, const QString& caption, const QColor& colour) {
            QTest::newRow(name.toUtf8().constData()) << name << caption << colour;
        };
        row(u"Command1"_s, u"append &A"_s, lightYellow);
        row(u"Command2"_s, u"modify &M"_s, lightYellow);
        row(u"Command3"_s, u"deleter &D"_s, lightYellow);
        row(u"Command4"_s, u"save &S"_s, lightGreen);
        row(u"Command5"_s, u"cancel &C"_s, lightGreen);
        row(u"Command6"_s, u"end &E"_s, lightGreen);
        row(u"Option1(0)"_s, u"computer host"_s, lightYellow);
        row(u"Option1(1)"_s, u"monitor"_s, lightGreen);
        row(u"Option1(2)"_s, u"printer"_s, lightGreen);
        row(u"Label1"_s, u"group number"_s, lightYellow);
        row(u"Label2"_s, u"fault date"_s, lightYellow);
        row(u"Label3"_s, u"fault cause"_s, lightYellow);
        row(u"Label4"_s, u"naintain date"_s, lightYellow);
        row(u"Label5"_s, u"maintain note"_s, lightYellow);
        row(u"Label6"_s, u"fix date"_s, lightGreen);
        row(u"Label7"_s, u"fix note"_s, lightGreen);
    }

    void captionsAndColours()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QColor, colour);
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        // A row does not say which class its control has. findChild with a class returns null when
        // the name belongs to another one, so the classes are tried in turn; a name that is no
        // button or option has to be a label.
        if (auto* button = form.findChild<CommandButton*>(name)) {
            QCOMPARE(button->caption(), caption);
            QCOMPARE(button->backColor(), colour);
        } else if (auto* option = form.findChild<OptionButton*>(name)) {
            QCOMPARE(option->caption(), caption);
            QCOMPARE(option->backColor(), colour);
            // An option has its own background but must keep the application's text colour.
            QCOMPARE(option->palette().color(QPalette::WindowText),
                     QApplication::palette().color(QPalette::WindowText));
        } else {
            auto* label = form.findChild<Label*>(name);
            QVERIFY2(label, qPrintable(name));
            QCOMPARE(label->caption(), caption);
            QCOMPARE(label->backColor(), colour);
        }
    }

    void everyControlUsesTheWindowFont()
    {
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        // The search goes through all levels, so widgets nested in a control, such as a box's
        // editor, are checked too.
        const QList<QWidget*> controls = form.findChildren<QWidget*>();
        // Guards against a loop over too few widgets. The 27 controls of the layout table alone
        // would not reach this number; the nested ones have to be found as well.
        QVERIFY(controls.size() > 30);
        for (QWidget* control : controls) {
            // The message carries the object name, since a bare failure in this loop would not
            // tell which control has the wrong font.
            QVERIFY2(control->font().family() == u"新細明體"_s, qPrintable(control->objectName()));
            QCOMPARE(control->font().pointSizeF(), 12.0);
            QCOMPARE(control->font().weight(), QFont::Normal);
        }
    }

    void boxesHaveOneLineOrSeveral()
    {
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        // The tall boxes take several lines: 2 under "fault cause", 4 under "maintain note" and 6
        // under "fix note". Group number and dates have one line.
        for (int i = 0; i < MaintenanceWindow::boxCount; ++i)
            QCOMPARE(form.box(i)->isMultiLine(), i == 2 || i == 4 || i == 6);
    }

    // Sizes are pixels and agree with the twips frames of the layout table: Image1 is 8400 x 435
    // twips, and at 15 to the pixel that is 560 x 29. A change to one table needs the same change
    // in the other.
    void picturesHaveTheirSizes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("Image1") << u"Image1"_s << QSize(560, 29);
        QTest::newRow("Image2") << u"Image2"_s << QSize(560, 32);
        QTest::newRow("Image3") << u"Image3"_s << QSize(76, 57);
        QTest::newRow("Image4") << u"Image4"_s << QSize(76, 57);
    }

    void picturesHaveTheirSizes()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        MaintenanceWindowFixture f;
        auto* picture = f.create().findChild<PictureBox*>(name);
        QVERIFY(picture);
        // First the picture's own size, then the control's; both must equal the same value.
        QCOMPARE(picture->picture().size(), size);
        // Drawn at the size of its frame, so nothing is stretched.
        QCOMPARE(picture->size(), size);
    }

    void bothArrowsShowTheSamePictureAndTheExitButtonItsBadge()
    {
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        // Compares what the pictures contain, so two separately loaded copies of the same image
        // also pass.
        QCOMPARE(form.firstArrow()->picture(), form.secondArrow()->picture());
        QCOMPARE(form.endButton()->picture().size(), QSize(160, 50));
        // The end button, Command6, is left out of the list because it is the one with a picture.
        for (int i : {1, 2, 3, 4, 5})
            QVERIFY(form.findChild<CommandButton*>(u"Command%1"_s.arg(i))->picture().isNull());
    }

    // Ends are in twips. Some lines overlap: the right side is drawn in two parts that share 3120
    // to 3240, and "below end" runs over the last stretch of "top of the work area". Colour and
    // width are therefore part of what identifies a line.
    void linesFrameTheWorkArea_data()
    {
        QTest::addColumn<int>("x1");
        QTest::addColumn<int>("y1");
        QTest::addColumn<int>("x2");
        QTest::addColumn<int>("y2");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<int>("width");
        const QColor white = rgb(255, 255, 255);
        const QColor pink = rgb(255, 128, 255);
        const QColor magenta = rgb(255, 0, 255);
        QTest::newRow("top of the work area") << 720 << 840 << 9600 << 840 << white << 3;
        QTest::newRow("foot of the work area") << 720 << 5160 << 9600 << 5160 << white << 3;
        QTest::newRow("left side") << 720 << 0 << 720 << 5160 << white << 3;
        QTest::newRow("right side, upper") << 9600 << 840 << 9600 << 3240 << white << 3;
        QTest::newRow("right side, lower") << 9600 << 3120 << 9600 << 5160 << white << 3;
        QTest::newRow("after the group number") << 3360 << 840 << 3360 << 1800 << white << 3;
        QTest::newRow("after computer host") << 5160 << 840 << 5160 << 1800 << white << 3;
        QTest::newRow("after monitor") << 7200 << 840 << 7200 << 1800 << white << 3;
        QTest::newRow("after the fault column") << 3600 << 3120 << 3600 << 5160 << white << 3;
        QTest::newRow("after the maintenance column") << 6720 << 3120 << 6720 << 5160 << white << 3;
        QTest::newRow("above end") << 7680 << 0 << 9600 << 0 << pink << 2;
        QTest::newRow("right of end") << 9600 << 0 << 9600 << 840 << pink << 2;
        QTest::newRow("below end") << 7680 << 840 << 9600 << 840 << pink << 2;
        QTest::newRow("left of end") << 7680 << 0 << 7680 << 840 << magenta << 2;
    }

    void linesFrameTheWorkArea()
    {
        QFETCH(int, x1);
        QFETCH(int, y1);
        QFETCH(int, x2);
        QFETCH(int, y2);
        QFETCH(QColor, colour);
        QFETCH(int, width);
        MaintenanceWindowFixture f;
        MaintenanceWindow& form = f.create();
        // The table has 14 different rows and each must match exactly one line, so with 14 lines
        // in all there is no room for one that the table does not list.
        QCOMPARE(form.lines().size(), 14);
        // The order of the ends counts: a line drawn from the second point to the first would look
        // the same but not compare equal.
        const QLine wanted(twipsPoint(x1, y1), twipsPoint(x2, y2));
        // Counts matches instead of stopping at the first, so a line drawn twice fails as well.
        int found = 0;
        for (const Line* line : form.lines()) {
            if (line->line() == wanted && line->color() == colour && line->borderWidth() == width)
                ++found;
        }
        QCOMPARE(found, 1);
    }

    void accessKeysPressTheirButtons_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<char>("letter");
        QTest::newRow("append") << u"Command1"_s << 'a';
        QTest::newRow("modify") << u"Command2"_s << 'm';
        QTest::newRow("deleter") << u"Command3"_s << 'd';
        QTest::newRow("save") << u"Command4"_s << 's';
        QTest::newRow("cancel") << u"Command5"_s << 'c';
        QTest::newRow("end") << u"Command6"_s << 'e';
    }

    // Listens to all six buttons, so the test fails both when the letter misses its button and
    // when it presses another one too.
    void accessKeysPressTheirButtons()
    {
        QFETCH(QString, name);
        QFETCH(char, letter);
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        // The spies are held by pointer because a QSignalSpy is a QObject and cannot be copied
        // into a list.
        QList<QSignalSpy*> spies;
        for (int i = 1; i <= 6; ++i)
            spies.append(new QSignalSpy(f->findChild<CommandButton*>(u"Command%1"_s.arg(i)),
                                        &QAbstractButton::clicked));
        f.altKey(letter);
        // Spy i - 1 belongs to button i. For letter 's' the name is Command4, so the spy at index
        // 3 must have one click and the other five none.
        for (int i = 1; i <= 6; ++i)
            QCOMPARE(spies.at(i - 1)->count(), u"Command%1"_s.arg(i) == name ? 1 : 0);
        qDeleteAll(spies);
    }

    void tabWalksKindsBoxesThenButtons()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        // Sets the starting point explicitly, so the walk does not depend on where opening the
        // window left the focus.
        f->kindOption(0)->setFocus(Qt::OtherFocusReason);
        // Sixteen stops and then the first one again, which shows that Tab wraps around. Command3
        // comes last among the buttons, after Command6, so the order differs from that on screen.
        const QStringList expected{
            u"Option1(0)"_s, u"Option1(1)"_s, u"Option1(2)"_s, u"Text1(0)"_s, u"Text1(1)"_s,  u"Text1(2)"_s,
            u"Text1(3)"_s,   u"Text1(4)"_s,   u"Text1(5)"_s,   u"Text1(6)"_s, u"Command1"_s,  u"Command2"_s,
            u"Command4"_s,   u"Command5"_s,   u"Command6"_s,   u"Command3"_s, u"Option1(0)"_s};
        QStringList walked;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            // Read anew at each step, before the key is sent, so the first entry is the starting
            // control itself.
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            // A box takes the focus in its editor.
            if (auto* box = qobject_cast<TextBox*>(focus->parentWidget()))
                focus = box;
            walked.append(focus->objectName());
            // The key goes to the widget that really has the focus, a box's editor and not the box
            // put into the variable above. Multi-line boxes must let Tab through as well, or the
            // walk would stop at Text1(2).
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(walked, expected);
    }

    // Writes a picture for people to look at. It is not compared with a reference; the test fails
    // only if the record is not shown or the file cannot be saved.
    void pictureOfTheWindowShowingARecord()
    {
        MaintenanceWindowFixture f;
        // The values follow the order of the boxes: group number, fault date, fault cause,
        // maintain date, maintain note, fix date, fix note. The two null values stand for a repair
        // that is not finished yet.
        QVERIFY(f.add(DeviceKind::Host,
                      {{12, u"2026-03-02"_s, u"開機後螢幕無畫面，風扇聲音很大。"_s, u"2026-03-05"_s,
                        u"更換電源供應器，清潔風扇。"_s, QVariant(), QVariant()}}));
        QVERIFY(f.open());
        // Makes sure the record is on display before the window is drawn into the file.
        QCOMPARE(f.boxes().at(0), u"12"_s);
        // mkpath also succeeds when the folder already exists, so repeated runs pass.
        // SCREENSHOT_DIR has to be defined as a string literal, since QStringLiteral accepts
        // nothing else.
        QVERIFY(QDir().mkpath(QStringLiteral(SCREENSHOT_DIR)));
        const QString file = QStringLiteral(SCREENSHOT_DIR) + u"/form2.png"_s;
        QVERIFY(f->grab().save(file));
    }
};

// The moc output included below belongs to the class above and needs its full declaration, so it
// has to stay at the end.
QTEST_MAIN(MaintenanceLayout)
#include "test_maintenance_layout.moc"
