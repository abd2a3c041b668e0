/*
 * Keeps at most one button checked. Checking one, by hand or through setSelected, toggles it and
 * so reaches selected(), which unchecks the others before it emits clicked. The toggles this
 * causes carry false and end there.
 */
#include "controls/OptionGroup.h"

#include "controls/OptionButton.h"

OptionGroup::OptionGroup(QObject* parent) : QObject(parent) {}

int OptionGroup::add(OptionButton* button)
{
    // Taken before the append, so the first button gets 0; both lambdas keep it.
    const int index = count();
    m_buttons.append(button);
    connect(button, &QAbstractButton::toggled, this, [this, index](bool on) {
        if (on)
            selected(index);
    });
    connect(button, &OptionButton::gotFocus, this, [this, index] { emit focusEntered(index); });
    return index;
}

bool OptionGroup::isSelected(int index) const
{
    return m_buttons.at(index)->isChecked();
}

void OptionGroup::setSelected(int index, bool value)
{
    m_buttons.at(index)->setChecked(value);
}

int OptionGroup::selectedIndex() const
{
    for (int i = 0; i < count(); ++i) {
        if (m_buttons.at(i)->isChecked())
            return i;
    }
    return -1;
}

void OptionGroup::selected(int index)
{
    // The others go first, so a clicked handler already sees the group as it now stands.
    for (int i = 0; i < count(); ++i) {
        if (i != index && m_buttons.at(i)->isChecked())
            m_buttons.at(i)->setChecked(false);
    }
    emit clicked(index);
}
