/*
 * Measures whole processes by letting the benchmark program start itself again in a probe role.
 * The parent's run() starts the child with the probe flag, and the child's runIfAsked() picks the
 * role from the arguments. A measured child prints one "report" line with its peak memory once it
 * has reached the point of interest, and the parent stops its clock on that line. The two sides
 * share only the flag, that line's format and the exit status.
 */
#include "Probes.h"

#include "BigAccessFile.h"
#include "PlainSqlite.h"
#include "controls/Application.h"
#include "controls/PictureBox.h"
#include "main_window/MainWindow.h"
#include "main_window/Startup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr const char* probeFlag = "--probe";

// Reads the kernel's high-water mark, given in kB: "VmHWM: 51200 kB" becomes 51200 * 1024 =
// 52428800 bytes. Gives 0 when the file or the line is absent.
qint64 peakResidentBytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // Read whole, since files under /proc claim a size of zero and an end-of-file test would stop
    // at once.
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return 0;
}

void report()
{
    std::printf("report %lld\n", static_cast<long long>(peakResidentBytes()));
    // Stdout is a pipe here and so buffered; without the flush the parent would time the exit
    // instead of the report.
    std::fflush(stdout);
}

// Reports once the first picture of the map that was loaded from its file has been painted: the
// activation has rescanned the tables and the map shows their statuses. The report waits for the
// end of that paint pass.
class FirstMapPaint : public QObject
{
public:
    // A filter sees the event before the widget does, so the picture is not painted yet at this
    // point. Returning false lets the paint go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            const auto* picture = qobject_cast<PictureBox*>(watched);
            if (picture && !picture->sourceFile().isEmpty() &&
                picture->window()->objectName() == u"Form1"_s) {
                // Set before the timer fires, so that other pictures painted in the same pass do
                // not report again.
                m_done = true;
                QTimer::singleShot(0, [] {
                    report();
                    QCoreApplication::exit(0);
                });
            }
        }
        return false;
    }

private:
    bool m_done = false;
};

// The least a Qt program needs to show a window: start, one widget, its first paint.
class FirstPaint : public QObject
{
public:
    // Installed on the one window only, so the watched object needs no check.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (!m_done && event->type() == QEvent::Paint) {
            m_done = true;
            QTimer::singleShot(0, [] {
                report();
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool m_done = false;
};

int programProbe(int argc, char** argv)
{
    Application app(argc, argv);
    FirstMapPaint watcher;
    // Installed on the application, the filter sees the events of widgets that Startup::run has
    // yet to create.
    app.installEventFilter(&watcher);
    return Startup::run(app);
}

int bareQtProbe(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(712, 570);
    FirstPaint watcher;
    window.installEventFilter(&watcher);
    window.show();
    return app.exec();
}

// The engine's floor for the memory figure: the rescan's scan with a bare connection.
int scanProbe(const char* path)
{
    {
        // The inner block finalizes the statement and closes the connection before the report. The
        // figure is a peak, so closing does not lower it.
        PlainSqlite db(QString::fromLocal8Bit(path), true);
        Statement scan(
            db, "SELECT \"組別編號\", \"維修說明\", \"故障原因\" FROM \"電腦主機維修\" ORDER BY rowid");
        long long rows = 0;
        // The length is never negative, so each row adds one; asking for it makes the engine fetch
        // the text of the third column.
        while (scan.step())
            rows += sqlite3_column_bytes(scan.get(), 2) >= 0;
        // An empty table measures nothing: no report is printed and the parent sees a failure.
        if (rows == 0)
            return 1;
    }
    report();
    return 0;
}

} // namespace

std::optional<int> Probes::runIfAsked(int argc, char** argv)
{
    if (argc < 3 || std::strcmp(argv[1], probeFlag) != 0)
        return std::nullopt;
    const char* probe = argv[2];
    if (std::strcmp(probe, "program") == 0)
        return programProbe(argc, argv);
    if (std::strcmp(probe, "bare-qt") == 0)
        return bareQtProbe(argc, argv);
    // Without a path this falls through to the error below and status 2.
    if (std::strcmp(probe, "scan") == 0 && argc > 3)
        return scanProbe(argv[3]);
    // Not a probe of the measurements: the Access file they import, kept where asked, to look at.
    if (std::strcmp(probe, "access-file") == 0 && argc > 4) {
        const QString problem = BigAccessFile::make(QStringLiteral(ACCESS_TEMPLATE),
                                                    QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
        if (!problem.isEmpty())
            std::fprintf(stderr, "classroom-bench: %s\n", qPrintable(problem));
        return problem.isEmpty() ? 0 : 1;
    }
    std::fprintf(stderr, "classroom-bench: no probe %s\n", probe);
    return 2;
}

Probes::Outcome Probes::run(const QString& probe, const QString& dataHome, const QStringList& arguments)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set for the child alone: its data folder, and a Qt platform that needs no display.
    env.insert(u"XDG_DATA_HOME"_s, dataHome);
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    child.setProcessEnvironment(env);
    // The child's errors appear on the parent's stderr, while its stdout stays readable here for
    // the report line.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);

    Outcome outcome;
    QElapsedTimer clock;
    // Started before the child, so that creating the process counts too.
    clock.start();
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(probeFlag), probe} + arguments);
    // The limit of 60 seconds holds for each wait, not for the whole start. Output may arrive in
    // pieces, so the loop goes on until a full line is there.
    while (child.waitForReadyRead(60000)) {
        if (!child.canReadLine())
            continue;
        const QByteArray line = child.readLine().trimmed();
        outcome.seconds = double(clock.nsecsElapsed()) * 1e-9;
        if (line.startsWith("report ")) {
            outcome.peakBytes = line.mid(7).toLongLong();
            outcome.ok = true;
        }
        // Only the first line counts; if it is not a report, the outcome stays not ok.
        break;
    }
    if (!child.waitForFinished(60000))
        child.kill();
    // A report followed by a crash or a non-zero status does not count.
    outcome.ok = outcome.ok && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    return outcome;
}
