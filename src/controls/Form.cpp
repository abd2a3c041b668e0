#include "Form.h"

#include "Twips.h"

#include <QEvent>
#include <QPainter>
#include <QShowEvent>

namespace {

// Which Form of the program was active last, as a serial number rather than a pointer: a Form
// destroyed while active still counts as "another Form", and a new one never inherits its address.
// The activation rule is about the whole program's windows, so this is program-wide by nature.
quint64 lastActiveForm = 0;
quint64 nextFormId = 1;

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

int Form::ScaleWidth() const
{
    return width() * twipsPerPixel;
}

int Form::ScaleHeight() const
{
    return height() * twipsPerPixel;
}

void Form::load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Form_Load();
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
            Form_Activate();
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
