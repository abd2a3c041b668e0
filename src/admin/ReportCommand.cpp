#include "admin/ReportCommand.h"

#include "report/ReportDocument.h"
#include "storage/AppError.h"

#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace ReportCommand {

void prepareHeadless()
{
#ifndef Q_OS_WIN
    // Windows always has its own platform; elsewhere a console or CI job may have no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
}

bool canPaint()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

Written make(Database& database, const ReportContent::Period& period, const QDateTime& madeAt)
{
    // The map's statuses read afresh, in the same read as the lists.
    const ReportDocument document(ReportContent::read(database, nullptr, madeAt, period));
    QString why;
    Written written;
    written.pdf = document.pdf(&why);
    if (written.pdf.isEmpty())
        throw AppError(ErrorNumber::EngineFailure, why);
    written.pages = document.pageCount();
    return written;
}

} // namespace ReportCommand
