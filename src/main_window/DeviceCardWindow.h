// The card of one place on the map: a read-only window with the asset rows, open cases, closed
// cases and counts of a workstation group's host and monitor, or of a printer.
#pragma once

#include "DeviceCard.h"

#include <QDialog>
#include <QString>
#include <vector>

class QPushButton;
class QTextBrowser;

class DeviceCardWindow : public QDialog
{
    Q_OBJECT
public:
    // statuses: what the map shows of each device of content, in the same order.
    DeviceCardWindow(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                     const QDate& today, QWidget* parent = nullptr);

    // "第 12 組" for a workstation group, "第 3 號印表機" for a printer.
    static QString titleOf(DeviceKind kind, int group);

    // The card as rich text, as the window shows it.
    static QString html(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                        const QDate& today);

    QTextBrowser* text() const { return m_text; }
    QPushButton* closeButton() const { return m_close; }

private:
    QTextBrowser* m_text = nullptr;
    QPushButton* m_close = nullptr;
};
