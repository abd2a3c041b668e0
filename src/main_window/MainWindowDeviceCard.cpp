// MainWindow's cards and tooltips: a double-click on a seat or a printer opens its card, hovering shows
// its status. Both only read, through a connection of their own.
#include "main_window/MainWindow.h"

#include "cases/CaseHistory.h"
#include "cases/DeviceCard.h"
#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"
#include "controls/FlexGrid.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"
#include "controls/ToolTipText.h"
#include "main_window/DeviceCardWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/Database.h"
#include "storage/ValueConversion.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QToolTip>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// A tooltip must never hold up the pointer: a file another program is writing gets this long.
constexpr int toolTipBusyTimeout = 250; // milliseconds
// Counted for each device kind, so a seat's tooltip can list this many cases under each of its
// kinds.
constexpr std::size_t toolTipCasesShown = 3;

} // namespace

// Controls are indexed from 0 and groups from 1: a double-click on the picture at index 0 opens
// the card of group 1.
void MainWindow::seatPictureDoubleClicked(int index)
{
    showDeviceCard(DeviceCard::kindsOfSeat(), index + 1);
}

void MainWindow::seatNumberDoubleClicked(int index)
{
    showDeviceCard(DeviceCard::kindsOfSeat(), index + 1);
}

void MainWindow::printerPictureDoubleClicked(int index)
{
    showDeviceCard(DeviceCard::kindsOfPrinter(), index + 1);
}

void MainWindow::printerNumberDoubleClicked(int index)
{
    showDeviceCard(DeviceCard::kindsOfPrinter(), index + 1);
}

// An open card also counts as covering the map. m_card is a QPointer, so it turns null by itself
// once the closed card is deleted, and the map is usable again.
bool MainWindow::mapIsShown() const
{
    // The asset grid lies over the map, and while the maintenance window is up the map is not
    // this window's to use.
    return isEnabled() && !m_assetGrid->isVisible() &&
           !(m_maintenanceWindow && m_maintenanceWindow->isVisible()) && !m_card;
}

void MainWindow::showDeviceCard(const std::vector<DeviceKind>& kinds, int group)
{
    if (!mapIsShown())
        return;
    // Taken once, so that the content read and the window showing it agree on the day even if
    // midnight passes in between.
    const QDate today = QDate::currentDate();
    QApplication::setOverrideCursor(Qt::WaitCursor); // a busy file is waited for
    const DeviceCard::Content content = DeviceCard::read(m_database, kinds, group, today);
    QApplication::restoreOverrideCursor();
    // One status for each kind, in the order of kinds, taken from the registry and not from the
    // records just read.
    std::vector<qint16> statuses;
    for (DeviceKind kind : kinds)
        statuses.push_back(m_registry.statusOf(kind)(group));

    auto* card = new DeviceCardWindow(content, statuses, today, this);
    // Closing deletes the card, which is what clears m_card; a card merely hidden would keep
    // mapIsShown() false.
    card->setAttribute(Qt::WA_DeleteOnClose);
    // Until it closes the map cannot change under it.
    card->setWindowModality(Qt::WindowModal);
    m_card = card;
    card->show();
}

QString MainWindow::seatToolTip(int group)
{
    return toolTipOf(DeviceCard::kindsOfSeat(), group);
}

QString MainWindow::printerToolTip(int printer)
{
    return toolTipOf(DeviceCard::kindsOfPrinter(), printer);
}

// Builds the text from two sources: the statuses come from the registry in memory, the open cases
// from the database. A failed read therefore still leaves the status lines to show.
QString MainWindow::toolTipOf(const std::vector<DeviceKind>& kinds, int group)
{
    const bool seat = kinds.size() > 1;
    std::vector<qint16> statuses;
    for (DeviceKind kind : kinds)
        statuses.push_back(m_registry.statusOf(kind)(group));
    // A seat's heading combines the statuses of its first two kinds into one; a printer has a
    // single kind, whose status is used as it is.
    const qint16 shown = seat ? MapStatus::seatStatus(statuses.at(0), statuses.at(1)) : statuses.at(0);
    QStringList lines{DeviceCardWindow::titleOf(kinds.front(), group) + u"："_s +
                      DeviceCard::statusText(shown)};

    QString failure;
    // The shorter wait wins: a database timeout of 5000 becomes 250 here, while one of 100 stays
    // 100.
    const std::vector<std::vector<DeviceCard::OpenCase>> cases =
        DeviceCard::readOpenCases(m_database, kinds, group, QDate::currentDate(),
                                  std::min(m_database.busyTimeout(), toolTipBusyTimeout), &failure);
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        if (seat)
            lines.append(CaseHistory::kindText(kinds[i]) + u"："_s + DeviceCard::statusText(statuses[i]));
        // There may be fewer case lists than kinds; the kind's status line, already added, stays.
        if (i >= cases.size())
            continue;
        std::size_t listed = 0;
        for (const DeviceCard::OpenCase& open : cases[i]) {
            if (open.status == InOrder)
                continue; // a record without notes puts nothing on the map
            // The count is compared before it is raised: with five cases to list, the first three
            // pass at 0, 1 and 2, and the fourth finds 3, adds the ellipsis and ends the list.
            // Exactly three cases get no ellipsis.
            if (listed++ == toolTipCasesShown) {
                lines.append(u"　……"_s);
                break;
            }
            const QString date = ValueConversion::displayText(open.fields.at(1));
            const QString cause = DeviceCard::firstLine(ValueConversion::displayText(open.fields.at(2)));
            QStringList parts;
            if (!date.isEmpty())
                parts.append(u"故障日期 "_s + date);
            if (!cause.isEmpty())
                parts.append(cause);
            // A case with neither date nor cause adds no blank line.
            if (!parts.isEmpty())
                lines.append(u"　"_s + parts.join(u"　"_s));
        }
    }
    if (!failure.isEmpty())
        lines.append(u"（現在讀不到案件：%1）"_s.arg(failure));
    return lines.join(u'\n');
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return Form::eventFilter(watched, event);
    auto* help = static_cast<QHelpEvent*>(event);
    auto* widget = qobject_cast<QWidget*>(watched);
    QString text;
    if (widget && mapIsShown()) {
        // A match ends both loops, since a tooltip's text always has at least its heading line and
        // so is never empty.
        for (int k = 0; k < seatCount && text.isEmpty(); ++k) {
            if (widget == m_seatPictures[std::size_t(k)] || widget == m_seatNumbers[std::size_t(k)])
                text = seatToolTip(k + 1);
        }
        for (int k = 0; k < printerCount && text.isEmpty(); ++k) {
            if (widget == m_printerPictures[std::size_t(k)] || widget == m_printerNumbers[std::size_t(k)])
                text = printerToolTip(k + 1);
        }
    }
    // Empty when the map is covered or the widget is no seat or printer; a tooltip left from
    // before is then taken down.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), ToolTipText::plain(text), widget);
    // The event stops here, so the widget's own tooltip handling does not run after this one.
    return true;
}
