#include "room/MapPainter.h"

#include "assets/MainWindowArtwork.h"
#include "assets/Placeholder.h"
#include "cases/StatusRegistry.h"
#include "room/Fonts.h"
#include "room/RoomDrawing.h"
#include "room/Twips.h"
#include "storage/DataFolder.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

using namespace Qt::Literals::StringLiterals;
using namespace RoomDrawing;

namespace {

constexpr int marginPixels = 6;
// The window's labels draw their captions in the palette's text colour, black.
const QColor textColor(Qt::black);

// A label's frame sized to its caption as the window's labels size themselves: as wide and as
// tall as the caption on one line, the edge given by growsLeft kept where the frame has it.
QRect fittedToCaption(QRect frame, const QFont& font, const QString& caption, bool growsLeft)
{
    const QSize wanted = QFontMetrics(font)
                             .boundingRect(QRect(0, 0, 2000, 2000), Qt::AlignLeft | Qt::AlignTop, caption)
                             .size();
    if (growsLeft)
        frame.setLeft(frame.right() + 1 - wanted.width());
    else
        frame.setWidth(wanted.width());
    frame.setHeight(wanted.height());
    return frame;
}

// The rectangle a line's pixels may take: its end points with half its width and one more pixel
// around them.
QRect lineBounds(const QLine& line, int width)
{
    const int margin = qMax(1, width) / 2 + 1;
    return QRect(line.p1(), line.p2()).normalized().adjusted(-margin, -margin, margin, margin);
}

void paintLine(QPainter& painter, const QLine& line, quint32 color, int width)
{
    // Wide pens end round, as the classic drawing lines do; a one-pixel line stays crisp.
    const int w = qMax(1, width);
    painter.setPen(QPen(vbColor(color), w, Qt::SolidLine, w > 1 ? Qt::RoundCap : Qt::SquareCap));
    painter.drawLine(line);
}

QLine lineOf(const LinePlace& place)
{
    return QLine(twipsPoint(place.x1, place.y1), twipsPoint(place.x2, place.y2));
}

QLine lineOf(const StubPlace& stub)
{
    return QLine(twipsPoint(stub.x1, stub.y), twipsPoint(stub.x2, stub.y));
}

QRect deviceBoxRect(const BoxPlace& place)
{
    return twipsRect(place.left, place.top, boxWidth, boxHeight);
}

void paintPicture(QPainter& painter, const QRect& frame, const QImage& picture)
{
    painter.save();
    if (picture.isNull()) {
        painter.drawImage(frame.topLeft(), Artwork::placeholder(frame.size()));
    } else {
        // Stretched to the frame, as the window's pictures are.
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(frame, picture);
    }
    painter.restore();
}

void paintLabel(QPainter& painter, const QRect& frame, const QColor& back, const QFont& font,
                const QString& caption)
{
    painter.save();
    // A caption taller than its frame is cut at the frame's edge, as in the window.
    painter.setClipRect(frame, Qt::IntersectClip);
    painter.fillRect(frame, back);
    painter.setFont(font);
    painter.setPen(textColor);
    painter.drawText(frame, Qt::AlignLeft | Qt::AlignTop | Qt::TextForceLeftToRight, caption);
    painter.restore();
}

} // namespace

