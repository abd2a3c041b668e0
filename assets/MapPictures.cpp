/*
 * Paints the map's icons with QPainter and puts the missing ones on disk. The three computer
 * pictures share one path: icon() draws the machine with a screen chosen by state, then lays a
 * cross or a wrench badge over it. The printer is painted on its own. A table pairs each file name
 * with its drawing function, and writeMissingPictures() walks it, skipping names already taken,
 * saving the rest and decoding each saved file once as proof.
 */
#include "assets/MapPictures.h"

#include "assets/ArtworkPainting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainterPath>
#include <QSaveFile>

using namespace Qt::Literals::StringLiterals;

namespace Artwork {

namespace {

constexpr QSize iconSize(32, 32);

// Selects both the glass colours in drawComputer() and the overlay in icon(), so a new state needs
// a decision in both places.
enum class Screen { InOrder, Broken, Maintenance };

// Painted back to front, since later shapes cover earlier ones. Outlines sit on half coordinates
// because a 1-wide pen is centred on its line: at x = 22.5 it fills exactly the pixel column from
// 22 to 23.
void drawComputer(QPainter& p, Screen screen)
{
    // Host tower on the right, behind the monitor.
    QLinearGradient tower(23, 0, 31, 0);
    tower.setColorAt(0, QColor(0xE6, 0xE6, 0xE0));
    tower.setColorAt(1, QColor(0xA8, 0xA8, 0xA0));
    p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1));
    p.setBrush(tower);
    p.drawRoundedRect(QRectF(22.5, 5.5, 8, 23), 1.2, 1.2);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.drawLine(QPointF(24.5, 9.5), QPointF(28.5, 9.5));
    p.drawLine(QPointF(24.5, 12.5), QPointF(28.5, 12.5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x20, 0xD0, 0x30));
    p.drawEllipse(QPointF(26.5, 24.5), 1.3, 1.3);

    // Monitor: bezel, screen, neck and foot.
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1));
    p.setBrush(QColor(0x5A, 0x5E, 0x68));
    p.drawRoundedRect(QRectF(1.5, 3.5, 20, 16), 1.5, 1.5);
    QLinearGradient glass(0, 5, 0, 17);
    switch (screen) {
    case Screen::InOrder:
        glass.setColorAt(0, QColor(0x7F, 0xC8, 0xFF));
        glass.setColorAt(1, QColor(0x1E, 0x5A, 0xC8));
        break;
    case Screen::Broken:
        glass.setColorAt(0, QColor(0x50, 0x50, 0x58));
        glass.setColorAt(1, QColor(0x20, 0x20, 0x24));
        break;
    case Screen::Maintenance:
        glass.setColorAt(0, QColor(0xFF, 0xF0, 0x80));
        glass.setColorAt(1, QColor(0xF0, 0xB8, 0x10));
        break;
    }
    // No outline from here until the foot sets a pen again, so the glass, its shine and the neck
    // are plain fills.
    p.setPen(Qt::NoPen);
    p.setBrush(glass);
    p.drawRect(QRectF(3.5, 5.5, 16, 12));
    if (screen == Screen::InOrder) {
        p.setBrush(QColor(255, 255, 255, 110));
        QPainterPath shine;
        shine.moveTo(3.5, 5.5);
        shine.lineTo(12, 5.5);
        shine.lineTo(3.5, 12);
        shine.closeSubpath();
        p.drawPath(shine);
    }
    p.setBrush(QColor(0x70, 0x70, 0x78));
    p.drawRect(QRectF(9.5, 19.5, 4, 3));
    p.setPen(QPen(QColor(0x40, 0x40, 0x48), 1));
    p.setBrush(QColor(0x88, 0x88, 0x90));
    p.drawRoundedRect(QRectF(5.5, 22.5, 12, 2.5), 1, 1);

    // Keyboard in front.
    p.setBrush(QColor(0xEE, 0xEE, 0xE8));
    p.drawRoundedRect(QRectF(1.5, 26.5, 19, 4), 1, 1);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    // Eight key dots, at x = 4, 6 and so on up to 18.
    for (int x = 4; x <= 18; x += 2)
        p.drawPoint(QPointF(x, 28.5));
}

void drawCrack(QPainter& p)
{
    p.setPen(QPen(QColor(0xE8, 0xE8, 0xE8), 1));
    QPainterPath crack;
    crack.moveTo(13, 5.5);
    crack.lineTo(10.5, 9.5);
    crack.lineTo(13, 11.5);
    crack.lineTo(9, 17.5);
    // drawPath() also fills an open path, so without this the keyboard's brush, still set, would
    // fill the bends of the crack.
    p.setBrush(Qt::NoBrush);
    p.drawPath(crack);

    // A red cross over the whole machine: readable even when stretched small.
    QPen cross(QColor(0xE0, 0x10, 0x10), 3.2, Qt::SolidLine, Qt::RoundCap);
    // With the round caps the strokes reach 1.6 beyond their end points, from 2.4 to 29.6, and so
    // stay inside the 32 pixels.
    p.setPen(cross);
    p.drawLine(QPointF(4, 4), QPointF(28, 28));
    p.drawLine(QPointF(28, 4), QPointF(4, 28));
}

