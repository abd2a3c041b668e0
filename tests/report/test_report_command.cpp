// classroom-assets-admin report on real files: a wrong command line, a target it must not write
// over, a database it cannot read, a folder it cannot write; each with its message and status,
// leaving no PDF and no hidden partial behind. And the report as a process of its own, with no
// display, while another connection holds the database open.
#include "AdminTestSupport.h"
#include "ReportTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// Empty for a missing file, while an empty file still has a digest of 32 bytes, so the two never
// compare equal.
QByteArray digestOf(const QString& path)
{
    if (!QFileInfo::exists(path))
        return QByteArray();
    return QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256);
}

} // namespace

class TestReportCommand : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row, so no row sees what another
    // wrote. The data home comes first because makeClassroom() writes into the data folder. The
    // open case of host 5 is counted on below: it is the one record of the transaction test and
    // one of the two faulty hosts of the mover test.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(ReportTestSupport::makeClassroom());
        QVERIFY(ReportTestSupport::addCase(DeviceKind::Host, 5, u"2026-12-01"_s, u"無法開機"_s));
        // A folder of its own, empty at the start, so that a test can compare all its entries with
        // what it expects there.
        m_out = QDir(m_home->root()).filePath(u"out"_s);
        QVERIFY(QDir().mkpath(m_out));
    }

    void cleanup() { m_home.reset(); }

    void aWrongCommandLineShowsHowToWriteIt_data()
    {
        // The message column is a piece of the error text that tells which argument was refused.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString r = u"report"_s, f = u"r.pdf"_s;
        QTest::newRow("no file") << QStringList{r} << u"PDF"_s;
        QTest::newRow("two files") << QStringList{r, f, u"s.pdf"_s} << u"PDF"_s;
        QTest::newRow("no such day") << QStringList{r, u"--since=2026-02-30"_s, f} << u"--since"_s;
        QTest::newRow("not a day") << QStringList{r, u"--until"_s, u"yesterday"_s, f} << u"--until"_s;
        QTest::newRow("short day") << QStringList{r, u"--until=2026-3-1"_s, f} << u"--until"_s;
        QTest::newRow("the wrong way round")
            << QStringList{r, u"--since=2026-03-02"_s, u"--until=2026-03-01"_s, f} << u"--since"_s;
        // No end is given here: the start lies after today, and the message has to name --until,
        // the option that was left out.
        QTest::newRow("since after today") << QStringList{r, u"--since=2999-01-01"_s, f} << u"--until"_s;
        QTest::newRow("unknown option") << QStringList{r, u"--kind=host"_s, f} << u"--kind"_s;
        QTest::newRow("value missing") << QStringList{r, f, u"--since"_s} << u"--since"_s;
    }

    void aWrongCommandLineShowsHowToWriteIt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // The arguments name their files without a folder, so a report made by mistake would land
        // in m_out, where the last check would find it.
        QDir::setCurrent(m_out);
        const ToolRun run = runTool(arguments);
        // Status 2 stands for a command line that cannot be used; the refusals of a well-formed
        // one, tested further down, end with 1.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains(u"用法：classroom-assets-admin report"_s));
        QCOMPARE(entriesOf(m_out), QStringList());
    }

    // The period within the years the program handles, 0001-01-01 to 9999-12-31: at its edges a
    // report is made (the 30 days up to --until never reach before the first day); a day
    // outside them is refused with its words and the help, status 1, nothing written.
    void aPeriodStaysWithinTheYears_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        const QString range = u"0001-01-01 到 9999-12-31"_s;
        // With --until alone the period starts 29 days earlier, but not before the first day. From
        // 0001-01-30 that is exactly 0001-01-01; from 0001-01-29 it would be the day before, so
        // the start is held at 0001-01-01.
        QTest::newRow("until the first day")
            << QStringList{u"--until=0001-01-01"_s} << 0 << u"0001-01-01 至 0001-01-01"_s;
        QTest::newRow("until 29 days in")
            << QStringList{u"--until=0001-01-29"_s} << 0 << u"0001-01-01 至 0001-01-29"_s;
        QTest::newRow("until 30 days in")
            << QStringList{u"--until=0001-01-30"_s} << 0 << u"0001-01-01 至 0001-01-30"_s;
        QTest::newRow("since the first day") << QStringList{u"--since=0001-01-01"_s, u"--until=0001-12-31"_s}
                                             << 0 << u"0001-01-01 至 0001-12-31"_s;
        QTest::newRow("the last day") << QStringList{u"--since=9999-12-31"_s, u"--until=9999-12-31"_s} << 0
                                      << u"9999-12-31 至 9999-12-31"_s;
        // From here on the rows are refused with status 2, and words is looked for in the error
        // text instead of the output.
        QTest::newRow("until the year 0") << QStringList{u"--until=0000-12-31"_s} << 2 << range;
        QTest::newRow("since the year 0")
            << QStringList{u"--since=0000-12-31"_s, u"--until=0001-01-01"_s} << 2 << range;
        QTest::newRow("the year 10000") << QStringList{u"--until=10000-01-01"_s} << 2 << range;
        // Twenty nines are more than a 64-bit number holds; the answer must still be the one about
        // the range, not a year that wrapped around.
        QTest::newRow("a year of many digits")
            << QStringList{u"--since=99999999999999999999-01-01"_s} << 2 << range;
        // The sign and three digits are as long as a year of four digits, so a check of the length
        // alone would let this pass. It is refused for its form, not for its range.
        QTest::newRow("a signed year")
            << QStringList{u"--since=-001-01-01"_s, u"--until=0001-01-01"_s} << 2 << u"YYYY-MM-DD"_s;
        QTest::newRow("the wrong way round at the edge")
            << QStringList{u"--since=0001-01-02"_s, u"--until=0001-01-01"_s} << 2 << u"--since"_s;
    }

    void aPeriodStaysWithinTheYears()
    {
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QString, words);
        const QString target = QDir(m_out).filePath(u"report.pdf"_s);
        const ToolRun run = runTool(QStringList{u"report"_s} + options + QStringList{target});
        QVERIFY2(run.status == status, qPrintable(run.err));
        if (status == 0) {
            QVERIFY2(run.out.contains(words), qPrintable(run.out));
            QVERIFY(readFile(target).startsWith("%PDF-"));
            return;
        }
        // Only the first line is searched: the help comes after it and may hold the same words,
        // which would let a wrong message pass.
        QVERIFY2(run.err.section(u'\n', 0, 0).contains(words), qPrintable(run.err));
        QVERIFY(run.err.contains(u"用法：classroom-assets-admin report"_s));
        QCOMPARE(entriesOf(m_out), QStringList());
    }

    // The command's own path beside another program that closes a case and puts it back again
    // and again: in every PDF the case stands once, and the counts agree with it.
    void theReportIsReadAtOneMomentWhileAnotherProgramSaves()
    {
        if (!ReportTestSupport::havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
        // The cause is a text that nothing else in the report uses, so counting it in the pages
        // counts the case.
        QVERIFY(ReportTestSupport::addCase(DeviceKind::Host, 7, QDate::currentDate().toString(Qt::ISODate),
                                           u"移來移去"_s));
        // Made after the case is stored, since the case must be open when the mover starts. When a
        // check below fails and returns early, its destructor still stops and joins the thread.
        ReportTestSupport::CaseMover mover(DeviceKind::Host, 7);
        mover.start();
        const QString target = QDir(m_out).filePath(u"report.pdf"_s);
        for (int report = 0; report < 5; ++report) {
            // From the second round on the target is there already, so without --force the command
            // would refuse.
            const ToolRun run = runTool({u"report"_s, u"--force"_s, target});
            QVERIFY2(run.status == 0, qPrintable(run.err));
            const QStringList pages = ReportTestSupport::pageTexts(target);
            QVERIFY(!pages.isEmpty());
            const QString all = pages.join(u'\f');
            // None would mean that the case was missed between the two tables, two that it was
            // read from both.
            QVERIFY2(all.count(u"移來移去"_s) == 1, qPrintable(all));
            // Host 5 of the fixture is faulty, and host 7 while its case is open.
            const bool open = !all.contains(u"結案的維修記錄（共 1 筆）"_s);
            // Of the 51 hosts, 49 are in order and 2 faulty while host 7 is open, 50 and 1 while
            // it is closed. The gaps are matched as any run of blanks because pdftotext pads the
            // columns to keep the layout.
            const QString hosts =
                open ? u"電腦主機\\s+49\\s+2\\s+0\\s+51"_s : u"電腦主機\\s+50\\s+1\\s+0\\s+51"_s;
            QVERIFY2(pages.first().contains(QRegularExpression(hosts)), qPrintable(pages.first()));
            QVERIFY(pages.first().contains(open ? u"未結案的維修記錄：2 筆"_s : u"未結案的維修記錄：1 筆"_s));
        }
        mover.stop();
        QCOMPARE(mover.failure(), QString());
        // Without a single move the rounds above would have proved nothing about reading beside
        // another program.
        QVERIFY(mover.moves() > 0);
    }

    // Each refusal and failure: status 1, its words, FILE as it was and nothing beside it.
    void aRefusalLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("message");
        QTest::newRow("the file is there") << u"existing"_s << u"--force"_s;
        QTest::newRow("the database itself") << u"database"_s << u"資料庫檔案"_s;
        QTest::newRow("the database's journal") << u"journal"_s << u"日誌檔"_s;
        QTest::newRow("no database") << u"no database"_s << u"lsm.mdb"_s;
        QTest::newRow("a damaged database") << u"damaged"_s << u"lsm.mdb"_s;
        QTest::newRow("a folder that is no folder") << u"unwritable"_s << u"無法寫入"_s;
        QTest::newRow("a folder as the file") << u"folder"_s << u"資料夾"_s;
    }

    void aRefusalLeavesEverythingAsItWas()
    {
        QFETCH(QString, situation);
        QFETCH(QString, message);
        if (QStringList{u"database"_s, u"journal"_s, u"no database"_s, u"damaged"_s}.contains(situation))
            SKIP_ON_SERVER("the database file and its journal are the file's");
        // The target unless the situation sets another; "no database" and "damaged" keep it, so
        // there only the database can be the reason for the failure.
        QString target = QDir(m_out).filePath(u"report.pdf"_s);
        if (situation == u"existing"_s) {
            QVERIFY(writeFile(target, "old report"));
        } else if (situation == u"database"_s) {
            target = DataFolder::databasePath();
        } else if (situation == u"journal"_s) {
            target = DataFolder::databasePath() + u"-journal"_s;
        } else if (situation == u"no database"_s) {
            QVERIFY(QFile::remove(DataFolder::databasePath()));
        } else if (situation == u"damaged"_s) {
            QVERIFY(QFile::remove(DataFolder::databasePath()));
            // The file exists but does not start with the SQLite header, which sets this case
            // apart from the missing database.
            QVERIFY(writeFile(DataFolder::databasePath(), QByteArray(4096, 'x')));
        } else if (situation == u"unwritable"_s) {
            QVERIFY(writeFile(QDir(m_out).filePath(u"plain"_s), "a file"));
            // The parent of the target is a plain file, so writing fails for every user; taking
            // away permissions would not stop root.
            target = QDir(m_out).filePath(u"plain/report.pdf"_s);
        } else if (situation == u"folder"_s) {
            QVERIFY(QDir().mkpath(target));
        }
        // Taken after the situation is set up and right before the run, so any difference
        // afterwards comes from the command.
        const QStringList dataBefore = entriesOf(DataFolder::path());
        const QStringList outBefore = entriesOf(m_out);
        const QByteArray targetBefore = QFileInfo(target).isFile() ? digestOf(target) : QByteArray();
        const QByteArray databaseBefore = TestEngine::classroomState();

        const ToolRun run = runTool({u"report"_s, target});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(entriesOf(DataFolder::path()), dataBefore);
        QCOMPARE(entriesOf(m_out), outBefore);
        // The same expression as before the run: a target that was missing or a folder gives an
        // empty value, and a file made in its place would show as a digest.
        QCOMPARE(QFileInfo(target).isFile() ? digestOf(target) : QByteArray(), targetBefore);
        QCOMPARE(TestEngine::classroomState(), databaseBefore);
    }

    // --force writes over an old file; what a killed run left beside it goes.
    void forceReplacesTheFile()
    {
        const QString target = QDir(m_out).filePath(u"report.pdf"_s);
        QVERIFY(writeFile(target, "old report"));
        // A leftover has a dot, the target's name, 32 hexadecimal digits and ".partial" as its
        // name.
        QVERIFY(writeFile(QDir(m_out).filePath(u".report.pdf.0123456789abcdef0123456789abcdef.partial"_s),
                          "left over"));
        const ToolRun run = runTool({u"report"_s, u"--force"_s, target});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains(u"report.pdf"_s));
        QVERIFY(readFile(target).startsWith("%PDF-"));
        // The one entry left shows that both the old leftover and any partial file of this run are
        // gone.
        QCOMPARE(entriesOf(m_out), QStringList{u"report.pdf"_s});
    }

    // As the shipped tool runs: a process of its own without a display or a chosen platform,
    // while another connection has the database open in a transaction it has not ended; the
    // file is not touched.
    void runsWithoutADisplayWhileTheDatabaseIsOpen()
    {
#ifdef Q_OS_WIN
        QSKIP("the data folder is fixed on Windows; the in-process runs cover the command there");
#else
        auto db = Database::openClassroom();
        SecondConnection second;
        QVERIFY(second.exec(u"BEGIN"_s));
        // In SQLite a plain BEGIN takes no lock yet; this first read does, and the transaction
        // then keeps it while the tool runs. The one row is the case from init().
        QCOMPARE(second.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s).at(0).at(0).toInt(), 1);
        const QByteArray before = TestEngine::classroomState();

        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The test run may have these set, and the tool would inherit them; it has to manage
        // without them.
        environment.remove(u"QT_QPA_PLATFORM"_s);
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        tool.setProcessEnvironment(environment);
        const QString target = QDir(m_out).filePath(u"報告.pdf"_s);
        tool.start(QStringLiteral(ADMIN_TOOL), {u"report"_s, target});
        // Also false when the tool could not be started, so the start needs no check of its own.
        QVERIFY(tool.waitForFinished(120000));
        // Checked before the exit code, which means nothing after a crash.
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QVERIFY(readFile(target).startsWith("%PDF-"));
        // Compared while the second connection is still in its transaction, so its COMMIT cannot
        // be the cause of a difference.
        QCOMPARE(TestEngine::classroomState(), before);
        QVERIFY(second.exec(u"COMMIT"_s));
        // Poppler is needed only for this last look at the text; without it the rest of the test
        // still counts.
        if (ReportTestSupport::havePoppler())
            QVERIFY(ReportTestSupport::pageTexts(target).join(u'\f').contains(u"無法開機"_s));
#endif
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_out;
};

// The class with Q_OBJECT is declared in this source file, so its moc output has to be included
// here, after the class.
QTEST_MAIN(TestReportCommand)
#include "test_report_command.moc"
