// classroom-assets-admin as it is run: its exit statuses, its help, refusals that leave the data
// folder as it was, paths as they are typed, and a database it cannot write.
#include "AdminTestSupport.h"
#include "HeldFile.h"
#include "TestSupport.h"
#include "access_import/AccessReadProcess.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"

#include <QDirIterator>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// Names the environment variable through which runProcess hands a folder to the started program.
// The tests' build obeys it and the shipped tool must not, which
// onlyTheTestsBuildTakesItsFolderFromOutside checks with the same variable set for both.
const QString folderVariable = u"CLASSROOM_ADMIN_TEST_DATA_FOLDER"_s;

// Starts the program at path, blocks until it ends, and returns its exit status with both output
// streams decoded as UTF-8. A program that does not start, crashes or runs longer than two minutes
// yields a ToolRun with nothing filled in, so a caller sees neither its status nor its messages.
ToolRun runProcess(const QString& path, const QStringList& arguments, const QString& folder,
                   const QString& workingFolder = {}, const QString& standardOutput = {})
{
    QProcess program;
    program.setWorkingDirectory(workingFolder);
    // An empty name leaves the output on a pipe that is read below. With a file named, the program
    // writes straight into it and run.out stays empty, so such a caller can judge the run by its
    // status and standard error alone.
    if (!standardOutput.isEmpty())
        program.setStandardOutputFile(standardOutput);
    // The child starts from the test process's own environment, not an empty one, because the
    // shipped tool finds its data folder through XDG_DATA_HOME. The folder variable is added on
    // top.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(folderVariable, folder);
    program.setProcessEnvironment(environment);
    program.start(path, arguments);
    ToolRun run;
    // waitForFinished is also false when the program never started. After a timeout the QProcess
    // is destroyed on return, which kills the child, so a command stuck on a pipe or an endless
    // device ends as a failed test and not as a hung one.
    if (!program.waitForFinished(120000) || program.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = program.exitCode();
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

// The tool as a process of its own, in the test's data folder. Elsewhere the shipped
// classroom-assets-admin itself, which finds that folder through XDG_DATA_HOME; where the folder is
// fixed (Windows), the tests' build of the same program, told the folder by its own variable.
ToolRun runProgram(const QStringList& arguments, const QString& workingFolder = {},
                   const QString& standardOutput = {})
{
#ifdef Q_OS_WIN
    return runProcess(QStringLiteral(ADMIN_TOOL_FOR_TESTS), arguments, DataFolder::path(), workingFolder,
                      standardOutput);
#else
    return runProcess(QStringLiteral(ADMIN_TOOL), arguments, DataFolder::path(), workingFolder,
                      standardOutput);
#endif
}

#ifdef Q_OS_UNIX
// What is at path, not following a link: its type, where it points, and its bytes.
QString whatIsAt(const QString& path)
{
    // The error code keeps symlink_status from throwing. The type is that of the link itself, so a
    // link replaced by a plain file with the same contents still gives a different string.
    std::error_code error;
    const auto type =
        std::filesystem::symlink_status(std::filesystem::path(path.toStdU16String()), error).type();
    const QFileInfo info(path);
    // Bytes are read for a regular file only: opening a FIFO here would wait for a writer, and a
    // device may never end. A link contributes its type and destination. The last two values go in
    // with one call, so a percent sign in a path is not taken for a placeholder.
    return u"%1 %2 %3"_s.arg(static_cast<int>(type))
        .arg(info.symLinkTarget(), type == std::filesystem::file_type::regular
                                       ? QString::fromUtf8(readFile(path).toHex())
                                       : QString());
}
#endif

// Every file and folder below root, hidden ones too, as paths relative to it.
QStringList treeOf(const QString& root)
{
    // Callers take this list before and after a run and compare the two. It holds names, not
    // contents, so a test that cares about a file's bytes has to read them itself. QDir::System
    // brings in FIFOs and dangling links, which would otherwise be left out.
    QStringList paths;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        paths.append(QDir(root).relativeFilePath(it.next()));
    // A directory iterator promises no order, so without sorting two lists of the same tree could
    // differ.
    paths.sort();
    return paths;
}

} // namespace

// Runs the admin tool against a data folder made anew for every data row and judges it by exit
// status, messages and what is left on disk. Most tests start the tool as a process through
// runProgram. Those that set a hook in the test process, the import helper or the placement
// refusal, use runTool, because such a setting would not reach a separate process. The usual
// course is to prepare files, record their state, run the command, then check status and text and
// compare the state again.
class TestAdminTool : public QObject
{
    Q_OBJECT

private slots:
    // Makes the data folder but no database in it. Tests that need one create it themselves, and
    // those that expect an empty folder after a refusal rely on this.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
    }
    void cleanup()
    {
        // The helper program is a setting of the whole process, so it is cleared here and not in
        // the tests that set it: cleanup also runs after a test that failed halfway, and the next
        // test then starts without it.
        AccessReadProcess::setHelperProgram({});
        m_home.reset();
    }

    // Each row breaks one rule of the command line: a missing or unknown command, a missing file,
    // an unknown kind, option or encoding, an option at the end without its value, a file too
    // many. The last two rows pass an argument that is there but empty, which must count as no
    // name.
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
        QTest::newRow("an empty backup name") << QStringList{u"backup"_s, QString()};
        QTest::newRow("an empty export name") << QStringList{u"export-assets"_s, QString()};
    }

    void aWrongCommandLineShowsHowToWriteIt()
    {
        QFETCH(QStringList, arguments);
        const ToolRun run = runProgram(arguments);
        // Status 2 is kept for a command line that is wrong in itself; a command that was
        // understood and then failed gives 1, as the other tests expect.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(u"用法："_s), qPrintable(run.err));
        // The usage goes to standard error here, so a script that captures standard output gets
        // nothing it could take for a result. The data folder must stay empty as well: the refusal
        // comes before any database is made.
        QVERIFY(run.out.isEmpty());
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());
    }

    void everyCommandHasHelp_data()
    {
        QTest::addColumn<QString>("command");
        for (const QString& command : {u"import-access"_s, u"import-assets"_s, u"export-assets"_s,
                                       u"backup"_s, u"check"_s, u"history"_s, u"restore-case"_s})
            QTest::newRow(command.toUtf8().constData()) << command;
    }

    void everyCommandHasHelp()
    {
        QFETCH(QString, command);
        const ToolRun run = runProgram({command, u"--help"_s});
        QCOMPARE(run.status, 0);
        // Help that was asked for is a success and goes to standard output, unlike the same usage
        // text after a mistake. The line has to begin with the usage of this very command, so the
        // general help would not pass.
        QVERIFY2(run.out.startsWith(u"用法：classroom-assets-admin "_s + command), qPrintable(run.out));
    }

    void onlyTheTestsBuildTakesItsFolderFromOutside()
    {
        // Another folder with a sound database, named by the variable of the tests' build.
        const QString elsewhere = m_home->root() + u"/elsewhere"_s;
        // The folder above has a sound database while the test's own data folder has none. Which
        // of the two a program looked into therefore shows in its status: 0 for this one, 1 for
        // the other.
        QVERIFY(QDir().mkpath(elsewhere));
        Database::create(elsewhere + u"/lsm.mdb"_s);

        const ToolRun forTests = runProcess(QStringLiteral(ADMIN_TOOL_FOR_TESTS), {u"check"_s}, elsewhere);
        QVERIFY2(forTests.status == 0, qPrintable(forTests.out + forTests.err));
        QVERIFY2(forTests.out.contains(QDir::toNativeSeparators(elsewhere)), qPrintable(forTests.out));
#ifdef Q_OS_WIN
        QSKIP("the shipped tool would look into the machine's real data folder");
#else
        // Given the same variable, the shipped tool must still look in the test's data folder,
        // find no database there and name that path. Had it followed the variable, it would have
        // reported the sound database with status 0.
        const ToolRun shipped = runProcess(QStringLiteral(ADMIN_TOOL), {u"check"_s}, elsewhere);
        QCOMPARE(shipped.status, 1);
        QVERIFY2(shipped.out.contains(DataFolder::databasePath()), qPrintable(shipped.out));
        QVERIFY2(!shipped.out.contains(elsewhere), qPrintable(shipped.out));
#endif
    }

    void importAccessLeavesAnExistingDatabaseAlone()
    {
        const QString fixture = accessFixture(u"nwind.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        // A database has to exist first, since it is what import-access refuses to replace without
        // --force. Its bytes are kept to compare after both runs.
        Database::create(DataFolder::databasePath());
        const QByteArray before = readFile(DataFolder::databasePath());

        const ToolRun refused = runProgram({u"import-access"_s, fixture});
        QCOMPARE(refused.status, 1);
        QVERIFY2(refused.err.contains(u"--force"_s), qPrintable(refused.err));

        // With --force the file is read, found to be no classroom, and nothing is replaced.
        const ToolRun notAClassroom = runProgram({u"import-access"_s, u"--force"_s, fixture});
        QCOMPARE(notAClassroom.status, 1);
        // The message names a table the file lacks, which shows that --force got the command past
        // the first refusal and as far as examining the file's contents.
        QVERIFY2(notAClassroom.err.contains(u"電腦主機資產"_s), qPrintable(notAClassroom.err));

        QCOMPARE(readFile(DataFolder::databasePath()), before);
        // Nothing but the database may be in the folder, so a half-built new database left beside
        // it would fail the test too.
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void importAccessOfADamagedFile()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString damaged = m_home->root() + u"/damaged.mdb"_s;
        // Keeps 3 * 4096 + 100 = 12388 bytes: three whole blocks of 4096 and a piece of a fourth.
        // The start of the file is intact, so the damage shows only once reading goes further in.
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
        // The length 21 is given because the text has zero bytes in it and would otherwise end at
        // the first one, which is its first byte. It counts 4 bytes, the 15 characters of the name
        // and 2 more; with 4075 zeros the file is 4096 bytes long.
        QTest::newRow("an .accdb file")
            << true << QByteArray("\x00\x01\x00\x00Standard ACE DB\x00\x02", 21) + QByteArray(4075, '\0');
        QTest::newRow("no such file") << false << QByteArray();
        QTest::newRow("an empty file") << true << QByteArray();
        QTest::newRow("not an Access file") << true << QByteArray("some spreadsheet, renamed");
        QTest::newRow("a Jet file the reader cannot read") << true << jetFileStart();
    }

    void aRefusedImportLeavesNoDataFolder()
    {
        // The rows differ in whether the file exists and what is in it. This program run has no
        // helper set by the test, unlike the .accdb import below that succeeds.
        QFETCH(bool, present);
        QFETCH(QByteArray, bytes);
        // As on a machine where the program has never run: no data folder, nor the one above it.
        QVERIFY(QDir(QFileInfo(DataFolder::path()).path()).removeRecursively());
        const QString file = m_home->root() + u"/old.mdb"_s;
        if (present)
            QVERIFY(writeFile(file, bytes));
        // Taken after the input was written and the data folder removed, so an equal list
        // afterwards means that the refused import made neither the folder, nor its parent, nor a
        // file beside the input.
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
        // The setting lives in this process, so the import is run with runTool and not as a
        // program of its own.
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        const ToolRun run = runTool({u"import-access"_s, testData(u"classroom-ace.accdb"_s)});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(u"電腦主機資產：4 筆"_s), qPrintable(run.out));
        QVERIFY2(run.out.contains(u"電腦主機維修：3 筆"_s), qPrintable(run.out));
        // Record counts alone would not show text lost on the way, so the output must also be free
        // of any remark about characters that could not be converted.
        QVERIFY(!run.out.contains(u"無法轉換"_s));
        QVERIFY(Database::open(DataFolder::databasePath()));
    }

    // A text that cannot be carried whole (here an emoji whose second half is damaged): named,
    // with its table, record and field, and refused; with --lossy brought across replaced.
    void aTextThatCannotBeCarriedWholeNeedsLossy()
    {
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        QByteArray bytes = readFile(testData(u"classroom-jet4.mdb"_s));
        // The four bytes are one emoji in UTF-16, low byte first: the halves D83D and DCBB.
        // Replacing the second half by 41 00, the letter A, leaves a first half with no partner.
        // Two bytes replace two, so everything after them in the file keeps its place.
        const qsizetype emoji = bytes.indexOf(QByteArray::fromHex("3dd8bbdc"));
        // indexOf gives -1 when the text is not found, and the replacement below would then damage
        // some other part of the file.
        QVERIFY(emoji > 0);
        bytes.replace(emoji + 2, 2, QByteArray::fromHex("4100"));
        const QString file = m_home->root() + u"/damaged-text.mdb"_s;
        QVERIFY(writeFile(file, bytes));

        const ToolRun refused = runTool({u"import-access"_s, file});
        QCOMPARE(refused.status, 1);
        // All four have to be in the message: the table, the record, the field, and the option
        // that lets the import through. The refusal must also leave no database behind.
        for (const QString& named : {u"電腦主機維修"_s, u"第 1 筆"_s, u"故障原因"_s, u"--lossy"_s})
            QVERIFY2(refused.err.contains(named), qPrintable(refused.err));
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());

        const ToolRun lossy = runTool({u"import-access"_s, u"--lossy"_s, file});
        QCOMPARE(lossy.status, 0);
        // One character is counted, not two: only the lone half of the emoji is lost. The A put
        // after it is valid text, so the stored value begins with the replacement character
        // followed by A.
        QVERIFY2(lossy.out.contains(u"資料表「電腦主機維修」第 1 筆記錄的欄位「故障原因」：1 個字元"_s),
                 qPrintable(lossy.out));
        SecondConnection check(DataFolder::databasePath());
        QCOMPARE(check.rows(u"SELECT \"故障原因\" FROM \"電腦主機維修\" WHERE rowid = 1"_s).at(0).at(0),
                 QVariant(u"\uFFFDA 開機後風扇狂轉\r\n罕用字：𥚃𧙗"_s));
        // The import only reads its source: after a refused and an accepted run the file still has
        // the same bytes.
        QCOMPARE(readFile(file), bytes);
    }

    void assetsInOutAndABackupOfThem()
    {
        Database::create(DataFolder::databasePath());
        const QString csv = m_home->root() + u"/hosts.csv"_s;
        // Two hosts go in, and the same two are looked for at both ends: the name appears twice in
        // the exported file, once for each row, and the backup's table counts 2. The import has to
        // come first, as the export and the backup both draw on it.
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
        // The backup is opened on its own connection, so the count comes from the copied file and
        // not from the database it was made of.
        SecondConnection check(backup);
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機資產\""_s).at(0).at(0), QVariant(2LL));
    }

    // Standard output that takes nothing (a full disk, a closed pipe): no command that prints there
    // says it succeeded, and the reason is said once on standard error.
    void aStandardOutputThatCannotBeWrittenFailsTheCommand_data()
    {
        QTest::addColumn<QStringList>("arguments");
        // A placeholder is needed because QtTest calls this function before init, when there is no
        // m_home to ask for its folder. The test puts the real path in.
        const QString dir = u"{dir}"_s; // the test's own folder
        QTest::newRow("help") << QStringList{u"help"_s};
        QTest::newRow("--help") << QStringList{u"--help"_s};
        QTest::newRow("a command's help") << QStringList{u"history"_s, u"--help"_s};
        QTest::newRow("check") << QStringList{u"check"_s};
        QTest::newRow("history") << QStringList{u"history"_s};
        QTest::newRow("history --csv") << QStringList{u"history"_s, u"--csv"_s, dir + u"/history.csv"_s};
        QTest::newRow("import-assets --dry-run")
            << QStringList{u"import-assets"_s, u"--dry-run"_s, u"host"_s, dir + u"/hosts.csv"_s};
        QTest::newRow("import-assets") << QStringList{u"import-assets"_s, u"host"_s, dir + u"/hosts.csv"_s};
        QTest::newRow("export-assets") << QStringList{u"export-assets"_s, dir + u"/assets.csv"_s};
        QTest::newRow("backup") << QStringList{u"backup"_s, dir + u"/backup.mdb"_s};
        QTest::newRow("restore-case") << QStringList{u"restore-case"_s, u"1"_s};
        QTest::newRow("report") << QStringList{u"report"_s, dir + u"/report.pdf"_s};
        QTest::newRow("import-access")
            << QStringList{u"import-access"_s, u"--force"_s, testData(u"classroom-ace.accdb"_s)};
    }

    void aStandardOutputThatCannotBeWrittenFailsTheCommand()
    {
        QFETCH(QStringList, arguments);
        arguments.replaceInStrings(u"{dir}"_s, m_home->root());
#ifdef Q_OS_WIN
        QSKIP("/dev/full is Linux's");
#else
        // On Linux each write to /dev/full fails as on a full disk, which gives the failure
        // without filling one.
        if (!QFileInfo::exists(u"/dev/full"_s))
            QSKIP("this system has no /dev/full");
        Database::create(DataFolder::databasePath());
        Database::open(DataFolder::databasePath()).reset(); // which makes the history table
        {
            // The block closes the connection before the tool starts, so the test does not hold
            // the database open meanwhile. The one closed case gives the history commands
            // something to print and restore-case a case to bring back.
            SecondConnection setup(DataFolder::databasePath());
            QVERIFY(setup.exec(
                u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"故障日期\", \"結案\", \"結案時間\") "
                u"VALUES ('電腦主機', 4, '2026-03-01', '刪除', '2026-03-02 10:00:00')"_s));
        }
        QVERIFY(writeFile(m_home->root() + u"/hosts.csv"_s, "組別,資產名稱\n1,個人電腦\n"));

        const ToolRun run = runProgram(arguments, {}, u"/dev/full"_s);

        // Each row is a command that would otherwise succeed. Counting both the errors and the
        // errors about standard output, and wanting 1 of each, rules out a command that failed in
        // its own work and one that reports the same failure twice.
        QCOMPARE(run.status, 1);
        // The command itself went through: the one error is standard output's.
        QVERIFY2(run.err.count(u"錯誤："_s) == 1 && run.err.count(u"錯誤：無法寫入標準輸出"_s) == 1,
                 qPrintable(run.err));
#endif
    }

    // Whatever a message quotes of a file (here a spreadsheet's cell with a C1 control sequence
    // and a bidirectional override) reaches the terminal shown, never obeyed.
    void whatAMessageQuotesIsShownNotObeyed()
    {
        Database::create(DataFolder::databasePath());
        const QString csv = m_home->root() + u"/hosts.csv"_s;
        // The control character U+009B followed by 2J would clear a terminal's screen, and U+202E
        // turns the direction of the text after it. Both stand in the group column before the 1,
        // so the cell is no valid number and the error has to quote it.
        QVERIFY(writeFile(csv, u"組別,資產名稱\n\u009b2J\u202e1,個人電腦\n"_s.toUtf8()));

        const ToolRun run = runProgram({u"import-assets"_s, u"host"_s, csv});

        QCOMPARE(run.status, 1);
        // Each of the two characters becomes one replacement character while the printable 2J and
        // 1 stay, so a reader can still find the cell. The next check covers the whole of standard
        // error, not just this quotation.
        QVERIFY2(run.err.contains(u"「\uFFFD2J\uFFFD1」"_s), qPrintable(run.err));
        QVERIFY2(terminalControlsIn(run.err).isEmpty(), qPrintable(terminalControlsIn(run.err)));
    }

    void pathsAsTheyAreTyped_data()
    {
        // How the folder of the files is written on the command line; the tool runs in the test's
        // own folder, so that a relative path finds them.
        QTest::addColumn<QString>("form");
        // Rows carry the name of a form instead of a path, since the test's folder does not exist
        // yet when they are built.
        QTest::newRow("absolute") << u"absolute"_s;
        QTest::newRow("absolute, native separators (a drive letter and backslashes on Windows)")
            << u"native"_s;
        QTest::newRow("absolute, with . and ..") << u"dots"_s;
        QTest::newRow("relative") << u"relative"_s;
        QTest::newRow("relative, with backslashes") << u"relative backslashes"_s;
    }

    void pathsAsTheyAreTyped()
    {
        QFETCH(QString, form);
        const QString root = m_home->root();
        // Every form ends in a separator, so a file name can simply be appended. All five mean the
        // same folder: files/../files/./ leads back to files, and the relative ones hold because
        // the tool is started in root.
        QString folder;
        if (form == u"absolute"_s)
            folder = root + u"/files/"_s;
        else if (form == u"native"_s)
            folder = QDir::toNativeSeparators(root + u"/files/"_s);
        else if (form == u"dots"_s)
            folder = QDir::toNativeSeparators(root + u"/files/../files/./"_s);
        else if (form == u"relative"_s)
            folder = u"files/"_s;
        else
            folder = u"files\\"_s;
#ifdef Q_OS_WIN
        if (form == u"native"_s)
            QVERIFY2(QRegularExpression(u"^[A-Za-z]:\\\\"_s).match(folder).hasMatch(), qPrintable(folder));
#else
        // toNativeSeparators changes nothing outside Windows, so there the row skipped here is the
        // one written with backslashes on purpose.
        if (folder.contains(u'\\'))
            QSKIP("a backslash is a separator only on Windows; elsewhere it is part of a file's name");
#endif
        QVERIFY(QDir().mkpath(root + u"/files"_s));
        QVERIFY(writeFile(root + u"/files/hosts.csv"_s, "組別,資產名稱\n1,個人電腦\n"));
        Database::create(DataFolder::databasePath());
        const auto typed = [&folder](const QString& name) { return folder + name; };
        // A message must repeat the path as it was typed, with the system's separators but neither
        // made absolute nor tidied. For the relative form that is files/hosts.csv; for the one
        // with dots the /../files/./ stays in it.
        const auto shown = [&typed](const QString& name) { return QDir::toNativeSeparators(typed(name)); };

        // The five runs build on each other: the export and the backup need the imported host, and
        // check needs the backup. The last asks for a file that is not there, since a refusal must
        // quote the path in the same way.
        const ToolRun imported = runProgram({u"import-assets"_s, u"host"_s, typed(u"hosts.csv"_s)}, root);
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        QVERIFY2(imported.err.contains(u"「%1」"_s.arg(shown(u"hosts.csv"_s))), qPrintable(imported.err));
        const ToolRun exported = runProgram({u"export-assets"_s, typed(u"assets.csv"_s)}, root);
        QVERIFY2(exported.status == 0, qPrintable(exported.err));
        QVERIFY2(exported.out.contains(u"「%1」"_s.arg(shown(u"assets.csv"_s))), qPrintable(exported.out));
        // Read through the absolute path, which shows that the typed form led the tool to the
        // intended folder and not to one of a similar name elsewhere.
        QCOMPARE(readFile(root + u"/files/assets.csv"_s).count("個人電腦"), 1);
        const ToolRun backedUp = runProgram({u"backup"_s, typed(u"backup.mdb"_s)}, root);
        QVERIFY2(backedUp.status == 0, qPrintable(backedUp.err));
        QVERIFY2(backedUp.out.contains(u"「%1」"_s.arg(shown(u"backup.mdb"_s))), qPrintable(backedUp.out));
        const ToolRun checked = runProgram({u"check"_s, typed(u"backup.mdb"_s)}, root);
        QVERIFY2(checked.status == 0, qPrintable(checked.out));
        QVERIFY2(checked.out.contains(u"「%1」"_s.arg(shown(u"backup.mdb"_s))), qPrintable(checked.out));
        const ToolRun missing = runProgram({u"import-assets"_s, u"host"_s, typed(u"missing.csv"_s)}, root);
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.contains(u"「%1」"_s.arg(shown(u"missing.csv"_s))), qPrintable(missing.err));
#ifdef Q_OS_WIN
        // Every path the tool shows is written with Windows' own separators.
        for (const ToolRun* run : {&imported, &exported, &backedUp, &checked, &missing})
            QVERIFY2(!(run->out + run->err).contains(u'/'), qPrintable(run->out + run->err));
