// A label: a caption on its own background colour, in a frame given in twips, optionally sized to its text.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class QFontMetrics;

class QMouseEvent;

class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setFrame(int left, int top, int width, int height); // twips
    void setCaption(const QString& caption);
    QString caption() const { return text(); }
    void setBackColor(quint32 bbggrr);
    void setBackColor(const QColor& color);
    QColor backColor() const;

    // Sized to its text whenever the caption or the font changes. The anchor keeps that edge of
    // the frame where it is: Qt::AlignLeft grows to the right, Qt::AlignRight to the left. A label
    // sized to its text keeps it on one line.
    void setAutoSize(bool on, Qt::AlignmentFlag anchor = Qt::AlignLeft);
    bool autoSize() const { return m_autoSize; }

    // Whether a frame of this height was drawn for more than one line of the font, so that a
    // caption too wide for it breaks at spaces onto the next line. Option buttons ask it too.
    static bool holdsSeveralLines(int height, const QFontMetrics& metrics);

signals:
    // A double-click with the left button.
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fitToText();
    void breakLines();

    bool m_autoSize = false;
    Qt::AlignmentFlag m_anchor = Qt::AlignLeft;
};
