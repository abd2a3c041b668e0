// The classroom map as the printed report shows it, painted from the room's drawing with QPainter:
// the banner, the lines, the device boxes, every seat and printer with its status picture and its
// number, the title and its rule; not the button panel. At every place it paints what the main
// window shows there.
#pragma once

#include <QFont>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QString>
#include <vector>

class StatusRegistry;
class QPainter;
class QRectF;

class MapPainter
{
public:
    // The map of statuses. The picture files are read from the data folder now, each once; one
    // that cannot be read shows the placeholder, as it does in the window.
    explicit MapPainter(const StatusRegistry& statuses);

    // The part of the window's client area the map takes, in the window's pixels: the banner and
    // everything painted, with a margin.
    QRect sourceRect() const { return m_source; }

    // Paints sourceRect() with its top-left corner at the painter's origin, a unit to a pixel of
    // the window.
    void paint(QPainter& painter) const;
    // Paints it scaled into target, a rectangle of sourceRect()'s shape.
    void paint(QPainter& painter, const QRectF& target) const;

    // Where the number of a seat (1 to 51) or a printer (1 to 5) stands in the window's pixels:
    // its frame sized to the number in the font numbers are set in.
    QRect seatNumberRect(int group) const;
    QRect printerNumberRect(int printer) const;
    // Where the title stands: its frame, wider where the face in use needs it for the caption.
    QRect titleRect() const { return m_title; }

private:
    struct Place
    {
        QRect picture;
        QString file;
        QRect number;
        QString caption;
    };

    void readPictures();
    // Everything painted, without the margin.
    QRect paintedRect() const;
    QImage pictureOf(const QString& file) const;

    QFont m_numberFont;
    QFont m_titleFont;
    QImage m_banner;
    std::vector<Place> m_seats;
    std::vector<Place> m_printers;
    QRect m_title;
    QHash<QString, QImage> m_pictures; // by file name; a null image where the file cannot be read
    QRect m_source;
};
