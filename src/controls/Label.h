// A label: a caption on its own background colour, in a frame given in twips, optionally sized to its text.
#pragma once

#include <QColor>
#include <QLabel>
#include <QString>

class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);

    void setFrame(int left, int top, int width, int height); // twips
    void setCaption(const QString& caption);
    QString Caption() const { return text(); }
    void setBackColor(quint32 bbggrr);
    void setBackColor(const QColor& color);
    QColor backColor() const;

    // Sized to its text whenever the caption or the font changes. The anchor keeps that edge of
    // the frame where it is: Qt::AlignLeft grows to the right, Qt::AlignRight to the left.
    void setAutoSize(bool on, Qt::AlignmentFlag anchor = Qt::AlignLeft);
    bool autoSize() const { return m_autoSize; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void fitToText();

    bool m_autoSize = false;
    Qt::AlignmentFlag m_anchor = Qt::AlignLeft;
};
