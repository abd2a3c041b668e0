// Twips and &H00BBGGRR colours, the units the window layouts are written in, turned into pixels and QColor.
#pragma once

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QtGlobal>

// 1440 twips to the inch at 96 logical dots per inch.
inline constexpr int twipsPerPixel = 15;

// Rounds to the nearest pixel, so that a length of 250 twips (16.7 px) becomes 17, not 16.
constexpr int twips(int value)
{
    return value >= 0 ? (value + twipsPerPixel / 2) / twipsPerPixel
                      : -((-value + twipsPerPixel / 2) / twipsPerPixel);
}

// Left, top, width and height each rounded on its own, as a layout table gives them.
constexpr QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twips(left), twips(top), twips(width), twips(height));
}

constexpr QPoint twipsPoint(int x, int y)
{
    return QPoint(twips(x), twips(y));
}

// &H00BBGGRR: red in the lowest byte, blue in the third; the top byte is unused.
inline QColor vbColor(quint32 bbggrr)
{
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}
