/*
 * Paints a faded collage of photographs, two decorative strips, an arrow and an oval badge, all in
 * code. For the collage, drawPhoto() moves the painter to a tilted print and hands a scene
 * function the rectangle to fill; the scenes place their main shapes by fractions of that
 * rectangle, so one scene can serve prints of different sizes, while small details keep fixed
 * pixel sizes. Painter state carries over from one shape to the next, so pen and brush must be set
 * before a shape that needs others. Nothing is kept between calls.
 */
#include "assets/MaintenanceArtwork.h"

#include "assets/ArtworkPainting.h"

#include <QLinearGradient>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>
#include <functional>

namespace Artwork {

namespace {

using Scene = std::function<void(QPainter&, const QRectF&)>;

// A photograph lying on the table: white border, soft shadow, the scene clipped to the print.
void drawPhoto(QPainter& p, QPointF centre, QSizeF size, qreal angle, const Scene& scene)
{
    // Position, tilt, clip, pen and brush are undone by the restore at the end. A scene must
    // balance its own save and restore calls, otherwise that restore would pop the wrong state and
    // the next print would be misplaced.
    p.save();
    p.translate(centre);
    p.rotate(angle);
    // The print is centred on the origin, so it turns about its own middle. A 240 x 175 print runs
    // from (-120, -87.5) to (120, 87.5).
    const QRectF print(-size.width() / 2, -size.height() / 2, size.width(), size.height());
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 45));
    // The offset is applied in the turned coordinates, so the shadow tilts along with the print.
    p.drawRect(print.translated(4, 5));
    p.setBrush(QColor(0xFC, 0xFC, 0xF8));
    p.drawRect(print);
    // The border takes 7 px on each side, so a print must be more than 14 px wide and high to
    // leave room for a scene. A 240 x 175 print leaves 226 x 161.
    const QRectF picture = print.adjusted(7, 7, -7, -7);
    // Scenes may draw past their rectangle, as the cables in sceneSwitch do; the clip keeps them
    // off the white border. It is set after the rotation, so it is tilted as well.
    p.setClipRect(picture);
    scene(p, picture);
    // The clip has to go before the outline is drawn, because half of that 1 px line lies outside
    // the picture.
    p.setClipping(false);
    p.setPen(QPen(QColor(0, 0, 0, 40), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(picture);
    p.restore();
}

// Shades a rectangle from top to bottom. It leaves the painter with no pen and this gradient as
// its brush, so a caller sets its own colours before drawing on.
void fillVertical(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom)
{
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRect(r);
}

// A flat monitor standing on its foot, screen lit.
void drawMonitor(QPainter& p, const QRectF& screen, const QColor& glow)
{
    // Six percent of the screen width, but at least 2 px so that small monitors keep a visible
    // frame. The classroom screens are at most 23.1 px wide, which gives 1.4, so they use the
    // minimum; a screen 117.5 px wide gets about 7.
    const qreal bezel = qMax<qreal>(2, screen.width() * 0.06);
    // The frame is added outside the given screen, with a thicker edge below. A caller must leave
    // room for it, and for the neck and foot that follow underneath.
    const QRectF body = screen.adjusted(-bezel, -bezel, bezel, bezel * 1.6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3A, 0x3E, 0x46));
    p.drawRoundedRect(body, bezel, bezel);
    QLinearGradient lit(screen.topLeft(), screen.bottomRight());
    lit.setColorAt(0, glow.lighter(150));
    lit.setColorAt(1, glow);
    p.setBrush(lit);
    p.drawRect(screen);
    const qreal neck = body.width() * 0.12;
    p.setBrush(QColor(0x50, 0x54, 0x5C));
    // The neck is 18% of the body height and the foot starts at 16%, so they overlap and no gap
    // shows. The stand ends at 16 + 7 = 23% of the body height below the body.
    p.drawRect(QRectF(body.center().x() - neck / 2, body.bottom(), neck, body.height() * 0.18));
    p.drawRoundedRect(QRectF(body.center().x() - body.width() * 0.25, body.bottom() + body.height() * 0.16,
                             body.width() * 0.5, body.height() * 0.07),
                      2, 2);
}

void sceneClassroom(QPainter& p, const QRectF& r)
{
    // Wall and floor meet at 45% of the height; the second fill starts where the first one ends,
    // so both fractions must change together.
    fillVertical(p, QRectF(r.left(), r.top(), r.width(), r.height() * 0.45), QColor(0xE8, 0xEE, 0xF4),
                 QColor(0xD2, 0xDC, 0xE6));
    fillVertical(p, QRectF(r.left(), r.top() + r.height() * 0.45, r.width(), r.height() * 0.55),
                 QColor(0xC8, 0x9A, 0x64), QColor(0x9A, 0x6A, 0x3C));
    // A whiteboard on the far wall.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0x90, 0x98, 0xA0), 2));
    p.drawRect(
        QRectF(r.left() + r.width() * 0.3, r.top() + r.height() * 0.08, r.width() * 0.4, r.height() * 0.24));
    // Three rows of desks, each nearer one larger, with a monitor at every place.
    for (int row = 0; row < 3; ++row) {
        // The rows get scales of 0.55, 0.80 and 1.05 and move down by 19% of the height each time.
        // Going from far to near lets a nearer row cover the one behind it. The front desk takes
        // 0.95 * 1.05 = 99.75% of the width, so a larger scale would run out of the picture.
        const qreal scale = 0.55 + row * 0.25;
        const qreal y = r.top() + r.height() * (0.42 + row * 0.19);
        const qreal deskWidth = r.width() * 0.95 * scale;
        const qreal left = r.center().x() - deskWidth / 2;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xEE, 0xE4, 0xD0));
        p.drawRect(QRectF(left, y + 14 * scale, deskWidth, 7 * scale));
        p.setBrush(QColor(0x7A, 0x5A, 0x3A));
        p.drawRect(QRectF(left, y + 21 * scale, deskWidth, 3 * scale));
        const int places = 4;
        for (int k = 0; k < places; ++k) {
            // Each monitor stands in the middle of its quarter of the desk: at 1/8, 3/8, 5/8 and
            // 7/8 of the width. They come after the desk top so that their feet are drawn over it.
            const qreal cx = left + deskWidth * (k + 0.5) / places;
            drawMonitor(p, QRectF(cx - 11 * scale, y - 4 * scale, 22 * scale, 14 * scale),
                        QColor(0x30, 0x70, 0xD0));
        }
    }
}

