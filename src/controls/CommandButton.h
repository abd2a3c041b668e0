// A button with an & access key, a background colour that is really drawn, and an optional picture.
#pragma once

#include <QColor>
#include <QImage>
#include <QPushButton>

class CommandButton : public QPushButton
{
    Q_OBJECT
public:
    explicit CommandButton(QWidget* parent = nullptr);

    void setFrame(int left, int top, int width, int height); // twips
    // "&" marks the access key: Alt and the letter press the button while its window takes input.
    void setCaption(const QString& caption) { setText(caption); }
    QString caption() const { return text(); }
    void setBackColor(quint32 bbggrr);
    QColor backColor() const { return m_backColor; }
    // Centred on the face, under the caption, which stays centred too; cut to the face when larger.
    void setPicture(const QImage& picture);
    QImage picture() const { return m_picture; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_backColor;
    QImage m_picture;
};
