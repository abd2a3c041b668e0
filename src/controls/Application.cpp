#include "Application.h"

#include "AppError.h"
#include "MessageService.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    QString report;
    try {
        return QApplication::notify(receiver, event);
    } catch (const AppError& e) {
        report = u"執行階段錯誤 %1：\n%2"_s.arg(e.number()).arg(e.description());
    } catch (const std::exception& e) {
        report = u"執行階段錯誤：\n%1"_s.arg(QString::fromLocal8Bit(e.what()));
    }
    MessageService::show(report, std::nullopt, MessageService::Icon::Critical);
    exit(failureExitStatus);
    return false;
}