void sceneOpenCase(QPainter& p, const QRectF& r)
{
    fillVertical(p, r, QColor(0xD8, 0xD4, 0xCC), QColor(0xB0, 0xA8, 0x9C));
    // The tower lying on its side with the panel off.
    const QRectF tower(r.left() + r.width() * 0.1, r.top() + r.height() * 0.18, r.width() * 0.62,
                       r.height() * 0.62);
    p.setPen(QPen(QColor(0x60, 0x64, 0x6A), 2));
    p.setBrush(QColor(0xC4, 0xC8, 0xCC));
    p.drawRect(tower);
    const QRectF board = tower.adjusted(8, 8, -8, -8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2E, 0x7A, 0x3C));
    p.drawRect(board);
    p.setBrush(QColor(0x20, 0x22, 0x26));
    // The chip takes both sides from the board's width, which keeps it square whatever the shape
    // of the picture.
    p.drawRect(QRectF(board.left() + board.width() * 0.15, board.top() + board.height() * 0.2,
                      board.width() * 0.22, board.width() * 0.22));
    // Three memory strips at 18, 32 and 46% of the board height, each 4 px thick at any scale.
    for (int slot = 0; slot < 3; ++slot) {
        p.setBrush(QColor(0xE0, 0xC0, 0x40));
        p.drawRect(QRectF(board.left() + board.width() * 0.5,
                          board.top() + board.height() * (0.18 + slot * 0.14), board.width() * 0.42, 4));
    }
    // The fan.
    const QPointF hub(board.left() + board.width() * 0.3, board.bottom() - board.height() * 0.28);
    p.setBrush(QColor(0x40, 0x44, 0x4A));
    p.drawEllipse(hub, 13, 13);
    p.setBrush(QColor(0x90, 0x94, 0x9A));
    for (int blade = 0; blade < 5; ++blade) {
        // Saving and restoring for each blade makes every turn start from the same state, so the
        // angles are 0, 72, 144, 216 and 288 degrees and do not add up. A blade reaches from 2 to
        // 12 px off the hub, inside the 13 px disc.
        p.save();
        p.translate(hub);
        p.rotate(blade * 72);
        p.drawEllipse(QRectF(2, -3, 10, 6));
        p.restore();
    }
    // A screwdriver across the picture.
    p.save();
    // The origin is near where handle and shaft meet: the handle spans -30 to 4 and the shaft 4 to
    // 40. Turning by -35 degrees is anticlockwise, so the shaft points down to the right.
    p.translate(r.left() + r.width() * 0.78, r.top() + r.height() * 0.62);
    p.rotate(-35);
    p.setBrush(QColor(0xC8, 0x20, 0x20));
    p.drawRoundedRect(QRectF(-8, -30, 16, 34), 6, 6);
    p.setBrush(QColor(0xA8, 0xAC, 0xB0));
    p.drawRect(QRectF(-2, 4, 4, 36));
    p.restore();
}

