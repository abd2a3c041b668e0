/*
 * Draws one line as a widget that covers only the line's bounds plus a margin, keeping the end
 * points in the parent's pixels and shifting them to its own when painting.
 */
#include "controls/Line.h"

#include "room/Twips.h"

#include <QPainter>

Line::Line(QWidget* parent, int x1, int y1, int x2, int y2, quint32 bbggrr, int width)
    : QWidget(parent), m_line(twipsPoint(x1, y1), twipsPoint(x2, y2)), m_color(vbColor(bbggrr)),
      m_width(qMax(1, width))
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // Room for half the pen: a width of 3 gives 3 / 2 + 1 = 2 pixels.
    const int margin = m_width / 2 + 1;
    const QRect bounds = QRect(m_line.p1(), m_line.p2()).normalized();
    setGeometry(bounds.adjusted(-margin, -margin, margin, margin));
}

void Line::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Wide pens end round, as the classic drawing lines do; a one-pixel line stays crisp.
    QPen pen(m_color, m_width, Qt::SolidLine, m_width > 1 ? Qt::RoundCap : Qt::SquareCap);
    painter.setPen(pen);
    painter.drawLine(m_line.translated(-pos()));
}