MapPainter::MapPainter(const StatusRegistry& statuses)
    // The window's numbers have no font of their own: the application's.
    : m_numberFont(QGuiApplication::font()), m_titleFont(Fonts::classroomFont(titlePointSize)),
      m_banner(Artwork::banner())
{
    for (const SeatPlace& place : seatPlaces) {
        const QString caption = QString::number(place.group);
        const QRect frame = twipsRect(place.labelLeft, place.labelTop, place.labelWidth, numberHeight);
        m_seats.push_back(
            Place{twipsRect(place.pictureLeft, place.pictureTop, seatWidth, seatHeight),
                  pictureOfSeat(statuses.hostStatus(place.group), statuses.monitorStatus(place.group)),
                  fittedToCaption(frame, m_numberFont, caption, numberGrowsLeft(place)), caption});
    }
    for (const PrinterPlace& place : printerPlaces) {
        const QString caption = QString::number(place.printer);
        const QRect frame = twipsRect(place.labelLeft, place.labelTop, printerNumberWidth, numberHeight);
        m_printers.push_back(Place{twipsRect(place.pictureLeft, place.pictureTop, printerSize, printerSize),
                                   pictureOfPrinter(statuses.printerStatus(place.printer)),
                                   fittedToCaption(frame, m_numberFont, caption, numberGrowsLeft(place)),
                                   caption});
    }
    m_title = twipsRect(titleLeft, titleTop, titleWidth, titleHeight);
    m_title.setWidth(
        qMax(m_title.width(), fittedToCaption(m_title, m_titleFont, titleCaption(), false).width()));
    readPictures();
    const QRect client(0, 0, twips(clientWidth), twips(clientHeight));
    m_source = paintedRect().adjusted(-marginPixels, -marginPixels, marginPixels, marginPixels) & client;
}

void MapPainter::readPictures()
{
    for (const std::vector<Place>* places : {&m_seats, &m_printers}) {
        for (const Place& place : *places) {
            if (!m_pictures.contains(place.file)) {
                // QImageReader rather than a pixmap: the pixmap cache would hand back an old file.
                QImageReader reader(DataFolder::filePath(place.file));
                m_pictures.insert(place.file, reader.read());
            }
        }
    }
}

QRect MapPainter::paintedRect() const
{
    QRect painted(QPoint(0, 0), m_banner.size());
    for (const LinePlace& place : linePlaces) {
        if (place.part == LinePart::Room)
            painted |= lineBounds(lineOf(place), place.width);
    }
    for (const StubPlace& stub : stubPlaces())
        painted |= lineBounds(lineOf(stub), stubWidth);
    for (const BoxPlace& place : deviceBoxPlaces)
        painted |= deviceBoxRect(place);
    for (const std::vector<Place>* places : {&m_seats, &m_printers}) {
        for (const Place& place : *places)
            painted |= place.picture | place.number;
    }
    return painted | m_title;
}

QRect MapPainter::seatNumberRect(int group) const
{
    return m_seats.at(static_cast<std::size_t>(group - 1)).number;
}

QRect MapPainter::printerNumberRect(int printer) const
{
    return m_printers.at(static_cast<std::size_t>(printer - 1)).number;
}

void MapPainter::paint(QPainter& painter, const QRectF& target) const
{
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / m_source.width(), target.height() / m_source.height());
    paint(painter);
    painter.restore();
}

void MapPainter::paint(QPainter& painter) const
{
    painter.save();
    painter.setClipRect(QRect(QPoint(0, 0), m_source.size()), Qt::IntersectClip);
    painter.translate(-m_source.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, false);

    // Bottom to top, as the window stacks its controls: the lines lie under the pictures they join.
    painter.fillRect(m_source, vbColor(formBackColor));
    painter.drawImage(0, 0, m_banner);
    for (const LinePlace& place : linePlaces) {
        if (place.part == LinePart::Room)
            paintLine(painter, lineOf(place), place.color, place.width);
    }
    for (const StubPlace& stub : stubPlaces())
        paintLine(painter, lineOf(stub), stubColor, stubWidth);
    const QImage box = Artwork::deviceBox();
    for (const BoxPlace& place : deviceBoxPlaces)
        paintPicture(painter, deviceBoxRect(place), box);
    for (const Place& seat : m_seats) {
        paintPicture(painter, seat.picture, pictureOf(seat.file));
        paintLabel(painter, seat.number, vbColor(seatNumberColor), m_numberFont, seat.caption);
    }
    for (const Place& printer : m_printers) {
        paintPicture(painter, printer.picture, pictureOf(printer.file));
        paintLabel(painter, printer.number, vbColor(printerNumberColor), m_numberFont, printer.caption);
    }
    paintLabel(painter, m_title, vbColor(formBackColor), m_titleFont, titleCaption());
    painter.restore();
}

QImage MapPainter::pictureOf(const QString& file) const
{
    return m_pictures.value(file);
}