void scenePrinter(QPainter& p, const QRectF& r)
{
    fillVertical(p, r, QColor(0xE6, 0xEA, 0xEC), QColor(0xC6, 0xCC, 0xD0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xA0, 0x84, 0x68));
    p.drawRect(QRectF(r.left(), r.bottom() - r.height() * 0.22, r.width(), r.height() * 0.22));
    const QRectF body(r.left() + r.width() * 0.16, r.top() + r.height() * 0.36, r.width() * 0.68,
                      r.height() * 0.4);
    // The sheet coming out at the top.
    p.setBrush(Qt::white);
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xB0), 1));
    // The sheet is 32% of the picture height and starts at 8%, so it ends at 40%, while the body
    // starts at 36%. The body is drawn later and hides that last strip, which makes the paper look
    // as if it comes out of the printer.
    const QRectF sheet(body.left() + body.width() * 0.18, r.top() + r.height() * 0.08, body.width() * 0.64,
                       body.top() - r.top() - r.height() * 0.04);
    p.drawRect(sheet);
    p.setPen(QPen(QColor(0x70, 0x80, 0xA0), 1.5));
    for (int line = 0; line < 4; ++line) {
        const qreal y = sheet.top() + 8 + line * 7;
        // The last line stops 30 px short of the edge and not 8, like the end of a paragraph.
        p.drawLine(QPointF(sheet.left() + 8, y), QPointF(sheet.right() - (line == 3 ? 30 : 8), y));
    }
    QLinearGradient shell(body.topLeft(), body.bottomLeft());
    shell.setColorAt(0, QColor(0xF4, 0xF4, 0xF2));
    shell.setColorAt(1, QColor(0xB8, 0xBA, 0xBC));
    p.setPen(QPen(QColor(0x70, 0x74, 0x78), 1.5));
    p.setBrush(shell);
    p.drawRoundedRect(body, 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x50, 0x54, 0x58));
    p.drawRect(QRectF(body.left() + 12, body.center().y() + 4, body.width() - 24, 5));
    p.setBrush(QColor(0x30, 0xD0, 0x40));
    p.drawEllipse(QPointF(body.right() - 14, body.top() + 10), 3.5, 3.5);
}

void sceneDesk(QPainter& p, const QRectF& r)
{
    fillVertical(p, QRectF(r.left(), r.top(), r.width(), r.height() * 0.62), QColor(0xF0, 0xE8, 0xD8),
                 QColor(0xDC, 0xD0, 0xB8));
    fillVertical(p, QRectF(r.left(), r.top() + r.height() * 0.62, r.width(), r.height() * 0.38),
                 QColor(0xB8, 0x8C, 0x5C), QColor(0x8C, 0x64, 0x3C));
    // The stand must end above the keyboard. In a 226 x 161 picture the foot ends at about y 115
    // and the keyboard starts at 119, so a larger screen would soon run into it.
    const QRectF screen(r.left() + r.width() * 0.2, r.top() + r.height() * 0.1, r.width() * 0.52,
                        r.height() * 0.42);
    drawMonitor(p, screen, QColor(0x28, 0x60, 0xC0));
    // A window open on the screen.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xF4, 0xFF));
    p.drawRect(screen.adjusted(screen.width() * 0.15, screen.height() * 0.18, -screen.width() * 0.2,
                               -screen.height() * 0.16));
    p.setBrush(QColor(0x30, 0x50, 0xA0));
    // The title bar's width is what the window's margins leave: 1 - 0.15 - 0.2 = 0.65 of the
    // screen. Changing a side margin above means changing this factor too.
    p.drawRect(QRectF(screen.left() + screen.width() * 0.15, screen.top() + screen.height() * 0.18,
                      screen.width() * 0.65, 5));
    // Keyboard and mouse.
    const QRectF keyboard(r.left() + r.width() * 0.14, r.top() + r.height() * 0.74, r.width() * 0.56,
                          r.height() * 0.12);
    p.setBrush(QColor(0xE8, 0xE8, 0xE4));
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.drawRoundedRect(keyboard, 3, 3);
    p.setPen(QPen(QColor(0xB0, 0xB0, 0xAC), 1));
    // Starts at 1 and stops before 12, because the outline already draws both ends: 11 lines make
    // 12 columns of keys.
    for (int col = 1; col < 12; ++col) {
        const qreal x = keyboard.left() + keyboard.width() * col / 12;
        p.drawLine(QPointF(x, keyboard.top() + 2), QPointF(x, keyboard.bottom() - 2));
    }
    p.setBrush(QColor(0xE8, 0xE8, 0xE4));
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.drawEllipse(QRectF(keyboard.right() + 14, keyboard.top(), 12, 17));
}

