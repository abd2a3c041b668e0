// A text box, one line or several with a vertical scroll bar, raising changed() whenever its text really
// changes.
#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

class TextBox : public QWidget
{
    Q_OBJECT
public:
    enum class Lines { Single, Multi };

    explicit TextBox(QWidget* parent = nullptr, Lines lines = Lines::Single);

    void setFrame(int left, int top, int width, int height); // twips
    bool isMultiLine() const { return m_multi != nullptr; }

    QString text() const { return m_text; }
    // Raises changed() inside the call when the text differs from what the box holds, and nothing
    // when it is the same.
    void setText(const QString& text);

    // The widget that takes the typing (the focus proxy of this box).
    QWidget* editor() const;

signals:
    // Once per real change of the text, typed or set in code.
    void changed();

protected:
    bool event(QEvent* event) override;

private:
    void editorChanged();
    QString editorText() const;

    QLineEdit* m_single = nullptr;
    QPlainTextEdit* m_multi = nullptr;
    QString m_text;
    bool m_settingText = false;
    bool m_forwarding = false;
};
