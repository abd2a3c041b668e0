// What a picture control shows when its file is missing or cannot be read: a grey frame with a question mark.
#pragma once

#include <QImage>
#include <QSize>

namespace Artwork {

QImage placeholder(QSize size);

} // namespace Artwork