void sceneTools(QPainter& p, const QRectF& r)
{
    // A green cutting mat with its grid.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x3C, 0x8C, 0x64));
    p.drawRect(r);
    p.setPen(QPen(QColor(0x9C, 0xD8, 0xB4), 1));
    // Grid lines are 18 px apart at any print size, with the first one 10 px in from the edge.
    for (qreal x = r.left() + 10; x < r.right(); x += 18)
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
    for (qreal y = r.top() + 10; y < r.bottom(); y += 18)
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    // A spanner.
    p.save();
    p.translate(r.left() + r.width() * 0.36, r.center().y());
    p.rotate(28);
    p.setPen(QPen(QColor(0x50, 0x54, 0x5C), 1.5));
    p.setBrush(QColor(0xC8, 0xCC, 0xD2));
    QPainterPath spanner;
    spanner.addRoundedRect(QRectF(-7, -44, 14, 80), 6, 6);
    spanner.addEllipse(QPointF(0, -46), 15, 15);
    QPainterPath jaw;
    // The jaw is cut out of the head. The head's top is at -46 - 15 = -61 and the cut starts at
    // -66, so it goes right through the rim and leaves the spanner open at the end.
    jaw.addRect(QRectF(-6, -66, 12, 22));
    p.drawPath(spanner.subtracted(jaw));
    p.restore();
    // A gear.
    const QPointF centre(r.left() + r.width() * 0.72, r.top() + r.height() * 0.46);
    QPainterPath gear;
    const int teeth = 10;
    // Twenty steps of 18 degrees go round the gear, with even steps at the tooth radius of 32 and
    // odd ones at the root radius of 25. Each step adds two points, 0.12 radians either side of
    // its angle, which gives a flat edge; the line to the next step forms the slope between tooth
    // and gap.
    for (int i = 0; i < teeth * 2; ++i) {
        const qreal angle = M_PI * i / teeth;
        const qreal radius = (i % 2 == 0) ? 32 : 25;
        const QPointF a(centre.x() + radius * qCos(angle - 0.12), centre.y() + radius * qSin(angle - 0.12));
        const QPointF b(centre.x() + radius * qCos(angle + 0.12), centre.y() + radius * qSin(angle + 0.12));
        if (i == 0)
            gear.moveTo(a);
        else
            gear.lineTo(a);
        gear.lineTo(b);
    }
    // Joins the last root to the first tooth, which began at point a of step 0.
    gear.closeSubpath();
    QPainterPath hole;
    hole.addEllipse(centre, 9, 9);
    p.setPen(QPen(QColor(0x6A, 0x50, 0x20), 1.5));
    p.setBrush(QColor(0xE0, 0xB0, 0x40));
    // The axle hole is subtracted from the shape, so the mat shows through it.
    p.drawPath(gear.subtracted(hole));
    // Loose screws.
    p.setPen(QPen(QColor(0x40, 0x40, 0x44), 1));
    p.setBrush(QColor(0xB8, 0xBC, 0xC0));
    // These are fractions of the picture and not pixels, so the screws keep their places on a
    // print of another size.
    for (const QPointF& at : {QPointF(0.15, 0.2), QPointF(0.86, 0.82), QPointF(0.6, 0.85)}) {
        const QPointF c(r.left() + r.width() * at.x(), r.top() + r.height() * at.y());
        p.drawEllipse(c, 5, 5);
        p.drawLine(c - QPointF(3, 0), c + QPointF(3, 0));
    }
}

