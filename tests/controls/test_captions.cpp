// Option and label captions break at spaces onto the lines of their frame and show whole, at the
// windows' real sizes and in the font really used.
#include "controls/Label.h"
#include "controls/OptionButton.h"
#include "room/Fonts.h"
#include "room/Twips.h"

#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr qreal pointSize = 12;
constexpr quint32 lightYellow = 0x0080FFFF;

// Where a caption's letters were drawn, right of `fromX`: each line is a run of rows holding
// something other than the background.
struct Ink
{
    QList<QRect> lines;
    QRect bounds;
};

Ink inkOf(const QImage& picture, int fromX, const QColor& background)
{
    Ink ink;
    bool inLine = false;
    for (int y = 0; y < picture.height(); ++y) {
        QRect row;
        for (int x = fromX; x < picture.width(); ++x) {
            if (picture.pixelColor(x, y) != background)
                row |= QRect(x, y, 1, 1);
        }
        if (!row.isNull()) {
            if (!inLine)
                ink.lines.append(QRect());
            ink.lines.last() |= row;
            ink.bounds |= row;
        }
        inLine = !row.isNull();
    }
    return ink;
}

// A letter cut by the frame leaves ink on the frame's edge. The left edge is left out: a label's
// text starts at it, and an option's starts beside the indicator.
bool clearOfTheEdges(const QRect& ink, const QSize& frame)
{
    return ink.top() > 0 && ink.bottom() < frame.height() - 1 && ink.right() < frame.width() - 1;
}

QString describe(const Ink& ink, const QSize& frame)
{
    return u"%1 line(s) at %2,%3 %4x%5 in %6x%7"_s.arg(ink.lines.size())
        .arg(ink.bounds.x())
        .arg(ink.bounds.y())
        .arg(ink.bounds.width())
        .arg(ink.bounds.height())
        .arg(frame.width())
        .arg(frame.height());
}

int besideIndicator(const QRadioButton& button)
{
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    return button.style()->subElementRect(QStyle::SE_RadioButtonContents, &option, &button).left();
}

void setUp(OptionButton& option, const QString& caption, int width, int height)
{
    option.setFont(Fonts::classroomFont(pointSize));
    option.setFrame(0, 0, width, height);
    option.setBackColor(lightYellow);
    option.setCaption(caption);
}

void setUp(Label& label, const QString& caption, int width, int height)
{
    label.setFont(Fonts::classroomFont(pointSize));
    label.setFrame(0, 0, width, height);
    label.setBackColor(lightYellow);
    label.setCaption(caption);
}

} // namespace

