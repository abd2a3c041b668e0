#include "OptionButton.h"

#include "Twips.h"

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
