// The fixed pictures of the maintenance window: the faded collage behind it, two strips, an arrow, the exit
// badge.
#pragma once

#include <QImage>

namespace Artwork {

// 816 x 612, opaque: faded photographs of the classroom's equipment and its repair, laid over one
// another. Drawn unscaled from the window's top-left corner, it covers the whole client area.
QImage maintenanceCollage();

// 560 x 29: the band under the row that chooses the device kind.
QImage kindStrip();

// 560 x 32: the band between the date boxes and the note labels, one stage under each column.
QImage recordStrip();

// 76 x 57: the right-pointing arrow from one stage column to the next.
QImage stageArrow();

// 160 x 50: the oval badge on the button that leaves the window; only its middle shows on the face.
QImage exitBadge();

} // namespace Artwork
