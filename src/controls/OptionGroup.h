// A control array of option buttons, indexed from 0, of which at most one is selected, and none may be.
#pragma once

#include <QList>
#include <QObject>

class OptionButton;

class OptionGroup : public QObject
{
    Q_OBJECT
public:
    explicit OptionGroup(QObject* parent = nullptr);

    // Adds the button as the next index and returns that index.
    int add(OptionButton* button);
    OptionButton* operator()(int index) const { return m_buttons.at(index); }
    int count() const { return static_cast<int>(m_buttons.size()); }

    bool isSelected(int index) const;
    // True selects the button and deselects the others; when it was not selected yet, clicked(index)
    // is raised before this returns. False deselects it and raises nothing.
    void setSelected(int index, bool value);
    // The selected index, or -1 when none is.
    int selectedIndex() const;

signals:
    // The button became selected, by a click, a key or code.
    void clicked(int index);
    void focusEntered(int index);

private:
    void selected(int index);

    QList<OptionButton*> m_buttons;
};