void sceneCalendar(QPainter& p, const QRectF& r)
{
    // Cork board.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x9C, 0x68));
    p.drawRect(r);
    p.setBrush(QColor(0xB0, 0x84, 0x54));
    for (int i = 0; i < 60; ++i) {
        // The remainder wraps the steps back into the picture and scatters the specks without a
        // random generator, so the cork looks the same on each call. In a picture 196 px wide,
        // speck 6 lands at 223.8 - 196 = 27.8.
        const qreal x = r.left() + std::fmod(i * 37.3, r.width());
        const qreal y = r.top() + std::fmod(i * 23.9, r.height());
        p.drawEllipse(QPointF(x, y), 1.3, 1.3);
    }
    // A month page with one day ringed.
    const QRectF page(r.left() + r.width() * 0.1, r.top() + r.height() * 0.12, r.width() * 0.56,
                      r.height() * 0.74);
    p.setBrush(Qt::white);
    p.drawRect(page);
    p.setBrush(QColor(0xC8, 0x30, 0x30));
    p.drawRect(QRectF(page.left(), page.top(), page.width(), page.height() * 0.18));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xA0), 1));
    const qreal gridTop = page.top() + page.height() * 0.24;
    // Seven columns for the days and five rows for the weeks share the space from 24% of the page
    // down to its bottom. Boxes are inset by 2 px, so neighbours are 4 px apart.
    const qreal cell = page.width() / 7;
    const qreal rowHeight = (page.bottom() - gridTop) / 5;
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 7; ++col)
            p.drawRect(
                QRectF(page.left() + col * cell + 2, gridTop + row * rowHeight + 2, cell - 4, rowHeight - 4));
    p.setPen(QPen(QColor(0xE0, 0x10, 0x10), 2));
    p.setBrush(Qt::NoBrush);
    // Rings the fifth column of the third row, counting from 0 in the code. The oval is 1 px
    // larger than the cell on each side, so it goes round the day's box and does not cross it.
    p.drawEllipse(QRectF(page.left() + 4 * cell - 1, gridTop + 2 * rowHeight - 1, cell + 2, rowHeight + 2));
    // A sticky note with a tick.
    p.save();
    // The note is drawn around its own middle, so it turns in place; the tick uses the same
    // coordinates and tilts with it.
    p.translate(r.left() + r.width() * 0.8, r.top() + r.height() * 0.4);
    p.rotate(8);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF0, 0x70));
    p.drawRect(QRectF(-24, -24, 48, 48));
    p.setPen(QPen(QColor(0x20, 0x90, 0x30), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(-12, 0);
    tick.lineTo(-3, 10);
    tick.lineTo(14, -12);
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    p.restore();
}

void sceneSwitch(QPainter& p, const QRectF& r)
{
    fillVertical(p, r, QColor(0x50, 0x58, 0x64), QColor(0x30, 0x36, 0x40));
    const QRectF box(r.left() + r.width() * 0.08, r.top() + r.height() * 0.22, r.width() * 0.84,
                     r.height() * 0.26);
    p.setPen(QPen(QColor(0x20, 0x20, 0x24), 1));
    p.setBrush(QColor(0xD0, 0xD4, 0xD8));
    p.drawRect(box);
    const int ports = 8;
    const QColor cables[] = {QColor(0x30, 0x70, 0xE0), QColor(0xE0, 0xC0, 0x20), QColor(0xE0, 0x40, 0x40),
                             QColor(0x40, 0xB0, 0x50)};
    for (int k = 0; k < ports; ++k) {
        // Port centres lie at 1/16, 3/16 and so on up to 15/16 of the box width, which leaves half
        // a step free at both ends.
        const qreal x = box.left() + box.width() * (k + 0.5) / ports;
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x22, 0x24));
        p.drawRect(QRectF(x - 6, box.center().y() - 4, 12, 10));
        p.setBrush(QColor(0x40, 0xF0, 0x60));
        p.drawEllipse(QPointF(x, box.top() + 5), 1.8, 1.8);
        QPainterPath cable;
        // The first control point lies straight below the port, so the cable leaves it vertically
        // before it bends. The bend depends on k - 4: the first cable ends 80 px to the left, the
        // fifth drops straight and the last ends 60 px to the right. They end 10 px below the
        // picture, and the clip in drawPhoto() hides the cut ends.
        cable.moveTo(x, box.center().y() + 6);
        cable.cubicTo(x, r.bottom() - 20, x + (k - ports / 2) * 14, r.bottom() - 30, x + (k - ports / 2) * 20,
                      r.bottom() + 10);
        // Four colours repeat over eight ports; the modulus must match the number of entries in
        // cables.
        p.setPen(QPen(cables[k % 4], 3.5, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawPath(cable);
    }
}

void sceneToolbox(QPainter& p, const QRectF& r)
{
    fillVertical(p, r, QColor(0xDC, 0xE4, 0xEC), QColor(0xA8, 0xB4, 0xC0));
    // A red toolbox with its lid open and tools standing out of it.
    const QRectF box(r.left() + r.width() * 0.14, r.top() + r.height() * 0.42, r.width() * 0.72,
                     r.height() * 0.44);
    // The tools are painted first and the box over them, so their lower ends vanish and they seem
    // to stand in it.
    p.setPen(QPen(QColor(0x60, 0x6A, 0x74), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(box.left() + box.width() * 0.3, box.top() + 4),
               QPointF(box.left() + box.width() * 0.22, r.top() + r.height() * 0.14));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0xC0, 0x30));
    p.drawRoundedRect(
        QRectF(box.left() + box.width() * 0.55, r.top() + r.height() * 0.18, 10, box.top() - r.top()), 3, 3);
    QLinearGradient red(box.topLeft(), box.bottomLeft());
    red.setColorAt(0, QColor(0xF0, 0x50, 0x40));
    red.setColorAt(1, QColor(0xA8, 0x20, 0x18));
    p.setPen(QPen(QColor(0x70, 0x10, 0x10), 1.5));
    p.setBrush(red);
    p.drawRoundedRect(box, 5, 5);
    p.setBrush(QColor(0xC8, 0x30, 0x28));
    // The rim sticks out 4 px on both sides and overlaps the box by 2 px, so no background shows
    // between them.
    p.drawRect(QRectF(box.left() - 4, box.top() - 8, box.width() + 8, 10));
    p.setBrush(QColor(0xD8, 0xDC, 0xE0));
    p.drawRect(QRectF(box.center().x() - 9, box.top() + box.height() * 0.4, 18, 8));
}

} // namespace

