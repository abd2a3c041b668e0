/*
 * Draws four fixed pictures in code, on transparent canvases measured in pixels. Each picture
 * function gets a canvas and a prepared painter through Artwork::Painting, then works from back to
 * front, because later shapes cover earlier ones. The functions share no state and can be called
 * in any order. The banner spaces its circles and motto by the length of bannerName(); the other
 * positions are literal coordinates, so changing a canvas size does not rescale what is drawn on
 * it.
 */
#include "assets/MainWindowArtwork.h"

#include "assets/ArtworkPainting.h"

#include <QPainterPath>

using namespace Qt::Literals::StringLiterals;

namespace Artwork {

QString bannerName()
{
    return u"明德科技學院"_s;
}

QString bannerSubtitle()
{
    return u"Mingde Institute of Technology \u00B7 Computer Classroom"_s;
}

QImage banner()
{
    QImage image = Painting::canvas(QSize(556, 72));
    QPainter p(&image);
    Painting::prepare(p);

    // A soft ribbon behind everything, fading into the window's pink on the right.
    QLinearGradient ribbon(0, 0, 556, 0);
    ribbon.setColorAt(0, QColor(0xFF, 0xF4, 0xFF));
    ribbon.setColorAt(0.7, QColor(0xFF, 0xDC, 0xFF));
    ribbon.setColorAt(1, QColor(0xFF, 0xC0, 0xFF, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(ribbon);
    // The ribbon reaches x 562, past the 556 px canvas, so its right-hand rounded corners are cut
    // off. This does not show, because the gradient has faded to alpha 0 there.
    p.drawRoundedRect(QRectF(2, 2, 560, 68), 10, 10);

    const QString name = bannerName();
    constexpr qreal diameter = 44;
    constexpr qreal step = 50;
    constexpr qreal left = 12;
    constexpr qreal top = 3;
    const QFont glyph = Painting::chineseFont(27, true);
    for (int i = 0; i < name.size(); ++i) {
        const QRectF circle(left + i * step, top, diameter, diameter);
        // The light centre sits 8 px up and left of the circle's centre, which makes the disc look
        // like a ball. The radius is 44 * 0.75 = 33, about the distance to the far lower right
        // edge, so the blue is strongest there.
        QRadialGradient fill(circle.center() - QPointF(8, 8), diameter * 0.75);
        fill.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
        fill.setColorAt(1, QColor(0xC8, 0xD8, 0xFF));
        p.setPen(QPen(QColor(0x3A, 0x2A, 0x8C), 2.2));
        p.setBrush(fill);
        p.drawEllipse(circle);
        p.setPen(QPen(QColor(0x8C, 0x7C, 0xD8), 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle.adjusted(3.5, 3.5, -3.5, -3.5));
        p.setFont(glyph);
        p.setPen(QColor(0x28, 0x14, 0x70));
        // Takes one UTF-16 unit per circle. That equals one character for the present name; a
        // character stored as a surrogate pair would be split over two circles.
        p.drawText(circle, Qt::AlignCenter, name.mid(i, 1));
    }

    // To the right of the circles, a small classroom motto in the same hand.
    p.setFont(Painting::chineseFont(20, true));
    p.setPen(QColor(0x6A, 0x20, 0x80));
    // The name is a few characters, so its count converts to a double exactly.
    const qreal circlesWidth = static_cast<qreal>(name.size()) * step;
    // With six characters the circles take 6 * 50 = 300 px, so the motto starts at 12 + 300 + 10 =
    // 322. A longer name pushes it to the right and towards the canvas edge at 556.
    p.drawText(QRectF(left + circlesWidth + 10, top, 240, diameter), Qt::AlignVCenter | Qt::AlignLeft,
               u"電腦教室"_s);

    p.setFont(Painting::latinFont(13, true));
    p.setPen(QColor(0x3A, 0x2A, 0x8C));
    // The circles end at y 3 + 44 = 47, so a box starting at 50 keeps the subtitle clear of them.
    p.drawText(QRectF(left + 2, 50, 540, 20), Qt::AlignVCenter | Qt::AlignLeft, bannerSubtitle());
    return image;
}

QImage exitEmblem()
{
    QImage image = Painting::canvas(QSize(160, 50));
    QPainter p(&image);
    Painting::prepare(p);

    // A gold ring, open in the middle so a button's own colour shows through it.
    const QRectF oval(3, 3, 154, 44);
    QPainterPath ring;
    ring.addEllipse(oval);
    // A painter path fills by the odd-even rule by default, so the second ellipse inside the first
    // becomes a hole and not a second layer of gold.
    ring.addEllipse(oval.adjusted(7, 7, -7, -7));
    QLinearGradient gold(0, oval.top(), 0, oval.bottom());
    gold.setColorAt(0, QColor(0xFF, 0xF0, 0xA0));
    gold.setColorAt(1, QColor(0xE0, 0xA8, 0x30));
    p.setPen(QPen(QColor(0xA0, 0x20, 0x20), 2));
    p.setBrush(gold);
    p.drawPath(ring);

    // A door with an arrow leaving it, on the left of the middle: a button shows only the centre
    // of the emblem, with its caption in the middle.
    const QRectF door(35, 14, 11, 22);
    // The door has to fit inside the hole of the ring. At y 14 the hole begins near x 32, so the
    // door's corner at x 35 just clears the gold; moving it further left or up would make them
    // overlap.
    p.setPen(QPen(QColor(0x60, 0x28, 0x08), 1.2));
    p.setBrush(QColor(0xB0, 0x60, 0x28));
    p.drawRect(door);
    p.setBrush(QColor(0xFF, 0xE0, 0x60));
    p.drawEllipse(QPointF(door.right() - 2.5, door.center().y() + 1), 1.1, 1.1);
    p.setPen(QPen(QColor(0xC0, 0x10, 0x10), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The shaft starts at x 44, inside the door that ends at 46, so the arrow appears to come out
    // of it.
    p.drawLine(QPointF(44, 25), QPointF(54, 25));
    QPainterPath head;
    head.moveTo(50.5, 20.5);
    head.lineTo(55, 25);
    head.lineTo(50.5, 29.5);
    // Without this the open arrow head would be closed and filled with the yellow of the door
    // knob.
    p.setBrush(Qt::NoBrush);
    p.drawPath(head);
    return image;
}

QImage decoration()
{
    QImage image = Painting::canvas(QSize(100, 80));
    QPainter p(&image);
    Painting::prepare(p);

    // Clipboard board and clip.
    p.setPen(QPen(QColor(0x6A, 0x40, 0x18), 1.5));
    p.setBrush(QColor(0xC8, 0x8C, 0x4C));
    p.drawRoundedRect(QRectF(18, 6, 52, 70), 4, 4);
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.drawRect(QRectF(23, 14, 42, 57));
    p.setPen(QPen(QColor(0x50, 0x50, 0x58), 1.2));
    p.setBrush(QColor(0xB8, 0xB8, 0xC0));
    p.drawRoundedRect(QRectF(34, 2, 20, 9), 2.5, 2.5);

    // Checklist rows: ticked, ticked, crossed, open.
    const QColor tick(0x10, 0x90, 0x20);
    const QColor cross(0xD0, 0x18, 0x18);
    // The boxes start at y 21, 33, 45 and 57 and are 7 px high, so the last ends at 64, above the
    // sheet's lower edge at 71. The fourth row takes neither branch below, which leaves its box
    // empty, and its line is shorter.
    for (int row = 0; row < 4; ++row) {
        const qreal y = 21 + row * 12;
        p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(27, y, 7, 7));
        p.setPen(QPen(QColor(0x70, 0x80, 0xB0), 1.4));
        p.drawLine(QPointF(38, y + 3.5), QPointF(row == 3 ? 52 : 60, y + 3.5));
        if (row < 2) {
            p.setPen(QPen(tick, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath mark;
            mark.moveTo(28, y + 3.5);
            mark.lineTo(30.5, y + 6);
            // The stroke ends 1.5 px right of the box and 1 px above it, like a tick made by hand.
            mark.lineTo(35.5, y - 1);
            p.setBrush(Qt::NoBrush);
            p.drawPath(mark);
        } else if (row == 2) {
            p.setPen(QPen(cross, 1.8, Qt::SolidLine, Qt::RoundCap));
            p.drawLine(QPointF(28.5, y + 1.5), QPointF(32.5, y + 5.5));
            p.drawLine(QPointF(32.5, y + 1.5), QPointF(28.5, y + 5.5));
        }
    }

    // A pencil leaning on the right.
    p.save();
    // The pencil is drawn upright around its own origin and then placed as a whole. Positive
    // angles turn clockwise, so its rubber end leans right to about (93, 16) and its point lands
    // near (71, 64), just beside the board's edge at x 70.
    p.translate(80, 44);
    p.rotate(25);
    p.setPen(QPen(QColor(0x60, 0x40, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xC8, 0x20));
    p.drawRect(QRectF(-3, -26, 6, 40));
    p.setBrush(QColor(0xF0, 0x90, 0xA0));
    p.drawRect(QRectF(-3, -31, 6, 5));
    QPainterPath tip;
    tip.moveTo(-3, 14);
    tip.lineTo(3, 14);
    tip.lineTo(0, 22);
    tip.closeSubpath();
    p.setBrush(QColor(0xF0, 0xD8, 0xB0));
    p.drawPath(tip);
    p.restore();
    return image;
}

QImage deviceBox()
{
    QImage image = Painting::canvas(QSize(32, 34));
    QPainter p(&image);
    Painting::prepare(p);

    // A flat box seen a little from above: top face, front face, ports and a green lamp.
    QPainterPath top;
    // The three faces share their corners: (4, 12) and (25, 12) join top and front, (30, 6) joins
    // top and side. Moving one of these points means moving it in the other face too, or a gap
    // opens.
    top.moveTo(4, 12);
    top.lineTo(10, 6);
    top.lineTo(30, 6);
    top.lineTo(25, 12);
    top.closeSubpath();
    p.setPen(QPen(QColor(0x30, 0x38, 0x50), 1));
    p.setBrush(QColor(0xB8, 0xC4, 0xDC));
    p.drawPath(top);
    QPainterPath side;
    side.moveTo(25, 12);
    side.lineTo(30, 6);
    side.lineTo(30, 20);
    side.lineTo(25, 27);
    side.closeSubpath();
    p.setBrush(QColor(0x58, 0x64, 0x80));
    p.drawPath(side);
    QLinearGradient front(0, 12, 0, 27);
    front.setColorAt(0, QColor(0x88, 0x96, 0xB4));
    front.setColorAt(1, QColor(0x60, 0x6C, 0x8C));
    p.setBrush(front);
    p.drawRect(QRectF(4, 12, 21, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0x24, 0x30));
    // Ports are 3 px wide at a step of 4, so they start at x 6, 10, 14 and 18 and the last ends at
    // 21, inside the front face that ends at 25.
    for (int i = 0; i < 4; ++i)
        p.drawRect(QRectF(6 + i * 4, 20, 3, 4));
    // The gradient radius of 3 is larger than the lamp's 2.2, so the rim stops short of the
    // darkest green and the lamp seems to glow.
    QRadialGradient lamp(QPointF(8, 15.5), 3);
    lamp.setColorAt(0, QColor(0xC0, 0xFF, 0xC0));
    lamp.setColorAt(1, QColor(0x10, 0xC0, 0x20));
    p.setBrush(lamp);
    p.drawEllipse(QPointF(8, 15.5), 2.2, 2.2);
    return image;
}

} // namespace Artwork
