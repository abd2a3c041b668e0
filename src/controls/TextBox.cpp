#include "controls/TextBox.h"

#include "room/Twips.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QVBoxLayout>

TextBox::TextBox(QWidget* parent, Lines lines) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (lines == Lines::Multi) {
        m_multi = new QPlainTextEdit(this);
        m_multi->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        m_multi->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_multi->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        // Tab walks the form's focus order, as in every other box of the window.
        m_multi->setTabChangesFocus(true);
        layout->addWidget(m_multi);
        connect(m_multi, &QPlainTextEdit::textChanged, this, &TextBox::editorChanged);
    } else {
        m_single = new QLineEdit(this);
        m_single->setMaxLength(65535);
        layout->addWidget(m_single);
        connect(m_single, &QLineEdit::textChanged, this, &TextBox::editorChanged);
    }
    setFocusProxy(editor());
    setFocusPolicy(Qt::StrongFocus);
}

void TextBox::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
}

QWidget* TextBox::editor() const
{
    return m_multi ? static_cast<QWidget*>(m_multi) : static_cast<QWidget*>(m_single);
}

QString TextBox::editorText() const
{
    return m_multi ? m_multi->toPlainText() : m_single->text();
}

void TextBox::setText(const QString& text)
{
    if (text == m_text)
        return;
    {
        // The editors may pass through intermediate states (a plain-text edit clears first):
        // only the text as it finally stands counts.
        const QScopedValueRollback<bool> guard(m_settingText, true);
        if (m_multi)
            m_multi->setPlainText(text);
        else
            m_single->setText(text);
    }
    editorChanged();
}

void TextBox::editorChanged()
{
    if (m_settingText)
        return;
    // Compared with what the box last reported: the editors also signal changes that leave the
    // text as it was (formatting, undo of nothing), and those are no change.
    const QString now = editorText();
    if (now == m_text)
        return;
    m_text = now;
    emit changed();
}

bool TextBox::event(QEvent* event)
{
    // Keys sent to the box itself belong to its editor. A key the editor leaves unaccepted comes
    // back up to this box as its parent: that one goes on to the form, not round again.
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ShortcutOverride:
        if (!m_forwarding) {
            const QScopedValueRollback<bool> guard(m_forwarding, true);
            QCoreApplication::sendEvent(editor(), event);
            // Delivered, with any propagation to the form: no second round from here. A shortcut
            // the editor did not claim stays unclaimed, so Alt and a letter still press the
            // window's button while the user types in a box.
            if (event->type() != QEvent::ShortcutOverride)
                event->accept();
            return true;
        }
        return QWidget::event(event);
    default:
        return QWidget::event(event);
    }
}
