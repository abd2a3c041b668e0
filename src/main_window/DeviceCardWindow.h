// The card of one place on the map: a read-only window with the asset rows, open cases, closed
// cases and counts of a workstation group's host and monitor, or of a printer.
#pragma once

#include "cases/DeviceCard.h"

#include <QDialog>
#include <QString>
#include <vector>

class QPushButton;
class QVBoxLayout;

class DeviceCardWindow : public QDialog
{
    Q_OBJECT
public:
    // statuses: what the map shows of each device of content, in the same order.
    DeviceCardWindow(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                     const QDate& today, QWidget* parent = nullptr);

    // "第 12 組" for a workstation group, "第 3 號印表機" for a printer.
    static QString titleOf(DeviceKind kind, int group);

    // Everything the card says, top to bottom: a line per text, a line per table row with its
    // cells (whole, also where the cell shows only their first line) between tabs.
    QString plainText() const;

    QPushButton* closeButton() const { return m_close; }

private:
    void addText(const QString& text, int pointSizeStep = 0, bool bold = false, bool wrap = false);
    void addTable(const QStringList& headings, const QList<int>& percents, const QList<QStringList>& rows,
                  bool wrap, int markedColumn = -1, const QList<bool>& marked = {});
    void addDevice(const DeviceCard::Device& device, qint16 status, int group);

    QVBoxLayout* m_page = nullptr;
    QPushButton* m_close = nullptr;
};
