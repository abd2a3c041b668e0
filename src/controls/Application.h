// The program's QApplication: a failure no handler traps is reported and ends the program cleanly.
#pragma once

#include <QApplication>
#include <exception>

class Application : public QApplication
{
    Q_OBJECT

public:
    Application(int& argc, char** argv);

    // Delivers every event. A failure that escapes a window's handler must not unwind through
    // Qt's event loop (which is undefined): it is shown as a run-time error and the program ends
    // with status 1, as the windowing layer always has.
    bool notify(QObject* receiver, QEvent* event) override;

    // Exit status the program ends with after such a failure.
    static constexpr int failureExitStatus = 1;

    // The run-time error report of a failure: its number and description.
    static QString runtimeErrorText(const std::exception_ptr& failure);

    // The database cannot be read at all any more: says so, with the failure, and ends the
    // program with failureExitStatus. Nothing is written on the way out.
    static void endAfterFailure(const std::exception_ptr& failure, QWidget* parent = nullptr);

    // For tests: how many failures reached notify()'s last resort, and the exit status the
    // program was asked to end with after a failure (0 when none).
    static int lastResortCount();
    static int endStatus();
    static void resetFailureRecord();
};
