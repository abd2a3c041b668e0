/*
 * Paints the button by hand, so the chosen colour shows whichever style is active, and answers the
 * access key itself. The setters store what they are given and request a repaint, and paintEvent()
 * then draws face, picture, caption and focus frame, one over the other.
 */
#include "controls/CommandButton.h"

#include "room/Twips.h"

#include <QPainter>
#include <QShortcutEvent>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <qdrawutil.h>

CommandButton::CommandButton(QWidget* parent)
    : QPushButton(parent), m_backColor(palette().color(QPalette::Button))
{
    // A button inside a QDialog is otherwise auto-default, and Enter could press it.
    setAutoDefault(false);
}

void CommandButton::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
}

void CommandButton::setBackColor(quint32 bbggrr)
{
    m_backColor = vbColor(bbggrr);
    update();
}

void CommandButton::setPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

bool CommandButton::event(QEvent* event)
{
    // Qt's buttons answer their access key with an animated click that fires 100 ms later; here
    // the key presses the button at once, as a click of the mouse would.
    if (event->type() == QEvent::Shortcut) {
        const auto* shortcut = static_cast<QShortcutEvent*>(event);
        if (!shortcut->isAmbiguous() && isEnabled()) {
            // Focus moves before the click, so the control that loses it has its focus-out handled
            // before clicked() is emitted.
            if (focusPolicy() & Qt::TabFocus)
                setFocus(Qt::ShortcutFocusReason);
            click();
            return true;
        }
    }
    return QPushButton::event(event);
}

void CommandButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const bool sunken = isDown() || isChecked();
    const QBrush face(m_backColor);
    qDrawWinButton(&painter, rect(), palette(), sunken, &face);

    // Two pixels on each side belong to the bevel; the clip below keeps an oversized picture or
    // caption off it.
    const QRect inner = rect().adjusted(2, 2, -2, -2);
    const QPoint shift = sunken ? QPoint(1, 1) : QPoint(0, 0);
    painter.setClipRect(inner);
    if (!m_picture.isNull()) {
        QRect target(QPoint(0, 0), m_picture.size());
        target.moveCenter(inner.center());
        painter.drawImage(target.topLeft() + shift, m_picture);
    }

    // A caption wider than the face goes on to a second line, as on the classic buttons.
    const int flags = Qt::TextShowMnemonic | Qt::TextWordWrap | Qt::AlignCenter;
    const QRect textRect = inner.translated(shift);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    // A light copy one pixel down and right, drawn first, gives disabled text its engraved look.
    if (!isEnabled()) {
        painter.setPen(palette().color(QPalette::Disabled, QPalette::Light));
        painter.drawText(textRect.translated(1, 1), flags, text());
    }
    painter.setPen(palette().color(group, QPalette::ButtonText));
    painter.drawText(textRect, flags, text());

    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = inner.adjusted(2, 2, -2, -2);
        option.backgroundColor = m_backColor;
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}
