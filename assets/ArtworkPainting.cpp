/*
 * Supplies the blank premultiplied canvas, the painter render hints and the two fonts that the
 * picture functions start from.
 */
#include "assets/ArtworkPainting.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Artwork::Painting {

QImage canvas(QSize size, const QColor& fill)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // A QImage built from a size has uninitialised pixels, so the fill must come before any
    // painting.
    image.fill(fill);
    return image;
}

void prepare(QPainter& painter)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont chineseFont(int pixelSize, bool bold)
{
    QFont font;
    // Families are tried in order, so the first one installed is used.
    font.setFamilies({u"新細明體"_s, u"PMingLiU"_s, u"AR PL UMing TW"_s});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

QFont latinFont(int pixelSize, bool bold)
{
    QFont font;
    font.setFamilies({u"DejaVu Sans"_s, u"Arial"_s, u"Sans Serif"_s});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

} // namespace Artwork::Painting
