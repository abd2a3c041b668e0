// classroom-assets-admin report on real files: a wrong command line, a target it must not write
// over, a database it cannot read, a folder it cannot write; each with its message and status,
// leaving no PDF and no hidden partial behind. And the report as a process of its own, with no
// display, while another connection holds the database open.
#include "AdminTestSupport.h"
#include "DataFolder.h"
#include "Database.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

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
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(ReportTestSupport::makeClassroom());
        QVERIFY(ReportTestSupport::addCase(DeviceKind::Host, 5, u"2026-12-01"_s, u"無法開機"_s));
        m_out = QDir(m_home->root()).filePath(u"out"_s);
        QVERIFY(QDir().mkpath(m_out));
    }

    void cleanup() { m_home.reset(); }

    void aWrongCommandLineShowsHowToWriteIt_data()
    {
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
        QTest::newRow("since after today") << QStringList{r, u"--since=2999-01-01"_s, f} << u"--until"_s;
        QTest::newRow("unknown option") << QStringList{r, u"--kind=host"_s, f} << u"--kind"_s;
        QTest::newRow("value missing") << QStringList{r, f, u"--since"_s} << u"--since"_s;
    }

    void aWrongCommandLineShowsHowToWriteIt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QDir::setCurrent(m_out);
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.err.contains(u"用法：classroom-assets-admin report"_s));
        QCOMPARE(entriesOf(m_out), QStringList());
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
            QVERIFY(writeFile(DataFolder::databasePath(), QByteArray(4096, 'x')));
        } else if (situation == u"unwritable"_s) {
            QVERIFY(writeFile(QDir(m_out).filePath(u"plain"_s), "a file"));
            target = QDir(m_out).filePath(u"plain/report.pdf"_s);
        } else if (situation == u"folder"_s) {
            QVERIFY(QDir().mkpath(target));
        }
        const QStringList dataBefore = entriesOf(DataFolder::path());
        const QStringList outBefore = entriesOf(m_out);
        const QByteArray targetBefore = QFileInfo(target).isFile() ? digestOf(target) : QByteArray();
        const QByteArray databaseBefore = digestOf(DataFolder::databasePath());

        const ToolRun run = runTool({u"report"_s, target});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(entriesOf(DataFolder::path()), dataBefore);
        QCOMPARE(entriesOf(m_out), outBefore);
        QCOMPARE(QFileInfo(target).isFile() ? digestOf(target) : QByteArray(), targetBefore);
        QCOMPARE(digestOf(DataFolder::databasePath()), databaseBefore);
    }

    // --force writes over an old file; what a killed run left beside it goes.
    void forceReplacesTheFile()
    {
        const QString target = QDir(m_out).filePath(u"report.pdf"_s);
        QVERIFY(writeFile(target, "old report"));
        QVERIFY(writeFile(QDir(m_out).filePath(u".report.pdf.0123456789abcdef0123456789abcdef.partial"_s),
                          "left over"));
        const ToolRun run = runTool({u"report"_s, u"--force"_s, target});
        QCOMPARE(run.status, 0);
        QVERIFY(run.out.contains(u"report.pdf"_s));
        QVERIFY(readFile(target).startsWith("%PDF-"));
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
        auto db = Database::open(DataFolder::databasePath());
        SecondConnection second(DataFolder::databasePath());
        QVERIFY(second.exec(u"BEGIN"_s));
        QCOMPARE(second.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s).at(0).at(0).toInt(), 1);
        const QByteArray before = digestOf(DataFolder::databasePath());

        QProcess tool;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(u"QT_QPA_PLATFORM"_s);
        environment.remove(u"DISPLAY"_s);
        environment.remove(u"WAYLAND_DISPLAY"_s);
        tool.setProcessEnvironment(environment);
        const QString target = QDir(m_out).filePath(u"報告.pdf"_s);
        tool.start(QStringLiteral(ADMIN_TOOL), {u"report"_s, target});
        QVERIFY(tool.waitForFinished(120000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QVERIFY(readFile(target).startsWith("%PDF-"));
        QCOMPARE(digestOf(DataFolder::databasePath()), before);
        QVERIFY(second.exec(u"COMMIT"_s));
        if (ReportTestSupport::havePoppler())
            QVERIFY(ReportTestSupport::pageTexts(target).join(u'\f').contains(u"無法開機"_s));
#endif
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_out;
};

QTEST_MAIN(TestReportCommand)
#include "test_report_command.moc"
