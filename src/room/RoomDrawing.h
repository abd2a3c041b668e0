// The classroom's drawing: where every seat, printer, device box, line and label of the map stands,
// in twips, their colours in &H00BBGGRR, and which picture file each status shows.
#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

namespace RoomDrawing {

// The main window's client area and its back colour; the title shares the colour.
constexpr int clientWidth = 10680;
constexpr int clientHeight = 8550;
constexpr quint32 formBackColor = 0x00FFC0FF;

struct SeatPlace
{
    int group;
    int pictureLeft, pictureTop;
    int labelLeft, labelTop, labelWidth;
};
constexpr int seatWidth = 360;
constexpr int seatHeight = 390;
// The frame a number label is drawn with; it is then sized to its number (see numberGrowsLeft).
constexpr int numberHeight = 250;
constexpr quint32 seatNumberColor = 0x0080FFFF;

// Within a column the lowest seat comes first and each next one stands 420 higher.
// clang-format off
constexpr SeatPlace seatPlaces[] = {
    // group  picture left, top   label left, top, width
    { 1,       930, 4590,          780, 4620,  90},
    { 2,       930, 4170,          780, 4230,  90},
    { 3,       930, 3750,          780, 3810,  90},
    { 4,       930, 3330,          780, 3390,  90},
    { 5,       930, 2910,          780, 2970,  90},
    { 6,       930, 2490,          780, 2550,  90},
    { 7,       930, 2070,          780, 2130,  90},
    { 8,       930, 1650,          780, 1710,  90},
    { 9,      2280, 4560,         2040, 4650,  90},
    {10,      2280, 4170,         2040, 4230, 180},
    {11,      2280, 3750,         2040, 3810, 180},
    {12,      2280, 3330,         2040, 3390, 180},
    {13,      2280, 2910,         2040, 2970, 180},
    {14,      2280, 2490,         2040, 2550, 180},
    {15,      2280, 2070,         2040, 2130, 180},
    {16,      2280, 1650,         2040, 1710, 180},
    {17,      2910, 4590,         3300, 4650, 180},
    {18,      2910, 4170,         3300, 4230, 180},
    {19,      2910, 3750,         3300, 3810, 180},
    {20,      2910, 3330,         3300, 3390, 180},
    {21,      2910, 2910,         3300, 2970, 180},
    {22,      2910, 2490,         3300, 2550, 180},
    {23,      2910, 2070,         3300, 2130, 180},
    {24,      2910, 1650,         3300, 1710, 180},
    {25,      4590, 4590,         4410, 4650, 180},
    {26,      4590, 4170,         4410, 4230, 180},
    {27,      4590, 3750,         4410, 3810, 180},
    {28,      4590, 3330,         4410, 3390, 180},
    {29,      4590, 2910,         4410, 2970, 180},
    {30,      4590, 2490,         4410, 2550, 180},
    {31,      4590, 2070,         4410, 2130, 180},
    {32,      4590, 1650,         4410, 1710, 180},
    {33,      5250, 4590,         5640, 4650, 180},
    {34,      5250, 4170,         5640, 4230, 180},
    {35,      5250, 3750,         5640, 3810, 180},
    {36,      5250, 3330,         5640, 3390, 180},
    {37,      5250, 2910,         5640, 2970, 180},
    {38,      5250, 2490,         5640, 2550, 180},
    {39,      5250, 2070,         5640, 2130, 180},
    {40,      5250, 1650,         5640, 1710, 180},
    {41,      6600, 5460,         7050, 5580, 180},
    {42,      6600, 5040,         7050, 5160, 180},
    {43,      6600, 4620,         7050, 4740, 180},
    {44,      6600, 4200,         7050, 4320, 180},
    {45,      6600, 3780,         7050, 3900, 180},
    {46,      6600, 3360,         7050, 3480, 180},
    {47,      6600, 2940,         7050, 3060, 180},
    {48,      6600, 2520,         7050, 2640, 180},
    {49,      6600, 2070,         7050, 2130, 180},
    {50,      6600, 1620,         7050, 1710, 180},
    {51,      3960, 5760,         4320, 5880, 180},
};
// clang-format on

struct PrinterPlace
{
    int printer;
    int pictureLeft, pictureTop;
    int labelLeft, labelTop;
};
constexpr int printerSize = 285;
constexpr int printerNumberWidth = 90;
constexpr quint32 printerNumberColor = 0x00FFFFC0;

constexpr PrinterPlace printerPlaces[] = {
    {1, 1320, 1440, 1080, 1440}, {2, 3360, 1440, 3120, 1440}, {3, 4920, 1440, 4680, 1440},
    {4, 7290, 1440, 7080, 1440}, {5, 3480, 5880, 3360, 5880},
};

// A number label sized to its number keeps the edge beside its picture where the drawing puts it
// and grows away from the picture: a label left of its picture grows to the left. Every printer
// number stands left of its picture.
constexpr bool numberGrowsLeft(const SeatPlace& place)
{
    return place.labelLeft < place.pictureLeft;
}
constexpr bool numberGrowsLeft(const PrinterPlace& place)
{
    return place.labelLeft < place.pictureLeft;
}

struct BoxPlace
{
    int left, top;
};
constexpr int boxWidth = 480;
constexpr int boxHeight = 510;
constexpr BoxPlace deviceBoxPlaces[] = {{960, 4770}, {4890, 4800}, {2550, 4740}, {3840, 5040}};

namespace LineColor {
constexpr quint32 blue = 0x00FF0000;
constexpr quint32 red = 0x000000FF;
constexpr quint32 darkRed = 0x000000C0;
constexpr quint32 green = 0x0000FF00;
constexpr quint32 darkGreen = 0x0000C000;
constexpr quint32 brown = 0x000040C0;
constexpr quint32 paleCyan = 0x00FFFF80;
constexpr quint32 cyan = 0x00FFFF00;
} // namespace LineColor

// Which part of the window a line belongs to: the room itself, or the frame and dividers of the
// button panel, which the report's map leaves out with the buttons.
enum class LinePart { Room, ButtonPanel };

struct LinePlace
{
    const char16_t* name;
    int x1, y1, x2, y2;
    quint32 color;
    int width; // pixels
    LinePart part;
};

// clang-format off
constexpr LinePlace linePlaces[] = {
    // Trunks of the seat columns.
    {u"Line10(1)",  1320, 1860,  1320, 5010,  LineColor::blue,      4, LinePart::Room},
    {u"Line10(0)",  2760, 1770,  2760, 4980,  LineColor::blue,      4, LinePart::Room},
    {u"Line10(2)",  5070, 1800,  5070, 5010,  LineColor::blue,      4, LinePart::Room},
    {u"Line2",      6360, 1800,  6360, 5880,  LineColor::blue,      4, LinePart::Room},
    // Connectors at the foot of the room.
    {u"Line1",      3000, 5160,  4920, 5160,  LineColor::red,       4, LinePart::Room},
    {u"Line3",      1440, 5160,  2640, 5160,  LineColor::darkRed,   4, LinePart::Room},
    {u"Line12",     5400, 5160,  6360, 5160,  LineColor::blue,      4, LinePart::Room},
    {u"Line4",      4320, 5400,  6360, 5400,  LineColor::blue,      4, LinePart::Room},
    {u"Line13",     1320, 5280,  1320, 5400,  LineColor::green,     4, LinePart::Room},
    {u"Line14",     1320, 5400,  3840, 5400,  LineColor::green,     4, LinePart::Room},
    {u"Line15",     4200, 5520,  4200, 5760,  LineColor::blue,      4, LinePart::Room},
    {u"Line27",      780, 4920,   990, 4920,  LineColor::green,     2, LinePart::Room},
    {u"Line29",     4380, 4890,  4650, 4890,  LineColor::green,     1, LinePart::Room},
    // Printer connectors.
    {u"Line5",      1440, 1680,  1440, 1800,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line6",      1200, 1800,  1440, 1800,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line7",      3120, 1560,  3120, 1680,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line28",     3120, 1560,  3450, 1560,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line8",      4800, 1680,  4800, 1560,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line9",      4800, 1560,  4920, 1560,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line30",     6840, 1680,  7320, 1680,  LineColor::paleCyan,  2, LinePart::Room},
    {u"Line31",     3720, 6000,  3870, 6000,  LineColor::paleCyan,  2, LinePart::Room},
    // Frame and dividers of the button panel, and the rule above the title, which runs under the
    // panel too and belongs to the room.
    {u"Line16",     7680, 1080,  9600, 1080,  LineColor::brown,     3, LinePart::ButtonPanel},
    {u"Line17",     7680, 5880,  7680, 1080,  LineColor::brown,     3, LinePart::ButtonPanel},
    {u"Line18",     9600, 5880,  9600, 1080,  LineColor::brown,     3, LinePart::ButtonPanel},
    {u"Line19",     7680, 5880,  9600, 5880,  LineColor::brown,     3, LinePart::ButtonPanel},
    {u"Line21",     7680, 3240,  9600, 3240,  LineColor::darkGreen, 3, LinePart::ButtonPanel},
    {u"Line20",     7680, 4800,  9600, 4800,  LineColor::darkGreen, 3, LinePart::ButtonPanel},
    {u"Line22",      360, 6480,  9600, 6480,  LineColor::darkGreen, 6, LinePart::Room},
};
// clang-format on

// Line11: one cyan stub per seat 1 to 50, from the picture to its column's trunk, at the middle
// height of the picture. Seat 51 has none.
struct StubRun
{
    int firstGroup, lastGroup;
    int x1, x2;
};
constexpr StubRun stubRuns[] = {
    {1, 7, 1200, 1350},   {8, 8, 840, 990},     {9, 16, 2580, 2730},  {17, 24, 2760, 2970},
    {25, 32, 4890, 5040}, {33, 40, 5070, 5280}, {41, 50, 6420, 6630},
};
constexpr quint32 stubColor = LineColor::cyan;
constexpr int stubWidth = 1; // pixels

// One stub: Line11(index), where index counts the stubs from 0 in the order of stubRuns.
struct StubPlace
{
    int group;
    int x1, x2, y;
};
constexpr int stubCount = 50;
std::array<StubPlace, stubCount> stubPlaces();

// The title under the map, Label3, with the rule Line22 above it. Its frame as drawn; where the
// face in use sets the caption wider, it grows to the right, into free space.
constexpr int titleLeft = 1560, titleTop = 6600, titleWidth = 5055, titleHeight = 375;
constexpr qreal titlePointSize = 14.25;
QString titleCaption(); // Computer Class Asset Management System

// The picture files of the map, in the data folder: a seat shows the more serious status of its
// host and its monitor; a printer in order shows its own picture, faulty or under maintenance the
// seats' pictures of those statuses.
QString inOrderPicture();        // pc04.ico
QString faultyPicture();         // broken01.ico
QString maintenancePicture();    // maintain01.ico
QString printerInOrderPicture(); // print.bmp
QString pictureOfSeat(qint16 hostStatus, qint16 monitorStatus);
QString pictureOfPrinter(qint16 status);

} // namespace RoomDrawing
