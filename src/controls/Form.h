// A window of the program: fixed client size in twips, background colour and picture, onLoad and
// onActivate.
#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

class QAbstractButton;
#include <exception>
#include <functional>

class Form : public QWidget
{
    Q_OBJECT
public:
    explicit Form(QWidget* parent = nullptr);
    ~Form() override;

    void setClientSize(int width, int height); // twips; the window cannot be resized
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    QString caption() const { return windowTitle(); }
    void setBackColor(quint32 bbggrr);
    QColor backColor() const;
    // Drawn at its natural size from the top-left corner, under every control.
    void setBackgroundPicture(const QImage& picture);
    QImage backgroundPicture() const { return m_background; }

    // The client area in twips, the form's own units.
    int scaleLeft() const { return 0; }
    int scaleTop() const { return 0; }
    int scaleWidth() const;
    int scaleHeight() const;

    // Runs onLoad, once in the form's life; showing a form that was not loaded loads it first.
    void load();
    bool isLoaded() const { return m_loaded; }

protected:
    virtual void onLoad() {}
    // Runs at the first activation after each showing, and whenever the form becomes the active
    // window again after another Form of the program was active. Other programs, message boxes
    // and dialogs that are no Form do not count.
    virtual void onActivate() {}

    // Runs a handler that Qt raised: a click, a key, a focus, an activation. A failure the
    // handler does not trap itself never goes back into Qt: it is reported as a run-time error,
    // then recover() brings the window back to what the file holds. Only when that fails too
    // (and not for a file another program holds for the moment) does the program end, after
    // saying so.
    // Raised inside another handler (the window writing a box, which raises the box's change
    // handler), a failure is kept instead and thrown again by rethrowRaised() where the window's
    // own code goes on, so the outer handler meets it as its own failure.
    void runHandler(const std::function<void()>& handler);
    // Runs handler through runHandler() at every click of button.
    void onClick(QAbstractButton* button, std::function<void()> handler);
    // Throws a failure kept from a handler raised inside the one running now.
    void rethrowRaised();
    // Brings the window back to what the database file holds now: the record sets read again,
    // the window shown as its activation shows it. Throws when the file cannot be read.
    virtual void recover() {}
    // After a failure that a handler trapped and reported itself but that shows the window's
    // view of the file is out of date: recover(), and end the program when even that fails,
    // unless only because another program holds the file for the moment.
    void recoverOrEnd();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // Runs work as the outermost handler and returns its failure, if any.
    std::exception_ptr runOutermost(const std::function<void()>& work);

    const quint64 m_id;
    bool m_loaded = false;
    bool m_activatePending = true;
    QImage m_background;
    // How many raised handlers are running on this form, one inside the other.
    int m_handlerDepth = 0;
    std::exception_ptr m_raisedFailure;
};
