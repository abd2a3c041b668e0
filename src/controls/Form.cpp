#include "controls/Form.h"

#include "controls/Application.h"
#include "controls/MessageService.h"
#include "room/Twips.h"
#include "storage/AppError.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QShowEvent>

namespace {

// Which Form of the program was active last, as a serial number rather than a pointer: a Form
// destroyed while active still counts as "another Form", and a new one never inherits its address.
// The activation rule is about the whole program's windows, so this is program-wide by nature.
quint64 lastActiveForm = 0;
quint64 nextFormId = 1;

// Counts a raised handler for as long as it runs, however it ends.
class HandlerDepth
{
public:
    explicit HandlerDepth(int& depth) : m_depth(depth) { ++m_depth; }
    ~HandlerDepth() { --m_depth; }
    HandlerDepth(const HandlerDepth&) = delete;
    HandlerDepth& operator=(const HandlerDepth&) = delete;

private:
    int& m_depth;
};

} // namespace

Form::Form(QWidget* parent) : QWidget(parent, Qt::Window), m_id(nextFormId++)
{
    setAutoFillBackground(true);
}

Form::~Form() = default;

void Form::setClientSize(int width, int height)
{
    setFixedSize(twips(width), twips(height));
}

void Form::setBackColor(quint32 bbggrr)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(bbggrr));
    setPalette(pal);
}

QColor Form::backColor() const
{
    return palette().color(QPalette::Window);
}

void Form::setBackgroundPicture(const QImage& picture)
{
    m_background = picture;
    update();
}

int Form::scaleWidth() const
{
    return width() * twipsPerPixel;
}

int Form::scaleHeight() const
{
    return height() * twipsPerPixel;
}

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    onLoad();
}

void Form::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A spontaneous show is the window system restoring a minimised window: no new showing.
    if (event->spontaneous())
        return;
    load();
    m_activatePending = true;
}

bool Form::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate) {
        const bool fromAnotherForm = lastActiveForm != 0 && lastActiveForm != m_id;
        const bool run = m_activatePending || fromAnotherForm;
        m_activatePending = false;
        lastActiveForm = m_id;
        const bool handled = QWidget::event(event);
        if (run)
            runHandler([this] { onActivate(); });
        return handled;
    }
    return QWidget::event(event);
}

void Form::paintEvent(QPaintEvent*)
{
    if (m_background.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(0, 0, m_background);
}

void Form::runHandler(const std::function<void()>& handler)
{
    if (m_handlerDepth > 0) {
        const HandlerDepth depth(m_handlerDepth);
        try {
            handler();
        } catch (...) {
            if (!m_raisedFailure)
                m_raisedFailure = std::current_exception();
        }
        return;
    }
    const std::exception_ptr failure = runOutermost(handler);
    if (!failure)
        return;
    MessageService::show(Application::runtimeErrorText(failure), std::nullopt, MessageService::Icon::Critical,
                         MessageService::Buttons::Ok, MessageService::Answer::Ok, this);
    recoverOrEnd();
}

void Form::onClick(QAbstractButton* button, std::function<void()> handler)
{
    connect(button, &QAbstractButton::clicked, this,
            [this, handler = std::move(handler)] { runHandler(handler); });
}

void Form::rethrowRaised()
{
    if (std::exception_ptr failure = std::exchange(m_raisedFailure, nullptr))
        std::rethrow_exception(failure);
}

std::exception_ptr Form::runOutermost(const std::function<void()>& work)
{
    // Whatever the work raises inside counts as part of it.
    const HandlerDepth depth(m_handlerDepth);
    std::exception_ptr failure;
    try {
        work();
        rethrowRaised();
    } catch (...) {
        failure = std::current_exception();
    }
    m_raisedFailure = nullptr;
    return failure;
}

void Form::recoverOrEnd()
{
    const std::exception_ptr failure = runOutermost([this] { recover(); });
    if (!failure)
        return;
    // A file another program is writing can be read again in a moment: say so and go on, and the
    // user's next step reads it again. Anything else means the file cannot be read at all.
    try {
        std::rethrow_exception(failure);
    } catch (const AppError& e) {
        // A server that went away is the same: the next step connects again.
        if (e.number() == ErrorNumber::DatabaseBusy || e.number() == ErrorNumber::ConnectionLost) {
            MessageService::show(e.description(), std::nullopt, MessageService::Icon::Warning,
                                 MessageService::Buttons::Ok, MessageService::Answer::Ok, this);
            return;
        }
    } catch (...) {
    }
    Application::endAfterFailure(failure, this);
}
