// A picture control: a frame in twips showing a picture stretched to it or at its natural size.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

class QMouseEvent;

class PictureBox : public QWidget
{
    Q_OBJECT
public:
    enum class Sizing { Stretch, NaturalSize };

    explicit PictureBox(QWidget* parent = nullptr);

    void setFrame(int left, int top, int width, int height); // twips
    void setSizing(Sizing sizing);
    Sizing sizing() const { return m_sizing; }

    // Reads the file (an .ico or .bmp, or any format Qt reads) anew on every call: a picture
    // replaced on disk shows at the next load (only a file that holds the same bytes as at the
    // last load of its path is not decoded again). A file that is missing or unreadable shows the
    // placeholder; the next call tries again.
    void loadPicture(const QString& path);
    // A picture held in memory (built-in artwork); no file.
    void setPicture(const QImage& image);

    // The file of the last LoadPicture, also when it failed; empty for an in-memory picture.
    QString sourceFile() const { return m_sourceFile; }
    bool showsPlaceholder() const { return m_placeholder; }
    // The picture as read (null while the placeholder shows).
    QImage picture() const { return m_image; }

signals:
    // A double-click with the left button.
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QImage m_image;
    QString m_sourceFile;
    bool m_placeholder = false;
    Sizing m_sizing = Sizing::Stretch;
};
