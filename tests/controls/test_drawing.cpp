// Labels that size themselves to their text, and lines that are drawn but never take the mouse.
#include "controls/Label.h"
#include "controls/Line.h"
#include "room/Twips.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Checks the conversion of twips and colours, the growth of labels that size themselves, and a
// line laid across a button. Expected values are in pixels, while the controls are placed in twips
// at 15 to the pixel. The line is tested first by its pixels, then by a click sent to whichever
// child lies at that point.
class DrawingControls : public QObject
{
    Q_OBJECT

private slots:
    void twipsAndColours_data()
    {
        QTest::addColumn<int>("twipsValue");
        QTest::addColumn<int>("pixels");
        QTest::newRow("client width") << 10680 << 712;
        QTest::newRow("client height") << 8550 << 570;
        // 250 / 15 is 16.67, which must give 17; cutting off the fraction would give 16.
        QTest::newRow("label height, rounded") << 250 << 17;
        QTest::newRow("one digit") << 90 << 6;
        QTest::newRow("seat top") << 4590 << 306;
    }

    void twipsAndColours()
    {
        QFETCH(int, twipsValue);
        QFETCH(int, pixels);
        QCOMPARE(twips(twipsValue), pixels);
        // &H00BBGGRR: red is the lowest byte.
        QCOMPARE(vbColor(0x000040C0), QColor(192, 64, 0));
        // The lowest byte, 0x80, gives red 128; the two above it give green and blue 255.
        QCOMPARE(vbColor(0x00FFFF80), QColor(128, 255, 255));
    }

    void autoSizeKeepsTheAnchoredEdge_data()
    {
        QTest::addColumn<int>("anchor");
        QTest::newRow("grows right") << int(Qt::AlignLeft);
        QTest::newRow("grows left") << int(Qt::AlignRight);
    }

    void autoSizeKeepsTheAnchoredEdge()
    {
        QFETCH(int, anchor);
        QWidget parent;
        auto* label = new Label(&parent);
        // In pixels this is 12 by 17 at (136, 226), too small for the text set below, so the label
        // has to grow.
        label->setFrame(2040, 3390, 180, 250);
        const QRect documented = label->geometry();
        label->setAutoSize(true, Qt::AlignmentFlag(anchor));
        QFont big = label->font();
        big.setPixelSize(30);
        // Font and caption change after auto-sizing is on, so the label must resize itself without
        // another call.
        label->setFont(big);
        label->setCaption(u"12"_s);

        const QRect now = label->geometry();
        QCOMPARE(now.top(), documented.top());
        if (anchor == Qt::AlignLeft)
            QCOMPARE(now.left(), documented.left());
        else
            QCOMPARE(now.right(), documented.right());
        QVERIFY(now.width() >= QFontMetrics(big).horizontalAdvance(u"12"_s));
        QVERIFY(now.height() >= QFontMetrics(big).height());
    }

    void aLineIsDrawnAndClicksGoThroughIt()
    {
        QWidget parent;
        parent.resize(200, 100);
        auto* button = new QPushButton(u"under"_s, &parent);
        button->setGeometry(20, 20, 160, 60);
        // In pixels the line runs from (20, 50) to (180, 50). Created after the button, it is
        // stacked above it.
        auto* line = new Line(&parent, 300, 750, 2700, 750, 0x000000FF, 4); // red, across the button
        QCOMPARE(line->line(), QLine(20, 50, 180, 50));
        QCOMPARE(line->color(), QColor(255, 0, 0));

        const QImage drawn = parent.grab().toImage();
        QCOMPARE(drawn.pixelColor(100, 50), QColor(255, 0, 0));
        QCOMPARE(drawn.pixelColor(100, 51), QColor(255, 0, 0)); // 4 pixels wide

        QSignalSpy clicks(button, &QPushButton::clicked);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        // The mouse finds the button beneath the line, as Qt routes a real click.
        QCOMPARE(parent.childAt(100, 50), button);
        // mouseClick delivers to the widget it is given, so the target comes from childAt. The
        // point becomes (80, 30) in the button's own coordinates.
        QTest::mouseClick(parent.childAt(100, 50), Qt::LeftButton, Qt::NoModifier,
                          button->mapFrom(&parent, QPoint(100, 50)));
        QCOMPARE(clicks.count(), 1);
    }
};

QTEST_MAIN(DrawingControls)
#include "test_drawing.moc"
