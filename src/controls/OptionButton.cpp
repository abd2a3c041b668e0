#include "controls/OptionButton.h"

#include "controls/Label.h"
#include "room/Twips.h"

#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

OptionButton::OptionButton(QWidget* parent) : QRadioButton(parent)
{
    // The group decides exclusivity: Qt's own would forbid "none selected".
    setAutoExclusive(false);
}

void OptionButton::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
}

void OptionButton::setBackColor(quint32 bbggrr)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(bbggrr));
    pal.setColor(QPalette::Button, vbColor(bbggrr));
    setPalette(pal);
    setAutoFillBackground(true);
}

QColor OptionButton::backColor() const
{
    return palette().color(QPalette::Window);
}

void OptionButton::nextCheckState()
{
    // A user's click selects; only code deselects.
    if (!isChecked())
        setChecked(true);
}

void OptionButton::focusInEvent(QFocusEvent* event)
{
    QRadioButton::focusInEvent(event);
    emit gotFocus();
}

void OptionButton::paintEvent(QPaintEvent*)
{
    // The parts the style draws for a radio button, one by one: the style would set the text on
    // one line, and the caption may take several.
    QStylePainter painter(this);
    const QStyleOptionButton option = styleOption();
    QStyleOptionButton indicator = option;
    indicator.rect = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    painter.drawPrimitive(QStyle::PE_IndicatorRadioButton, indicator);
    painter.drawItemText(captionArea(option), captionFlags(option), option.palette,
                         option.state.testFlag(QStyle::State_Enabled), option.text, QPalette::WindowText);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        QStyleOptionFocusRect focus;
        focus.QStyleOption::operator=(option);
        focus.rect = focusFrame(option);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

bool OptionButton::hitButton(const QPoint& pos) const
{
    // The indicator and the caption take the click, every line of it.
    const QStyleOptionButton option = styleOption();
    const QRect indicator = style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, this);
    return (indicator | focusFrame(option)).contains(pos);
}

QStyleOptionButton OptionButton::styleOption() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return option;
}

int OptionButton::captionFlags(const QStyleOptionButton& option) const
{
    // As the style sets a radio button's text, centred on the frame's height, and broken at spaces
    // where the frame holds more than one line.
    int flags = int(QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter)) |
                Qt::TextShowMnemonic;
    if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &option, this))
        flags |= Qt::TextHideMnemonic;
    if (Label::holdsSeveralLines(height(), option.fontMetrics))
        flags |= Qt::TextWordWrap;
    return flags;
}

QRect OptionButton::captionArea(const QStyleOptionButton& option) const
{
    return style()->subElementRect(QStyle::SE_RadioButtonContents, &option, this);
}

QRect OptionButton::focusFrame(const QStyleOptionButton& option) const
{
    const int flags = captionFlags(option);
    if (option.text.isEmpty() || !(flags & Qt::TextWordWrap))
        return style()->subElementRect(QStyle::SE_RadioButtonFocusRect, &option, this);
    // Around all the caption's lines, with the margin the style's own frame leaves around one
    // line (QCommonStyle's: 3 pixels across, 2 up and down).
    const QRect lines = style()->itemTextRect(option.fontMetrics, captionArea(option), flags,
                                              option.state.testFlag(QStyle::State_Enabled), option.text);
    return lines.adjusted(-3, -2, 3, 2).intersected(option.rect);
}
