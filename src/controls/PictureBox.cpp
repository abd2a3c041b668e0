#include "controls/PictureBox.h"

#include "assets/Placeholder.h"
#include "room/Twips.h"

#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void PictureBox::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
}

void PictureBox::setSizing(Sizing sizing)
{
    m_sizing = sizing;
    update();
}

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes of a file and the picture they made.
struct Decoded
{
    QByteArray bytes;
    QImage image;
};

// The map loads the same four files for its 56 pictures at every activation: the file is read
// each time, and only decoding it again is spared while it holds the same bytes.
QImage decodedPicture(const QString& path)
{
    const QByteArray bytes = fileBytes(path);
    static QHash<QString, Decoded> decoded;
    if (const auto known = decoded.constFind(path); known != decoded.constEnd() && known->bytes == bytes)
        return known->image;
    // Read by its path, which picks the format by the suffix and else by the content.
    QImage image = QImageReader(path).read();
    // Kept only when the file held the same bytes after the reading as before it.
    if (fileBytes(path) == bytes) {
        // A few files in the usual run; a program that loads many keeps only the latest.
        constexpr qsizetype mostFiles = 16;
        if (decoded.size() >= mostFiles)
            decoded.clear();
        decoded.insert(path, {bytes, image});
    }
    return image;
}

} // namespace

void PictureBox::loadPicture(const QString& path)
{
    // Not QPixmap::load: the pixmap cache would hand back yesterday's file.
    QImage image = decodedPicture(path);
    m_sourceFile = path;
    m_placeholder = image.isNull();
    m_image = std::move(image);
    update();
}

void PictureBox::setPicture(const QImage& image)
{
    m_sourceFile.clear();
    m_placeholder = image.isNull();
    m_image = image;
    update();
}

void PictureBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_placeholder) {
        painter.drawImage(0, 0, Artwork::placeholder(size()));
        return;
    }
    if (m_sizing == Sizing::Stretch) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(rect(), m_image);
    } else {
        painter.drawImage(0, 0, m_image);
    }
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QWidget::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
