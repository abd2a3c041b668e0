#include "controls/Label.h"

#include "room/Twips.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>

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

void Label::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    breakLines();
}

bool Label::holdsSeveralLines(int height, const QFontMetrics& metrics)
{
    // More than half of a second line shows. A frame drawn for one line keeps its caption there:
    // broken, the words that do not fit would go below the frame, out of sight, where on the one
    // line they still show in part.
    return 2 * height >= 3 * metrics.lineSpacing();
}

void Label::breakLines()
{
    const bool wrap = !m_autoSize && holdsSeveralLines(height(), fontMetrics());
    if (wordWrap() != wrap)
        setWordWrap(wrap);
    // The faces standing in for 新細明體 set lines taller than it does, so lines broken to the
    // frame may overrun it. Centred, the overrun falls in the space above the first line's letters
    // and below the last line's, where from the top it would cut the last line's letters.
    Qt::Alignment vertical = Qt::AlignTop;
    if (wrap &&
        fontMetrics().boundingRect(contentsRect(), Qt::AlignLeft | Qt::TextWordWrap, text()).height() >
            contentsRect().height())
        vertical = Qt::AlignVCenter;
    setAlignment(Qt::AlignLeft | vertical);
}

void Label::fitToText()
{
    breakLines();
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

void Label::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
