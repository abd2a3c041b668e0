#include "main_window/ReportMap.h"

#include "controls/CommandButton.h"
#include "controls/Line.h"
#include "controls/PictureBox.h"
#include "main_window/Form1.h"

#include <QPainter>

using namespace Qt::Literals::StringLiterals;

namespace {

// The button panel: its buttons, its picture, its frame and dividers. Line22, the rule above the
// title, runs under the panel too and stays.
const QStringList panelLines{u"Line16"_s, u"Line17"_s, u"Line18"_s, u"Line19"_s, u"Line20"_s, u"Line21"_s};
constexpr int marginPixels = 6;

} // namespace

ReportMap::ReportMap(Database& database, const Module1& statuses) : m_statuses(statuses)
{
    // The window's own registry is this copy, so nothing the window does reaches the one given.
    m_form = std::make_unique<Form1>(database, m_statuses);
    m_statuses.ActivationMode = Activation::FromRegistry;
    m_form->paintMapFromRegistry();

    for (QWidget* widget : std::initializer_list<QWidget*>{m_form->Command1(), m_form->Command2(),
                                                           m_form->Command3(), m_form->Image4()})
        widget->hide();
    for (const QString& name : panelLines) {
        if (Line* line = m_form->line(name))
            line->hide();
    }
    // What remains drawn: the banner in the corner and every control still there, with a margin.
    QRect used(QPoint(0, 0), m_form->backgroundPicture().size());
    for (QWidget* child : m_form->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isHidden())
            used |= child->geometry();
    }
    m_source = used.adjusted(-marginPixels, -marginPixels, marginPixels, marginPixels) & m_form->rect();
}

ReportMap::~ReportMap() = default;

ReportDocument::Map ReportMap::map() const
{
    ReportDocument::Map map;
    map.size = m_source.size();
    map.paint = [this](QPainter& painter, const QRectF& target) {
        painter.translate(target.topLeft());
        painter.scale(target.width() / m_source.width(), target.height() / m_source.height());
        painter.setClipRect(QRect(QPoint(0, 0), m_source.size()));
        m_form->render(&painter, QPoint(0, 0), QRegion(m_source),
                       QWidget::DrawWindowBackground | QWidget::DrawChildren);
    };
    return map;
}
