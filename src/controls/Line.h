// A straight line of the form's drawing, from (X1, Y1) to (X2, Y2) in twips; it never takes the mouse.
#pragma once

#include <QColor>
#include <QLine>
#include <QWidget>

class Line : public QWidget
{
    Q_OBJECT
public:
    // width is in pixels, as the layouts give it.
    Line(QWidget* parent, int x1, int y1, int x2, int y2, quint32 bbggrr, int width);

    // End points in the parent's pixels.
    QLine line() const { return m_line; }
    QColor color() const { return m_color; }
    int borderWidth() const { return m_width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLine m_line;
    QColor m_color;
    int m_width;
};
