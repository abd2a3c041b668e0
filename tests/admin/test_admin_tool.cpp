// classroom-assets-admin as it is run: its exit statuses, its help, and refusals that leave the
// data folder as it was.
#include "AccessReadProcess.h"
#include "AdminTestSupport.h"
#include "DataFolder.h"
#include "Database.h"
#include "TestSupport.h"

#include <QDirIterator>
#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// Where the data folder is fixed (Windows), the tool in a process of its own works in the
// machine's real folder, which no test may touch and none can point elsewhere.
#ifdef Q_OS_WIN
constexpr bool toolSharesTheTestsFolder = false;
#else
constexpr bool toolSharesTheTestsFolder = true;
#endif
const char* const fixedFolder = "the tool's own process has Windows' fixed data folder, not the test's";

ToolRun runProgram(const QStringList& arguments)
{
    QProcess program;
    program.start(QStringLiteral(ADMIN_TOOL), arguments);
    ToolRun run;
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// Every file and folder below root, hidden ones too, as paths relative to it.
QStringList treeOf(const QString& root)
{
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    paths.sort();
    return paths;
}

} // namespace

class TestAdminTool : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
    }
    void cleanup()
    {
        AccessReadProcess::setHelperProgram({});
        m_home.reset();
    }

    void aWrongCommandLineShowsHowToWriteIt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("no such command") << QStringList{u"frobnicate"_s};
        QTest::newRow("no file") << QStringList{u"import-access"_s};
        QTest::newRow("no such kind") << QStringList{u"import-assets"_s, u"scanner"_s, u"a.csv"_s};
        QTest::newRow("no such option") << QStringList{u"backup"_s, u"--fast"_s, u"b.mdb"_s};
        QTest::newRow("no such encoding")
            << QStringList{u"import-assets"_s, u"--encoding=latin1"_s, u"host"_s, u"a.csv"_s};
        QTest::newRow("an option without its value")
            << QStringList{u"import-assets"_s, u"host"_s, u"a.csv"_s, u"--delimiter"_s};
        QTest::newRow("two files to check") << QStringList{u"check"_s, u"a.mdb"_s, u"b.mdb"_s};
    }

    void aWrongCommandLineShowsHowToWriteIt()
    {
        QFETCH(QStringList, arguments);
        const ToolRun run = runProgram(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"用法："_s), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());
    }

    void everyCommandHasHelp_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString& command :
             {u"import-access"_s, u"import-assets"_s, u"export-assets"_s, u"backup"_s, u"check"_s})
            QTest::newRow(command.toUtf8().constData()) << command;
    }

    void everyCommandHasHelp()
    {
        QFETCH(QString, command);
        const ToolRun run = runProgram({command, u"--help"_s});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.startsWith(u"用法：classroom-assets-admin "_s + command), qPrintable(run.out));
    }

    void importAccessLeavesAnExistingDatabaseAlone()
    {
        if (!toolSharesTheTestsFolder)
            QSKIP(fixedFolder);
        const QString fixture = accessFixture(u"nwind.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        Database::create(DataFolder::databasePath());
        const QByteArray before = readFile(DataFolder::databasePath());

        const ToolRun refused = runProgram({u"import-access"_s, fixture});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"--force"_s), qPrintable(refused.err));

        // With --force the file is read, found to be no classroom, and nothing is replaced.
        const ToolRun notAClassroom = runProgram({u"import-access"_s, u"--force"_s, fixture});
        QCOMPARE(notAClassroom.status, 1);
        QVERIFY2(notAClassroom.err.contains(u"電腦主機資產"_s), qPrintable(notAClassroom.err));

        QCOMPARE(readFile(DataFolder::databasePath()), before);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void importAccessOfADamagedFile()
    {
        if (!toolSharesTheTestsFolder)
            QSKIP(fixedFolder);
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString damaged = m_home->root() + u"/damaged.mdb"_s;
        QVERIFY(writeFile(damaged, readFile(fixture).left(3 * 4096 + 100)));
        const ToolRun run = runProgram({u"import-access"_s, damaged});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(damaged)), qPrintable(run.err));
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());
    }

    void aRefusedImportLeavesNoDataFolder_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("an .accdb file")
            << true << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00\x02", 21) + QByteArray(4075, '\0');
        QTest::newRow("no such file") << false << QByteArray();
        QTest::newRow("an empty file") << true << QByteArray();
        QTest::newRow("not an Access file") << true << QByteArray("some spreadsheet, renamed");
        QTest::newRow("a Jet file the reader cannot read")
            << true << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + QByteArray(4075, '\0');
    }

    void aRefusedImportLeavesNoDataFolder()
    {
        if (!toolSharesTheTestsFolder)
            QSKIP(fixedFolder);
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        // As on a machine where the program has never run: no data folder, nor the one above it.
        QVERIFY(QDir(QFileInfo(DataFolder::path()).path()).removeRecursively());
        const QString file = m_home->root() + u"/old.mdb"_s;
        if (present)
            QVERIFY(writeFile(file, bytes));
        const QStringList before = treeOf(m_home->root());

        const ToolRun run = runProgram({u"import-access"_s, file});

        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(file)), qPrintable(run.err));
        QCOMPARE(treeOf(m_home->root()), before);
        if (present)
            QCOMPARE(readFile(file), bytes);
    }

    void importAccessOfAnAccdb()
    {
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        const ToolRun run = runTool({u"import-access"_s, testData(u"classroom-ace.accdb"_s)});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(u"電腦主機資產：4 筆"_s), qPrintable(run.out));
        QVERIFY2(run.out.contains(u"電腦主機維修：3 筆"_s), qPrintable(run.out));
        QVERIFY(!run.out.contains(u"無法轉換"_s));
        QVERIFY(Database::open(DataFolder::databasePath()));
    }

    // A text that cannot be carried whole (here an emoji whose second half is damaged): named,
    // with its table, record and field, and refused; with --lossy brought across replaced.
    void aTextThatCannotBeCarriedWholeNeedsLossy()
    {
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        QByteArray bytes = readFile(testData(u"classroom-jet4.mdb"_s));
        const qsizetype emoji = bytes.indexOf(QByteArray::fromHex("3dd8bbdc"));
        QVERIFY(emoji > 0);
        bytes.replace(emoji + 2, 2, QByteArray::fromHex("4100"));
        const QString file = m_home->root() + u"/damaged-text.mdb"_s;
        QVERIFY(writeFile(file, bytes));

        const ToolRun refused = runTool({u"import-access"_s, file});
        QCOMPARE(refused.status, 1);
        for (const QString& named : {u"電腦主機維修"_s, u"第 1 筆"_s, u"故障原因"_s, u"--lossy"_s})
            QVERIFY2(refused.err.contains(named), qPrintable(refused.err));
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());

        const ToolRun lossy = runTool({u"import-access"_s, u"--lossy"_s, file});
        QCOMPARE(lossy.status, 0);
        QVERIFY2(lossy.out.contains(u"資料表「電腦主機維修」第 1 筆記錄的欄位「故障原因」：1 個字元"_s),
                 qPrintable(lossy.out));
        SecondConnection check(DataFolder::databasePath());
        QCOMPARE(check.rows(u"SELECT \"故障原因\" FROM \"電腦主機維修\" WHERE rowid = 1"_s).at(0).at(0),
                 QVariant(u"\uFFFDA 開機後風扇狂轉\r\n罕用字：𥚃𧙗"_s));
        QCOMPARE(readFile(file), bytes);
    }

    void assetsInOutAndABackupOfThem()
    {
        if (!toolSharesTheTestsFolder)
            QSKIP(fixedFolder);
        Database::create(DataFolder::databasePath());
        const QString csv = m_home->root() + u"/hosts.csv"_s;
        QVERIFY(writeFile(csv, "組別,資產名稱\n1,個人電腦\n2,個人電腦\n"));
        const QString exported = m_home->root() + u"/assets.csv"_s;
        const QString backup = m_home->root() + u"/backup.mdb"_s;

        QCOMPARE(runProgram({u"import-assets"_s, u"host"_s, csv}).status, 0);
        QCOMPARE(runProgram({u"export-assets"_s, exported}).status, 0);
        QCOMPARE(runProgram({u"backup"_s, backup}).status, 0);
        const ToolRun checked = runProgram({u"check"_s, backup});
        QCOMPARE(checked.status, 0);
        QVERIFY2(checked.out.contains(u"沒有問題"_s), qPrintable(checked.out));
        QCOMPARE(readFile(exported).count("個人電腦"), 2);
        SecondConnection check(backup);
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機資產\""_s).at(0).at(0), QVariant(2LL));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestAdminTool)
#include "test_admin_tool.moc"
