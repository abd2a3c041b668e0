// case_mover KIND GROUP: ReportTestSupport::CaseMover as a program of its own, in the classroom of
// its data folder. Says "moves N"
// whenever the count grows; at "stop" on standard input (or its end) it stops after the move at
// hand, says what failed ("failure ..."), if anything, and ends.
#include "ReportTestSupport.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return 2;
    ReportTestSupport::CaseMover mover(static_cast<DeviceKind>(args.at(1).toInt()), args.at(2).toInt());
    mover.start();
    std::atomic<bool> stopping{false};
    // Standard input is read by a thread of its own: a pipe gives no notifier on every system.
    std::thread reader([&stopping] {
        std::string line;
        while (std::getline(std::cin, line) && line.rfind("stop", 0) != 0) {
        }
        stopping = true;
    });
    int said = -1;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (mover.moves() != said) {
            said = mover.moves();
            std::printf("moves %d\n", said);
            std::fflush(stdout);
        }
        if (stopping) {
            look.stop();
            mover.stop();
            std::printf("moves %d\n", mover.moves());
            if (!mover.failure().isEmpty())
                std::printf("failure %s\n", qPrintable(QString(mover.failure()).replace(u'\n', u' ')));
            std::fflush(stdout);
            app.quit();
        }
    });
    look.start(20);
    const int status = app.exec();
    reader.join();
    return status;
}
