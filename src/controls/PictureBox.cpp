#include "controls/PictureBox.h"

#include "assets/Placeholder.h"
#include "room/Twips.h"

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

void PictureBox::LoadPicture(const QString& path)
{
    // QImageReader rather than QPixmap::load: the pixmap cache would hand back yesterday's file.
    QImageReader reader(path);
    QImage image = reader.read();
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
        emit DblClick();
}