#endif
    }

    // What a command is given to read and cannot: it says what the name is, and reads nothing of
    // a pipe (which would wait for a writer) or a device (which may never end).
    void anInputThatIsNoFile_data()
    {
        // Three commands times five inputs make 15 rows. Only the message for a missing file
        // depends on the command, as check speaks of a database file and the imports of a file.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("input"); // missing, folder, device, pipe, unreadable
        QTest::addColumn<QString>("said");
        const QStringList commands{u"import-access"_s, u"import-assets"_s, u"check"_s};
        for (const QString& command : commands) {
            const bool database = command == u"check"_s;
            QTest::addRow("%s, missing", qPrintable(command))
                << command << u"missing"_s << (database ? u"找不到資料庫檔案"_s : u"找不到檔案"_s);
            QTest::addRow("%s, a folder", qPrintable(command)) << command << u"folder"_s << u"是一個資料夾"_s;
            QTest::addRow("%s, a device", qPrintable(command))
                << command << u"device"_s << u"不是一般的檔案"_s;
            QTest::addRow("%s, a pipe", qPrintable(command)) << command << u"pipe"_s << u"不是一般的檔案"_s;
            QTest::addRow("%s, unreadable", qPrintable(command))
                << command << u"unreadable"_s << u"沒有讀取"_s;
        }
    }

    void anInputThatIsNoFile()
    {
        QFETCH(QString, command);
        QFETCH(QString, input);
        QFETCH(QString, said);
        // For the missing input nothing is made at this path, so that row goes straight to the
        // run.
        QString file = m_home->root() + u"/input"_s;
        if (input == u"folder"_s) {
            QVERIFY(QDir().mkpath(file));
        } else if (input == u"device"_s || input == u"pipe"_s) {
#ifdef Q_OS_WIN
            QSKIP("devices and named pipes are not files of a folder on Windows");
#else
            // Nobody ever opens the pipe for writing and /dev/zero never ends. A tool that tried
            // to read either would not come back, and the time limit in runProcess would fail the
            // row.
            if (input == u"device"_s)
                file = u"/dev/zero"_s;
            else
                QCOMPARE(mkfifo(QFile::encodeName(file).constData(), 0600), 0);
#endif
        } else if (input == u"unreadable"_s) {
#ifdef Q_OS_WIN
            QSKIP("a file's mode does not keep its owner from reading it on Windows");
#endif
            if (runningAsRoot())
                QSKIP("running as root, which reads any file whatever its mode");
            QVERIFY(writeFile(file, "組別\n1\n"));
            // With write permission alone the file exists and is a plain one, yet its owner cannot
            // open it for reading, so the refusal can come only from the attempt to read.
            QVERIFY(QFile::setPermissions(file, QFile::WriteOwner));
        }
        QStringList arguments{command};
        if (command == u"import-assets"_s)
            arguments << u"host"_s;
        arguments << file;
        const QStringList before = treeOf(m_home->root());

        const ToolRun run = runProgram(arguments);

        // Both streams are searched together because check reports on standard output while the
        // imports report on standard error.
        const QString output = run.out + run.err;
        QVERIFY2(run.status == 1, qPrintable(output));
        QVERIFY2(output.contains(said) && output.contains(QDir::toNativeSeparators(file)),
                 qPrintable(output));
        QCOMPARE(treeOf(m_home->root()), before);
    }

    void aDatabaseThatCannotBeWritten_data()
    {
        // The database made read-only (the read-only attribute on Windows), or held open by another
        // program that shares it with nobody, or only for reading: the commands that only read it
        // still work where they can; nothing changes a byte of it.
        QTest::addColumn<bool>("readOnly");
        // Four commands times three states of the database make 12 rows. import-assets is the one
        // that writes and fails in each state; the other three fail only when the database cannot
        // even be read. An empty said means that no message is looked for, and the sharing value
        // in the read-only rows is not used.
        QTest::addColumn<HeldFile::Sharing>("sharing");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("said");
        const QString busy = u"資料庫正被其他程式使用中"_s;
        const QString readOnly = u"唯讀"_s;
        const QStringList commands{u"import-assets"_s, u"export-assets"_s, u"backup"_s, u"check"_s};
        for (const QString& command : commands) {
            const bool writes = command == u"import-assets"_s;
            QTest::addRow("read-only, %s", qPrintable(command))
                << true << HeldFile::Sharing::Nothing << command << (writes ? 1 : 0)
                << (writes ? readOnly : QString());
            QTest::addRow("held, sharing nothing, %s", qPrintable(command))
                << false << HeldFile::Sharing::Nothing << command << 1 << busy;
            QTest::addRow("held, sharing reading, %s", qPrintable(command))
                << false << HeldFile::Sharing::Reading << command << (writes ? 1 : 0)
                << (writes ? busy : QString());
        }
    }

    void aDatabaseThatCannotBeWritten()
    {
        QFETCH(bool, readOnly);
        QFETCH(HeldFile::Sharing, sharing);
        QFETCH(QString, command);
        QFETCH(int, status);
        QFETCH(QString, said);
        if (readOnly && runningAsRoot())
            QSKIP("running as root, which writes any file whatever its mode");
#ifndef Q_OS_WIN
        // Outside Windows this leaves the four read-only rows.
        if (!readOnly)
            QSKIP("share modes are Windows': elsewhere a file open in another program keeps nobody out");
#endif
        const QString database = DataFolder::databasePath();
        Database::create(database);
        const QString csv = m_home->root() + u"/hosts.csv"_s;
        QVERIFY(writeFile(csv, "組別,資產名稱\n1,個人電腦\n"));
        // The target of export-assets and backup. import-assets gets the kind and the spreadsheet
        // instead, and check gets no path, so that it looks at the data folder's own database.
        const QString written = m_home->root() + u"/written"_s;
        QStringList arguments{command};
        if (command == u"import-assets"_s)
            arguments << u"host"_s << csv;
        else if (command != u"check"_s)
            arguments << written;
        // Read before the file is held: a hold that shares nothing would keep this test out as
        // well.
        const QByteArray before = readFile(database);

        ToolRun run;
        if (readOnly) {
            const QFile::Permissions permissions = QFile::permissions(database);
            QVERIFY(QFile::setPermissions(database, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            run = runProgram(arguments);
            // The permissions are put back straight after the run, ahead of the checks, because a
            // failed check returns at once and would leave the file read-only.
            QVERIFY(QFile::setPermissions(database, permissions));
        } else {
            // The hold lasts until the end of this block. It has to be over before the database is
            // read again below.
            const HeldFile held(database, sharing);
            QVERIFY(held.isOpen());
            run = runProgram(arguments);
        }

        const QString output = run.out + run.err;
        QVERIFY2(run.status == status, qPrintable(output));
        if (!said.isEmpty())
            QVERIFY2(output.contains(said) && output.contains(QDir::toNativeSeparators(database)),
                     qPrintable(output));
        QCOMPARE(readFile(database), before);
        // The target must exist exactly when a command that writes one succeeded. check also ends
        // with 0 but writes nothing, and import-assets fails in all its rows, so for both the file
        // must be absent.
        QCOMPARE(QFileInfo::exists(written), status == 0 && command != u"check"_s);
    }

    // Every command that writes a file refuses, even with --force, a target that is no plain
    // file: a rename would put a new file in place of a link (what it points to keeping its old
    // bytes while the command said the file was written) or of a device.
    void aTargetThatIsNoPlainFileIsRefused_data()
    {
        // The test appends the target at the end, so --csv stands last in its row and takes the
        // target as its value. Four commands times five kinds of target make 20 rows.
        QTest::addColumn<QStringList>("command"); // all but the target
        QTest::addColumn<QString>("target");
        const QList<QStringList> commands{{u"export-assets"_s, u"--force"_s},
                                          {u"backup"_s, u"--force"_s},
                                          {u"history"_s, u"--force"_s, u"--csv"_s},
                                          {u"report"_s, u"--force"_s}};
        for (const QStringList& command : commands) {
            for (const char* target :
                 {"a link to a file", "a link to the database", "a link to nothing", "a device", "a FIFO"})
                QTest::addRow("%s onto %s", qPrintable(command.first()), target)
                    << command << QString::fromLatin1(target);
        }
    }

    void aTargetThatIsNoPlainFileIsRefused()
    {
#ifndef Q_OS_UNIX
        QSKIP("links, device nodes and FIFOs are made here as on Linux");
#else
        QFETCH(QStringList, command);
        QFETCH(QString, target);
        Database::create(DataFolder::databasePath());
        const QString folder = m_home->root() + u"/out"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString somebodys = folder + u"/somebodys.csv"_s;
        QVERIFY(writeFile(somebodys, "somebody's file"));
        const QString path = folder + u"/target"_s;
        const QByteArray native = QFile::encodeName(path);
        // Each branch makes one kind of target. The last one is reached for a device alone; making
        // a device node usually takes root's rights, so a refusal by the system skips the row
        // instead of failing it.
        if (target == u"a link to a file"_s)
            QVERIFY(QFile::link(somebodys, path));
        else if (target == u"a link to the database"_s)
            QVERIFY(QFile::link(DataFolder::databasePath(), path));
        else if (target == u"a link to nothing"_s)
            QVERIFY(QFile::link(folder + u"/nothing"_s, path));
        else if (target == u"a FIFO"_s)
            QVERIFY(::mkfifo(native.constData(), 0600) == 0);
        else if (::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) != 0) // as /dev/null
            QSKIP("this system makes no device node here");
        const QStringList entries = entriesOf(folder);
        // Type, destination and bytes are recorded before the run. Comparing them later shows a
        // link turned into a plain file even where the file it pointed to is unharmed.
        const QString before = whatIsAt(path);
        const QByteArray database = readFile(DataFolder::databasePath());

        const ToolRun run = runTool(command << path);

        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"「%1」"_s.arg(path)), qPrintable(run.err));
        // A link to the database is refused with a message about the database file, before or
        // instead of the general one; the other four kinds are said to be no plain file.
        QVERIFY2(
            run.err.contains(target == u"a link to the database"_s ? u"資料庫檔案"_s : u"不是一般的檔案"_s),
            qPrintable(run.err));
        QCOMPARE(whatIsAt(path), before);
        QCOMPARE(readFile(somebodys), QByteArray("somebody's file"));
        QCOMPARE(readFile(DataFolder::databasePath()), database);
        // An unchanged list of entries also shows that no temporary file was left beside the
        // target.
        QCOMPARE(entriesOf(folder), entries);
