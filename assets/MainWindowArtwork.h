// The fixed pictures of the main window: banner, exit emblem, decoration and the device box of the map.
#pragma once

#include <QImage>
#include <QString>

namespace Artwork {

// 556 x 72: the institution's name, one character to a circle, and a subtitle beneath.
QImage banner();
QString bannerName();     // the characters in the circles
QString bannerSubtitle(); // the line beneath them

// 160 x 50: the emblem on the button that ends the program.
QImage exitEmblem();

// 100 x 80: the decoration of the button panel, a clipboard with a checklist.
QImage decoration();

// 32 x 34: the small box-shaped network device of the map, with its green lamp.
QImage deviceBox();

} // namespace Artwork