// Builds the collage in three layers: the table, the prints and a pale veil. The canvas is opaque
// from the start, so the last step can drop the alpha channel without losing anything.
QImage maintenanceCollage()
{
    QImage image = Painting::canvas(QSize(816, 612), QColor(0xF2, 0xEE, 0xE4));
    QPainter p(&image);
    Painting::prepare(p);

    // The table the photographs lie on: a faint weave, so the gaps between prints are not flat.
    p.setPen(QPen(QColor(0xE4, 0xDE, 0xD0), 1));
    // The lines slant at 45 degrees, moving 612 px right over the height of 612. Starting at x
    // -612 is needed to cover the lower left, since the first line only reaches x 0 at the bottom.
    for (int x = -612; x < 816; x += 14)
        p.drawLine(QPointF(x, 0), QPointF(x + 612, 612));

    // Back to front; the visible client area is the top-left 658 x 526.
    drawPhoto(p, QPointF(740, 540), QSizeF(220, 160), 6, sceneSwitch);
    drawPhoto(p, QPointF(130, 150), QSizeF(240, 175), 5, sceneDesk);
    drawPhoto(p, QPointF(380, 150), QSizeF(230, 165), -4, sceneTools);
    drawPhoto(p, QPointF(610, 160), QSizeF(210, 165), 7, sceneCalendar);
    drawPhoto(p, QPointF(290, 300), QSizeF(200, 140), -7, sceneSwitch);
    drawPhoto(p, QPointF(560, 310), QSizeF(200, 150), 4, scenePrinter);
    drawPhoto(p, QPointF(145, 440), QSizeF(270, 180), -5, sceneClassroom);
    drawPhoto(p, QPointF(395, 445), QSizeF(230, 165), 3, sceneOpenCase);
    drawPhoto(p, QPointF(625, 440), QSizeF(210, 160), -6, sceneToolbox);

    // Faded towards the window's pale cyan, so that every control stays easy to read on it.
    p.setPen(Qt::NoPen);
    // Alpha 165 of 255 lets about 35% of the picture through, and a black spot turns into roughly
    // (149, 165, 165). The veil must come last, or prints drawn after it would stay at full
    // strength.
    p.setBrush(QColor(0xE6, 0xFF, 0xFF, 165));
    p.drawRect(image.rect());
    // Painting is finished before the image is read for the conversion.
    p.end();
    return image.convertToFormat(QImage::Format_RGB32);
}