#endif
    }

    // Without --force no command writes over a file, also one another program put at the target
    // after the command found nothing there: the new file goes in only where nothing is.
    void aFileThatAppearsMeanwhileIsKept_data()
    {
        QTest::addColumn<QStringList>("command"); // all but the target
        QTest::newRow("export-assets") << QStringList{u"export-assets"_s};
        QTest::newRow("backup") << QStringList{u"backup"_s};
        QTest::newRow("history --csv") << QStringList{u"history"_s, u"--csv"_s};
    }

    void aFileThatAppearsMeanwhileIsKept()
    {
        QFETCH(QStringList, command);
        Database::create(DataFolder::databasePath());
        const QString folder = m_home->root() + u"/out"_s;
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + u"/target"_s;
        bool written = false;
        // The hook is called during the placing of the finished file, after the command found the
        // target free. It writes the other program's file on the first call only, as written is
        // true from then on, and returns false, so nothing is refused artificially and the placing
        // itself has to notice the file.
        FilePlacement::setRefusalForTests([&](FilePlacement::Step) {
            written = written || writeFile(path, "theirs");
            return false;
        });
        // The hook refers to local variables of this test, so it must be gone before they are. The
        // guard clears it on every way out, including the early return of a failed check.
        const auto cleanUp = qScopeGuard([] { FilePlacement::setRefusalForTests({}); });

        const ToolRun run = runTool(command << path);

        // Shows that the hook really ran and its file was written; without this the run would not
        // be the situation the test is about.
        QVERIFY(written);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"「%1」"_s.arg(QDir::toNativeSeparators(path))), qPrintable(run.err));
        QCOMPARE(readFile(path), QByteArray("theirs"));
        QCOMPARE(entriesOf(folder), QStringList{u"target"_s});
    }

    // A backup refused beside a file at its target says to add --force only where that refusal
    // was the file there: a database it cannot copy is no matter of --force.
    void aBackupSaysForceOnlyWhereTheTargetWasTheRefusal_data()
    {
        // The rows hold whole messages with placeholders, since the paths are not known until init
        // has run.
        QTest::addColumn<QString>("database"); // "made", "access" or "none"
        QTest::addColumn<bool>("meanwhile"); // the file at the target appears only as the backup is put there
        QTest::addColumn<QString>("said");   // {db} is the database, {target} the target
        QTest::newRow("a file at the target")
            << u"made"_s << false << u"錯誤：「{target}」已經存在，不會覆蓋它。要覆蓋請加上 --force。"_s;
        QTest::newRow("a file put at the target meanwhile")
            << u"made"_s << true << u"錯誤：無法把備份放到「{target}」。要覆蓋請加上 --force。"_s;
        QTest::newRow("an Access file as the database")
            << u"access"_s << false
            << u"錯誤：「{db}」是 Access 檔，還不是本程式的資料庫；請先用 import-access 轉入。"_s;
        QTest::newRow("no database") << u"none"_s << false << u"錯誤：找不到資料庫檔案「{db}」。"_s;
    }

    void aBackupSaysForceOnlyWhereTheTargetWasTheRefusal()
    {
        QFETCH(QString, database);
        QFETCH(bool, meanwhile);
        QFETCH(QString, said);
        QVERIFY(DataFolder::ensureExists());
        if (database == u"made"_s)
            Database::create(DataFolder::databasePath());
        else if (database == u"access"_s)
            QVERIFY(writeFile(DataFolder::databasePath(), jetFileStart()));
        const QString target = m_home->root() + u"/backup.mdb"_s;
        // In every row but the one marked meanwhile, a file is at the target from the start. The
        // last two rows thus offer a target that --force would matter for, while the actual
        // refusal concerns the database and must not mention the option.
        if (!meanwhile)
            QVERIFY(writeFile(target, "an older backup"));
        // For the meanwhile row the hook writes the file and returns true, which makes the placing
        // fail with a file now at the target. For the other rows it returns false before writing
        // anything.
        FilePlacement::setRefusalForTests(
            [&](FilePlacement::Step) { return meanwhile && writeFile(target, "an older backup"); });
        const auto cleanUp = qScopeGuard([] { FilePlacement::setRefusalForTests({}); });

        const ToolRun run = runTool({u"backup"_s, target});

        QCOMPARE(run.status, 1);
        // Only the lines that begin as errors are compared, and the list must equal the one
        // expected message. A second error, or advice about --force added to the wrong one,
        // therefore fails the test.
        const QStringList errors = run.err.split(u'\n').filter(QRegularExpression(u"^錯誤："_s));
        QCOMPARE(errors,
                 QStringList{QString(said)
                                 .replace(u"{db}"_s, QDir::toNativeSeparators(DataFolder::databasePath()))
                                 .replace(u"{target}"_s, QDir::toNativeSeparators(target))});
        QCOMPARE(readFile(target), QByteArray("an older backup"));
    }

private:
    // Filled by init and emptied by cleanup, so it is null while the _data functions run; they
    // must not use it.
    std::unique_ptr<TemporaryDataHome> m_home;
};

// A QCoreApplication is enough here, so no display is needed. The row that lets a whole report be
// written runs it in a process of its own through runProgram.
QTEST_GUILESS_MAIN(TestAdminTool)
#include "test_admin_tool.moc"