void drawWrench(QPainter& p)
{
    // A yellow disc behind a dark wrench, lower right, like a warning badge.
    p.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
    p.setBrush(QColor(0xFF, 0xD8, 0x20));
    p.drawEllipse(QRectF(13.5, 13.5, 18, 18));

    p.save();
    // The origin moves to the centre of the disc (13.5 + 18 / 2 = 22.5), so the wrench is drawn
    // upright around 0,0 and the negative angle tips its head to the upper left.
    p.translate(22.5, 22.5);
    p.rotate(-45);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x38));
    p.drawRoundedRect(QRectF(-1.6, -2, 3.2, 9.5), 1.2, 1.2); // handle
    QPainterPath head;
    head.addEllipse(QPointF(0, -4.5), 4, 4);
    QPainterPath jaw;
    jaw.addRect(QRectF(-1.4, -9.5, 2.8, 5));
    // The slot starts at -9.5, above the top of the head at -8.5, and ends at its centre, -4.5;
    // the cut therefore breaks the rim and leaves an open jaw.
    p.drawPath(head.subtracted(jaw));
    p.restore();
}

QImage icon(Screen screen)
{
    QImage image = Painting::canvas(iconSize);
    QPainter p(&image);
    Painting::prepare(p);
    drawComputer(p, screen);
    if (screen == Screen::Broken)
        drawCrack(p);
    else if (screen == Screen::Maintenance)
        drawWrench(p);
    return image;
}

// Goes through QSaveFile, which writes to a temporary file and replaces the target only in
// commit(), so a failed write leaves no half picture under the real name.
bool writeImage(const QImage& image, const QString& path)
{
    // The suffix alone decides the format: pc04.ico gives "ico", and an upper-case suffix gives
    // the same.
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The ico writer wants straight alpha; a bitmap has none, so give it a plain RGB image.
    const QImage out = format == "bmp" ? image.convertToFormat(QImage::Format_RGB32)
                                       : image.convertToFormat(QImage::Format_ARGB32);
    QImageWriter writer(&file, format);
    if (!writer.write(out)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Decodes the whole picture rather than just its header, so damaged pixel data is noticed too.
bool readsBack(const QString& path)
{
    QImageReader reader(path);
    return !reader.read().isNull();
}

} // namespace

QImage computerInOrder()
{
    return icon(Screen::InOrder);
}

QImage computerBroken()
{
    return icon(Screen::Broken);
}

QImage computerUnderMaintenance()
{
    return icon(Screen::Maintenance);
}

// Painted from back to front: the body hides the lower edge of the paper, and the printed sheet
// comes last to overlap the output slot.
QImage printerInOrder()
{
    // The main window's pink, so the opaque bitmap sits on the map without a visible square.
    QImage image = Painting::canvas(iconSize, QColor(255, 192, 255));
    QPainter p(&image);
    Painting::prepare(p);

    // Paper going in at the back.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 2.5, 15, 10));
    p.setPen(QPen(QColor(0xA0, 0xA0, 0xC0), 1));
    // Three lines, at 5.5, 7.5 and 9.5, all above the body's top edge at 11.5.
    for (int y = 5; y <= 10; y += 2)
        p.drawLine(QPointF(10.5, y + 0.5), QPointF(21.5, y + 0.5));

    // Body.
    QLinearGradient body(0, 11, 0, 24);
    body.setColorAt(0, QColor(0xF0, 0xF0, 0xEC));
    body.setColorAt(1, QColor(0xA0, 0xA0, 0x9C));
    p.setPen(QPen(QColor(0x44, 0x44, 0x48), 1));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(2.5, 11.5, 27, 13), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x30, 0x30, 0x34));
    p.drawRect(QRectF(7, 19, 18, 2)); // output slot
    p.setBrush(QColor(0x20, 0xD0, 0x30));
    p.drawEllipse(QPointF(25.5, 14.8), 1.4, 1.4);

    // Printed sheet coming out at the front.
    p.setPen(QPen(QColor(0x80, 0x80, 0x80), 1));
    p.setBrush(Qt::white);
    QPainterPath sheet;
    // 15 wide at the slot and 19 at the front edge, which makes the sheet seem to come towards the
    // viewer.
    sheet.moveTo(8.5, 20.5);
    sheet.lineTo(23.5, 20.5);
    sheet.lineTo(25.5, 29.5);
    sheet.lineTo(6.5, 29.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    p.drawLine(QPointF(10, 24.5), QPointF(22, 24.5));
    p.drawLine(QPointF(10, 27), QPointF(19, 27));
    return image;
}

// Built on the first call and kept until the program ends, so the returned reference stays valid.
// The suffix of each name also picks the format it is saved in.
const QList<MapPictureFile>& mapPictureFiles()
{
    static const QList<MapPictureFile> files{
        {u"pc04.ico"_s, &computerInOrder},
        {u"broken01.ico"_s, &computerBroken},
        {u"maintain01.ico"_s, &computerUnderMaintenance},
        {u"print.bmp"_s, &printerInOrder},
    };
    return files;
}

QStringList writeMissingPictures(const QString& folder)
{
    QStringList failed;
    // True as well when the folder already exists. A failure does not end the function: the loop
    // still runs, so that each missing picture is reported by name.
    const bool folderReady = QDir().mkpath(folder);
    for (const MapPictureFile& file : mapPictureFiles()) {
        // exists() follows links and is false for one whose target is gone; the separate link test
        // keeps such a link from being taken for a missing file.
        const QString path = QDir(folder).filePath(file.fileName);
        // Anything already there, even something unreadable, is the user's.
        if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
            continue;
        // The picture is painted only when it is missing and the folder is there, because the
        // tests stop at the first that settles the matter.
        if (!folderReady || !writeImage(file.draw(), path)) {
            failed.append(file.fileName);
        } else if (!readsBack(path)) {
            // Ours and useless: take it away, or it would count as the user's next time.
            QFile::remove(path);
            failed.append(file.fileName);
        }
    }
    return failed;
}

} // namespace Artwork