// Draws the strip in layers: the coloured band, a gloss on its upper half, then a dashed seam with
// rivets over it.
QImage kindStrip()
{
    QImage image = Painting::canvas(QSize(560, 29));
    QPainter p(&image);
    Painting::prepare(p);

    // From the yellow of "computer host" to the green of the other two kinds.
    const QRectF band(1, 4, 558, 21);
    QLinearGradient shade(band.topLeft(), band.topRight());
    shade.setColorAt(0, QColor(0xFF, 0xFF, 0xA8));
    shade.setColorAt(0.45, QColor(0xE8, 0xFF, 0xA8));
    shade.setColorAt(1, QColor(0xB0, 0xF4, 0xB0));
    p.setPen(QPen(QColor(0x70, 0xA0, 0x60), 1.2));
    p.setBrush(shade);
    p.drawRoundedRect(band, 10, 10);
    QLinearGradient gloss(band.topLeft(), band.bottomLeft());
    // The gloss fades out at half the band's height, y 14.5, which is also where its shape ends,
    // so no hard lower edge shows.
    gloss.setColorAt(0, QColor(255, 255, 255, 170));
    gloss.setColorAt(0.5, QColor(255, 255, 255, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(gloss);
    p.drawRoundedRect(band.adjusted(2, 1, -2, -band.height() / 2), 8, 8);

    // A seam of stitches with a rivet every few steps.
    p.setPen(QPen(QColor(0x60, 0x90, 0x50, 160), 1.2, Qt::DashLine));
    p.drawLine(QPointF(14, 14.5), QPointF(546, 14.5));
    // Fourteen rivets, at x 20, 60 and on to 540. They come after the seam and cover the stitches
    // beneath them; the gradient's centre is shifted up and left to look like a highlight.
    for (int x = 20; x < 545; x += 40) {
        QRadialGradient rivet(QPointF(x - 1, 13), 4);
        rivet.setColorAt(0, Qt::white);
        rivet.setColorAt(1, QColor(0x80, 0xA8, 0x70));
        p.setPen(QPen(QColor(0x50, 0x70, 0x40), 0.8));
        p.setBrush(rivet);
        p.drawEllipse(QPointF(x, 14.5), 3.2, 3.2);
    }
    return image;
}

QImage recordStrip()
{
    QImage image = Painting::canvas(QSize(560, 32));
    QPainter p(&image);
    Painting::prepare(p);

    // One chevron per column: fault, maintenance, repair. The columns start 208 px apart.
    struct Stage
    {
        qreal left, right;
        QColor light, dark;
    };
    // Left, right, then the light and dark shade. Neighbours overlap by 6 px, as 214 against 208,
    // because a point has to reach into the next notch. The last one ends at 559 so that its
    // outline stays on the 560 px canvas.
    const Stage stages[] = {
        {0, 214, QColor(0xFF, 0xC8, 0xB0), QColor(0xE8, 0x78, 0x58)},
        {208, 422, QColor(0xFF, 0xEC, 0xA0), QColor(0xE8, 0xB8, 0x30)},
        {416, 559, QColor(0xC8, 0xF4, 0xC0), QColor(0x58, 0xB8, 0x60)},
    };
    constexpr qreal top = 3, bottom = 29, point = 12;
    for (int i = 0; i < 3; ++i) {
        const Stage& s = stages[i];
        QPainterPath chevron;
        chevron.moveTo(s.left, top);
        chevron.lineTo(s.right - point, top);
        chevron.lineTo(s.right, (top + bottom) / 2);
        chevron.lineTo(s.right - point, bottom);
        chevron.lineTo(s.left, bottom);
        // The first chevron keeps a straight left edge; the others get a notch as deep as the
        // point. The first point has its tip at x 214 and the next notch lies at 208 + 12 = 220,
        // which leaves an even slanted gap of 6 px.
        if (i > 0)
            chevron.lineTo(s.left + point, (top + bottom) / 2);
        chevron.closeSubpath();
        QLinearGradient fill(0, top, 0, bottom);
        fill.setColorAt(0, s.light);
        fill.setColorAt(1, s.dark);
        p.setPen(QPen(s.dark.darker(140), 1));
        p.setBrush(fill);
        p.drawPath(chevron);
    }

    // The symbols below have fixed positions and do not follow the table above: moving a column
    // means moving its symbol by hand.
    const QPen glyph(QColor(0x40, 0x30, 0x28), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Fault: a warning triangle.
    QPainterPath triangle;
    triangle.moveTo(30, 7);
    triangle.lineTo(40, 25);
    triangle.lineTo(20, 25);
    triangle.closeSubpath();
    p.setPen(glyph);
    p.setBrush(QColor(0xFF, 0xF0, 0x60));
    p.drawPath(triangle);
    p.drawLine(QPointF(30, 13), QPointF(30, 19));
    // With a round cap a single point becomes a dot as wide as the pen, 2.2 px, the foot of the
    // exclamation mark.
    p.drawPoint(QPointF(30, 22.5));
    // Maintenance: a spanner.
    p.save();
    p.translate(242, 16);
    p.rotate(-45);
    QPainterPath spanner;
    spanner.addRoundedRect(QRectF(-2.5, -3, 5, 14), 2, 2);
    spanner.addEllipse(QPointF(0, -5), 5.5, 5.5);
    QPainterPath jaw;
    jaw.addRect(QRectF(-2, -12, 4, 7));
    p.setPen(QPen(QColor(0x40, 0x30, 0x28), 1.2));
    p.setBrush(QColor(0xD8, 0xDC, 0xE2));
    // The cut starts at -12, above the head's top at -10.5, so the jaw is open at the end. The
    // turn by -45 degrees points it to the upper left.
    p.drawPath(spanner.subtracted(jaw));
    p.restore();
    // Repair: a tick.
    QPainterPath tick;
    tick.moveTo(442, 16);
    tick.lineTo(448, 22);
    tick.lineTo(460, 9);
    p.setPen(QPen(QColor(0x10, 0x70, 0x20), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);

    // Small dots leading along each chevron, like a trail from one stage to the next.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 190));
    // Starting 56 px in keeps the dots clear of the symbols, and stopping 24 px before the right
    // end keeps them out of the point. This gives nine dots in the first two chevrons and four in
    // the shorter last one.
    for (const Stage& s : stages)
        for (qreal x = s.left + 56; x < s.right - 24; x += 16)
            p.drawEllipse(QPointF(x, 16), 2, 2);
    return image;
}

QImage stageArrow()
{
    QImage image = Painting::canvas(QSize(76, 57));
    QPainter p(&image);
    Painting::prepare(p);

    QPainterPath arrow;
    // The outline mirrors about y 28.5, the height of the tip: shaft edges at 19 and 38, head
    // corners at 5 and 52. Keep the pairs balanced when changing them.
    arrow.moveTo(4, 19);
    arrow.lineTo(42, 19);
    arrow.lineTo(42, 5);
    arrow.lineTo(72, 28.5);
    arrow.lineTo(42, 52);
    arrow.lineTo(42, 38);
    arrow.lineTo(4, 38);
    arrow.closeSubpath();

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // The shadow is the same path moved, painted before the arrow so that only its lower right
    // edge shows. It reaches x 74 and y 54.5, which still fits the 76 x 57 canvas.
    p.drawPath(arrow.translated(2, 2.5));
    QLinearGradient fill(0, 5, 0, 52);
    fill.setColorAt(0, QColor(0x90, 0xC0, 0xFF));
    fill.setColorAt(0.5, QColor(0x38, 0x78, 0xE8));
    fill.setColorAt(1, QColor(0x20, 0x50, 0xB8));
    // Mitre joins keep the arrow's corners sharp.
    p.setPen(QPen(QColor(0x10, 0x30, 0x80), 1.6, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    p.setBrush(fill);
    p.drawPath(arrow);
    // A highlight along the upper edge.
    QPainterPath shine;
    // Follows the shaft and head 3 px inside the outline; no brush is used, since the open path
    // would otherwise be filled.
    shine.moveTo(7, 22);
    shine.lineTo(45, 22);
    shine.lineTo(45, 11);
    shine.lineTo(64, 26);
    p.setPen(QPen(QColor(255, 255, 255, 150), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shine);
    return image;
}

// Paints a solid green oval with a light inner line and a power sign. The oval is filled to the
// middle, so what lies beneath shows only outside it.
QImage exitBadge()
{
    QImage image = Painting::canvas(QSize(160, 50));
    QPainter p(&image);
    Painting::prepare(p);

    const QRectF oval(3, 3, 154, 44);
    QLinearGradient green(0, oval.top(), 0, oval.bottom());
    green.setColorAt(0, QColor(0xE8, 0xFF, 0xE0));
    green.setColorAt(1, QColor(0x70, 0xD0, 0x80));
    p.setPen(QPen(QColor(0x1C, 0x6C, 0x30), 3));
    p.setBrush(green);
    p.drawEllipse(oval);
    p.setPen(QPen(QColor(255, 255, 255, 180), 1.2));
    // The inner line needs an empty brush, or the second ellipse would paint the green gradient
    // again over the first.
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(oval.adjusted(4, 4, -4, -4));

    // A power sign in the upper middle: the button face shows only the centre, its caption below.
    const QPointF centre(80, 17);
    QPen sign(QColor(0xB0, 0x18, 0x18), 2.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(sign);
    // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock. Starting
    // at 120 and running 300 degrees ends at 60, which leaves a gap of 60 degrees centred on the
    // top, where the upright stroke goes.
    p.drawArc(QRectF(centre.x() - 6.5, centre.y() - 6, 13, 13), 120 * 16, 300 * 16);
    p.drawLine(QPointF(centre.x(), centre.y() - 8), QPointF(centre.x(), centre.y() - 1));
    return image;
}

} // namespace Artwork
