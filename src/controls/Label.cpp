#include "Label.h"

#include "Twips.h"

#include <QEvent>

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMargin(0);
    setIndent(0);
    setFocusPolicy(Qt::NoFocus);
}

void Label::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
    fitToText();
}

void Label::setCaption(const QString& caption)
{
    setText(caption);
    fitToText();
}

void Label::setBackColor(quint32 bbggrr)
{
    setBackColor(vbColor(bbggrr));
}

void Label::setBackColor(const QColor& color)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    setAutoFillBackground(true);
}

QColor Label::backColor() const
{
    return palette().color(QPalette::Window);
}

void Label::setAutoSize(bool on, Qt::AlignmentFlag anchor)
{
    m_autoSize = on;
    m_anchor = anchor;
    fitToText();
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitToText();
}

void Label::fitToText()
{
    if (!m_autoSize)
        return;
    const QSize wanted = sizeHint();
    QRect frame = geometry();
    if (m_anchor == Qt::AlignRight)
        frame.setLeft(frame.right() + 1 - wanted.width());
    else
        frame.setWidth(wanted.width());
    frame.setHeight(wanted.height());
    setGeometry(frame);
}
