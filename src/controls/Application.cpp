/*
 * Turns an exception that escapes event delivery into a message and a request to leave the event
 * loop with status 1. notify() and endAfterFailure() share runtimeErrorText() for the wording and
 * both record the requested status, but only notify() raises the last-resort count.
 */
#include "controls/Application.h"

#include "controls/MessageService.h"
#include "storage/AppError.h"

#include <exception>

using namespace Qt::Literals::StringLiterals;

namespace {

int lastResorts = 0;
int requestedEnd = 0;

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event)
{
    // The last resort only: every window's handler catches at its own edge (Form::raise), so
    // nothing known ever arrives here.
    std::exception_ptr failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // Holding the exception lets the handler finish first; the message is then shown outside
        // the catch block, with the exception still alive for its text.
        failure = std::current_exception();
    }
    ++lastResorts;
    MessageService::show(runtimeErrorText(failure), std::nullopt, MessageService::Icon::Critical);
    requestedEnd = failureExitStatus;
    exit(failureExitStatus);
    return false;
}

QString Application::runtimeErrorText(const std::exception_ptr& failure)
{
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const AppError& e) {
        return u"執行階段錯誤 %1：\n%2"_s.arg(e.number()).arg(e.description());
    } catch (const std::exception& e) {
        return u"執行階段錯誤：\n%1"_s.arg(QString::fromLocal8Bit(e.what()));
    } catch (...) {
    }
    // A null pointer and a thrown type that is neither AppError nor std::exception both end here,
    // with no detail to show.
    return u"執行階段錯誤。"_s;
}

void Application::endAfterFailure(const std::exception_ptr& failure, QWidget* parent)
{
    MessageService::show(
        u"%1\n\n程式無法再讀取資料庫檔案，將會結束。資料庫檔案沒有被更改。"_s.arg(runtimeErrorText(failure)),
        std::nullopt, MessageService::Icon::Critical, MessageService::Buttons::Ok, MessageService::Answer::Ok,
        parent);
    // Recorded separately because exit() only asks the event loop to return.
    requestedEnd = failureExitStatus;
    QCoreApplication::exit(failureExitStatus);
}

int Application::lastResortCount()
{
    return lastResorts;
}

int Application::endStatus()
{
    return requestedEnd;
}

void Application::resetFailureRecord()
{
    lastResorts = 0;
    requestedEnd = 0;
}
