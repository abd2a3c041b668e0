// The status report written by classroom-assets-admin report: the room map, painted by the room's
// painter with the statuses read afresh from the maintenance tables (as the program shows them at
// its start), the open cases and the cases closed in a period. No widgets.
#pragma once

#include "report/ReportContent.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class Database;

namespace ReportCommand {

// Before the application object of a run that paints: where no platform is chosen and the system
// may have no display, the offscreen one, so the report needs none.
void prepareHeadless();

// Whether this process can paint the report: it has a QGuiApplication.
bool canPaint();

struct Written
{
    QByteArray pdf;
    int pages = 0;
};
// The report of database made at madeAt. Throws AppError when the file cannot be read.
Written make(Database& database, const ReportContent::Period& period, const QDateTime& madeAt);

} // namespace ReportCommand
