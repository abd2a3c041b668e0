/*
 * Paints a grey bordered image with a centred question mark scaled to the shorter side.
 */
#include "assets/Placeholder.h"

#include "assets/ArtworkPainting.h"

using namespace Qt::Literals::StringLiterals;

namespace Artwork {

QImage placeholder(QSize size)
{
    // An empty size becomes 1 x 1, so there is always an image to paint on.
    QImage image = Painting::canvas(size.expandedTo(QSize(1, 1)), QColor(0xD8, 0xD8, 0xD8));
    QPainter p(&image);
    p.setPen(QPen(QColor(0x70, 0x70, 0x70), 1));
    p.drawRect(image.rect().adjusted(0, 0, -1, -1));
    // Two thirds of the shorter side, but at least 6: 48 x 30 gives 20.
    QFont font = Painting::latinFont(qMax(6, qMin(size.width(), size.height()) * 2 / 3), true);
    p.setFont(font);
    p.setPen(QColor(0x50, 0x50, 0x50));
    p.drawText(image.rect(), Qt::AlignCenter, u"?"_s);
    return image;
}

} // namespace Artwork
