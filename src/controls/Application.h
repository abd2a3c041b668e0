// The program's QApplication: a failure no handler traps is reported and ends the program cleanly.
#pragma once

#include <QApplication>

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
};
