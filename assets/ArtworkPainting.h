// Small drawing aids shared by the pictures: a blank canvas, a painter set up for icons, a CJK font.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QSize>

namespace Artwork::Painting {

// A transparent ARGB canvas, or one filled with a colour for formats without alpha.
QImage canvas(QSize size, const QColor& fill = Qt::transparent);

// Antialiased painting with smooth scaling: what every picture here wants.
void prepare(QPainter& painter);

// A face that holds the Traditional Chinese characters, at a pixel size (pictures are measured in
// pixels, not points).
QFont chineseFont(int pixelSize, bool bold = false);
QFont latinFont(int pixelSize, bool bold = false);

} // namespace Artwork::Painting
