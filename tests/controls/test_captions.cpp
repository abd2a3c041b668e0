// Label captions break at spaces onto the lines of their frame and show whole, at the windows'
// real sizes and in the font really used.
#include "Fonts.h"
#include "Label.h"
#include "Twips.h"

#include <QLabel>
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

// A letter cut by the frame leaves ink on the frame's edge. The left edge is left out: the text
// starts at it.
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
        QVERIFY(label.width() >= metrics.horizontalAdvance(label.Caption()));
        QVERIFY(label.height() < 2 * metrics.lineSpacing());
        QCOMPARE(inkOf(label.grab().toImage(), 0, label.backColor()).lines.size(), 1);
    }
};

QTEST_MAIN(CaptionWrapping)
#include "test_captions.moc"
