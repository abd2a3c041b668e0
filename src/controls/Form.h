// A window of the program: fixed client size in twips, background colour and picture, Form_Load and
// Form_Activate.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    void setClientSize(int width, int height); // twips; the window cannot be resized
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    QString Caption() const { return windowTitle(); }
    void setBackColor(quint32 bbggrr);
    QColor backColor() const;
    // Drawn at its natural size from the top-left corner, under every control.
    void setBackgroundPicture(const QImage& picture);
    QImage backgroundPicture() const { return m_background; }

    // The client area in twips, the form's own units.
    int ScaleLeft() const { return 0; }
    int ScaleTop() const { return 0; }
    int ScaleWidth() const;
    int ScaleHeight() const;

    // Runs Form_Load, once in the form's life; showing a form that was not loaded loads it first.
    void load();
    bool isLoaded() const { return m_loaded; }

protected:
    virtual void Form_Load() {}
    // Runs at the first activation after each showing, and whenever the form becomes the active
    // window again after another Form of the program was active. Other programs, message boxes
    // and dialogs that are no Form do not count.
    virtual void Form_Activate() {}

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const quint64 m_id;
    bool m_loaded = false;
    bool m_activatePending = true;
    QImage m_background;
};