class CaptionWrapping : public QObject
{
    Q_OBJECT

private slots:
    void optionCaptionBreaksToItsFrame_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("lines");
        QTest::newRow("two words, two lines") << u"computer host"_s << 1245 << 2;
        QTest::newRow("one word stays on one line") << u"monitor"_s << 1365 << 1;
        // Drawn, the ampersand would make the first line too wide for the frame.
        QTest::newRow("the access key's ampersand takes no room") << u"com&puter host"_s << 1245 << 2;
    }

    void optionCaptionBreaksToItsFrame()
    {
        // The frame of the maintenance window's options, 465 twips high.
        QFETCH(QString, caption);
        QFETCH(int, width);
        QFETCH(int, lines);
        OptionButton option;
        setUp(option, caption, width, 465);
        QCOMPARE(option.size(), twipsRect(0, 0, width, 465).size());

        const Ink ink = inkOf(option.grab().toImage(), besideIndicator(option), option.backColor());
        const QString seen = describe(ink, option.size());
        QVERIFY2(ink.lines.size() == lines, qPrintable(seen));
        QVERIFY2(clearOfTheEdges(ink.bounds, option.size()), qPrintable(seen));
    }

    void optionOnOneLineIsDrawnAsTheStyleDrawsIt_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("focused");
        QTest::newRow("fits, not selected") << u"monitor"_s << 465 << false << false;
        QTest::newRow("fits, selected, with the focus") << u"monitor"_s << 465 << true << true;
        // Broken, the second word would go below the frame, out of sight; on the one line it
        // shows in part.
        QTest::newRow("too wide for a frame one line high") << u"computer host"_s << 240 << false << false;
    }

    void optionOnOneLineIsDrawnAsTheStyleDrawsIt()
    {
        // The indicator, the background, the text and the focus frame, pixel for pixel.
        QFETCH(QString, caption);
        QFETCH(int, height);
        QFETCH(bool, selected);
        QFETCH(bool, focused);
        QWidget window;
        window.resize(300, 60);
        auto* option = new OptionButton(&window);
        setUp(*option, caption, 1365, height);
        auto* plain = new QRadioButton(caption, &window);
        plain->setFont(option->font());
        plain->setGeometry(option->geometry().translated(150, 0));
        plain->setPalette(option->palette());
        plain->setAutoFillBackground(true);
        plain->setAutoExclusive(false);
        option->setChecked(selected);
        plain->setChecked(selected);
        if (!focused) {
            QCOMPARE(option->grab().toImage(), plain->grab().toImage());
            return;
        }
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Reached by the keyboard, as the style frames only a focus the keyboard moved.
        option->setFocus();
        QTest::keyClick(option, Qt::Key_Tab);
        QVERIFY(plain->hasFocus());
        const QImage expected = plain->grab().toImage();
        QTest::keyClick(plain, Qt::Key_Backtab);
        QVERIFY(option->hasFocus());
        QCOMPARE(option->grab().toImage(), expected);
    }

    void clickOnTheSecondLineSelects()
    {
        QWidget window;
        auto* option = new OptionButton(&window);
        setUp(*option, u"computer host"_s, 1245, 465);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const Ink ink = inkOf(option->grab().toImage(), besideIndicator(*option), option->backColor());
        QCOMPARE(ink.lines.size(), 2);

        // The foot of the lower line's letters, below where a single line would stand.
        const QRect lower = ink.lines.last();
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(lower.center().x(), lower.bottom()));
        QVERIFY(option->isChecked());
    }

    void labelCaptionBreaksToItsFrame()
    {
        Label label;
        setUp(label, u"group number"_s, 1335, 465);
        QCOMPARE(label.size(), twipsRect(0, 0, 1335, 465).size());

        const Ink ink = inkOf(label.grab().toImage(), 0, label.backColor());
        const QString seen = describe(ink, label.size());
        QVERIFY2(ink.lines.size() == 2, qPrintable(seen));
        QVERIFY2(clearOfTheEdges(ink.bounds, label.size()), qPrintable(seen));
    }

    void labelOnOneLineIsDrawnAsQtDrawsIt_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("height");
        QTest::newRow("fits a frame of two lines") << u"group"_s << 465;
        // Broken, the second word would go below the frame, out of sight.
        QTest::newRow("too wide for a frame one line high") << u"naintain date"_s << 240;
    }

    void labelOnOneLineIsDrawnAsQtDrawsIt()
    {
        QFETCH(QString, caption);
        QFETCH(int, height);
        Label label;
        setUp(label, caption, 1200, height);
        QLabel plain(caption);
        plain.setFont(label.font());
        plain.setGeometry(label.geometry());
        plain.setPalette(label.palette());
        plain.setAutoFillBackground(true);
        plain.setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QCOMPARE(label.grab().toImage(), plain.grab().toImage());
    }

    void labelSizedToItsTextKeepsOneLine()
    {
        // The frame would hold two lines; the label grows to the caption instead. A caption this
        // long is one that QLabel, left to break lines, would rather size to two.
        Label label;
        setUp(label, u"Computer Class Asset Management System"_s, 600, 465);
        label.setAutoSize(true);
        const QFontMetrics metrics(label.font());
        QVERIFY(label.width() >= metrics.horizontalAdvance(label.caption()));
        QVERIFY(label.height() < 2 * metrics.lineSpacing());
        QCOMPARE(inkOf(label.grab().toImage(), 0, label.backColor()).lines.size(), 1);
    }
};

QTEST_MAIN(CaptionWrapping)
#include "test_captions.moc"
