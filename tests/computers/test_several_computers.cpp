// Several computers on one classroom at once, on the file and on the server: four programs each
// making 200 appends, modifications, closing saves and deletes on the same few devices, after
// which every case ever made is exactly once either open or in the history, and none is lost.
#include "DatabaseFixture.h"
#include "ServerClassroom.h"
#include "cases/CaseHistory.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QProcess>
#include <QtTest>
#include <map>

using namespace Qt::Literals::StringLiterals;

// Runs four helper processes against one database and compares two tallies of fault causes: made,
// read from the "made" lines they print, and kept, read from the open table and the history once
// all of them have ended. The comparison goes both ways, so a lost, a doubled and an unknown cause
// each fail. A deleted case has to turn up in the history as well, since the helper reports it as
// made like the others. The data rows run the same check on a file and on a server.
class TestSeveralComputers : public QObject
{
    Q_OBJECT

private slots:
    void noCaseIsLostOrKeptTwice_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("one file") << false;
        QTest::newRow("one server") << true;
    }
    void noCaseIsLostOrKeptTwice()
    {
        QFETCH(bool, onServer);
        TemporaryDataHome home;
        ServerClassroom classroom;
        QString why;
        if (onServer) {
            // Having no server skips the row; a server on which the classroom can't be made fails
            // it.
            if (!ServerClassroom::server(&why))
                QSKIP(qPrintable(u"no test server: "_s + why));
            QVERIFY2(classroom.make(&why), qPrintable(why));
        } else {
            QVERIFY(DataFolder::ensureExists());
            Database::create(DataFolder::databasePath());
        }

        // Fewer groups than computers, so the processes keep meeting on the same records.
        constexpr int computers = 4, rounds = 200, groups = 3;
        std::vector<std::unique_ptr<QProcess>> running;
        for (int n = 1; n <= computers; ++n) {
            auto process = std::make_unique<QProcess>();
            process->setProgram(QStringLiteral(COMPUTER_HELPER));
            // The name keeps causes apart between processes (PC2-17 can only come from the
            // second), and the seeds 1001 to 1004 give each its own fixed sequence of choices.
            process->setArguments({DataFolder::path(), u"PC%1"_s.arg(n), QString::number(rounds),
                                   QString::number(groups), QString::number(1000 + n)});
            process->start();
            QVERIFY(process->waitForStarted());
            running.push_back(std::move(process));
        }
        std::map<QString, int> made;
        for (const std::unique_ptr<QProcess>& process : running) {
            // Waiting begins only after all four were started, so that they overlap.
            QVERIFY(process->waitForFinished(240000));
            const QString out = QString::fromUtf8(process->readAllStandardOutput());
            const QString err = QString::fromUtf8(process->readAllStandardError());
            QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                     qPrintable(out.right(500) + err.right(500)));
            for (QString line : out.split(u'\n')) {
                line = line.trimmed(); // a Windows program's \r\n
                if (line.startsWith(u"made "_s))
                    ++made[line.mid(5)];
                if (line.startsWith(u"done"_s))
                    qInfo("%s", qPrintable(line));
            }
        }
        QVERIFY(!made.empty());

        // Where each made case is now: open in the table, or closed in the history.
        std::map<QString, int> kept;
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        std::unique_ptr<Recordset> open = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        for (const QVariant& cause : walk(*open, Schema::FaultCause))
            ++kept[cause.toString()];
        int closed = 0;
        for (const CaseHistory::Row& row : CaseHistory::list(*db, {})) {
            // Field 2 is the fault cause. Counting into the same map as the open cases makes a
            // case found in both places come to 2.
            ++kept[row.fields.value(2).toString()];
            ++closed;
        }
        QVERIFY(closed > 0);
        for (const auto& [cause, times] : made) {
            QVERIFY2(times == 1, qPrintable(cause));
            // A lost cause has no entry, so kept[cause] gives 0 and fails here.
            QVERIFY2(kept[cause] == 1, qPrintable(u"%1 is kept %2 times"_s.arg(cause).arg(kept[cause])));
        }
        for (const auto& [cause, times] : kept)
            QVERIFY2(made.count(cause) == 1, qPrintable(u"%1 was never made"_s.arg(cause)));
    }
};

QTEST_GUILESS_MAIN(TestSeveralComputers)
#include "test_several_computers.moc"
