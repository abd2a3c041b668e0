// The check of a database file: SQLite's integrity check, the six tables of the file contract, and
// values other tools stored outside it.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "admin/DatabaseCheck.h"
#include "cases/CaseHistory.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// The six tables as the program makes them, with one left out or replaced.
QStringList sixTablesBut(const QString& table, const QString& instead)
{
    // allTables() and createStatements() are paired by index, so the two lists must keep the same
    // order and length. With an empty `instead` the named table is left out. With an empty `table`
    // no name matches, and all six statements come back unchanged.
    QStringList statements;
    const QStringList names = Schema::allTables();
    const QStringList all = Schema::createStatements();
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i) != table)
            statements.append(all.at(i));
        else if (!instead.isEmpty())
            statements.append(instead);
    }
    return statements;
}

} // namespace

// The tests look at a file in two ways: DatabaseCheck::check() gives the report's separate lists,
// and runTool() gives the exit status and printed text of the command. Contents the program would
// not write are planted through a SecondConnection, held in an inner block so that it is closed
// before the file is read or checked.
class TestDatabaseCheck : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs this before each data row as well, so no row sees the files of the row before
    // it. If the QVERIFY fails, QtTest skips the test function instead of running it without a
    // folder.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
    }
    // QtTest calls this even when a test left early on a failed check. Without the reset, the
    // assignment in init() would build the next home before the old one is destroyed.
    void cleanup() { m_home.reset(); }

    void aDatabaseAsTheProgramMakesIt()
    {
        Database::create(DataFolder::databasePath());
        // A file fresh from create() has no history table yet, and that must be neither a problem
        // nor a warning. The two lists are asserted apart because sound() stays true when there
        // are warnings.
        const DatabaseCheck::Report report = DatabaseCheck::check(DataFolder::databasePath());
        QVERIFY2(report.sound(), qPrintable(report.text(DataFolder::databasePath())));
        QVERIFY(report.warnings.isEmpty());
        QCOMPARE(runTool({u"check"_s}).status, 0);

        // The program's first writing open adds the history table and its index.
        Database::open(DataFolder::databasePath()).reset();
        const DatabaseCheck::Report opened = DatabaseCheck::check(DataFolder::databasePath());
        QVERIFY2(opened.sound() && opened.warnings.isEmpty(),
                 qPrintable(opened.text(DataFolder::databasePath())));
        // The history's line stands in `passed` with a count of 0, so an empty history table is
        // reported as present and correct, not passed over.
        QVERIFY(opened.passed.join(u' ').contains(u"「維修歷史」的欄位正確，有 0 筆已結案件"_s));
    }

    // A writer killed half way leaves a journal only a writing connection can roll back: the
    // commands that only read roll it back first, instead of calling the file read-only.
    void aWriteKilledHalfWayIsRolledBackFirst_data()
    {
        // The second argument, where there is one, is a bare file name here. The home it belongs
        // in does not exist until init() has run, so the test function adds the folder.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("said");
        QTest::newRow("check") << QStringList{u"check"_s} << u"中斷的寫入"_s;
        QTest::newRow("export-assets") << QStringList{u"export-assets"_s, u"assets.csv"_s} << u"1 筆資產"_s;
        QTest::newRow("backup") << QStringList{u"backup"_s, u"copy.mdb"_s} << u"已把資料庫備份"_s;
    }

    void aWriteKilledHalfWayIsRolledBackFirst()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, said);
        const QString path = DataFolder::databasePath();
        Database::create(path);
        {
            // This asset is committed before the interrupted write, so it must survive the
            // rollback. It is also the one row that export-assets reports in its message.
            SecondConnection setup(path);
            QVERIFY(setup.exec(
                u"INSERT INTO \"電腦主機資產\" (\"組別\", \"資產名稱\") VALUES (1, '個人電腦')"_s));
        }
        // From here until the tool runs, nothing in the test may open the database. SQLite rolls
        // back a leftover journal at the next read, and the test would then do the work it expects
        // of the command.
        QVERIFY(leaveInterruptedWrite(path));
        if (arguments.size() > 1)
            arguments[1] = m_home->root() + u'/' + arguments[1];

        const ToolRun run = runTool(arguments);

        QVERIFY2(run.status == 0 && run.out.contains(said), qPrintable(run.out + run.err));
        // This has to come before the connection below is opened. That connection's first read
        // would itself roll back a remaining journal and delete it, and the check would pass
        // whatever the command had done.
        QVERIFY(!QFile::exists(path + u"-journal"_s));
        SecondConnection after(path);
        QCOMPARE(after.rows(u"PRAGMA integrity_check"_s).at(0).at(0), QVariant(u"ok"_s));
        // Zero maintenance rows and one asset together show that the rollback took back the
        // unfinished write and nothing that was committed earlier.
        QCOMPARE(after.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s).at(0).at(0), QVariant(0LL));
        QCOMPARE(after.rows(u"SELECT count(*) FROM \"電腦主機資產\""_s).at(0).at(0), QVariant(1LL));
    }

    // What killed commands left beside their targets: listed by check, cleared by the next run
    // of the same command on the same target; a file of anybody else's stays.
    void leftoverPartialsAreListedThenCleared()
    {
        Database::create(DataFolder::databasePath());
        // A leftover's name is a dot, the target's file name, 32 hexadecimal digits and
        // `.partial`, optionally followed by `-journal`. The file in `somebodys` lacks the digits,
        // which is what must keep it from being taken for a leftover.
        const QString id = u"0123456789abcdef0123456789abcdef"_s;
        const QString nextToDatabase = DataFolder::path() + u"/.lsm.mdb."_s + id + u".partial"_s;
        const QString nextToExport = m_home->root() + u"/.assets.csv."_s + id + u".partial"_s;
        const QString nextToBackup = m_home->root() + u"/.copy.mdb."_s + id + u".partial-journal"_s;
        const QString somebodys = m_home->root() + u"/.copy.mdb.partial"_s;
        for (const QString& file : {nextToDatabase, nextToExport, nextToBackup, somebodys})
            QVERIFY(writeFile(file, "half written"));

        // A leftover beside the database is listed but leaves the status at 0, since it says
        // nothing against the database itself.
        const ToolRun checked = runTool({u"check"_s});
        QCOMPARE(checked.status, 0);
        QVERIFY2(checked.out.contains(QFileInfo(nextToDatabase).fileName()), qPrintable(checked.out));

        // Each command clears leftovers of its own target: the export removes the one named after
        // assets.csv, the backup the one named after copy.mdb. Neither writes to lsm.mdb, so the
        // leftover beside the database is still there at the end.
        QCOMPARE(runTool({u"export-assets"_s, m_home->root() + u"/assets.csv"_s}).status, 0);
        QCOMPARE(runTool({u"backup"_s, m_home->root() + u"/copy.mdb"_s}).status, 0);
        QVERIFY(!QFile::exists(nextToExport));
        QVERIFY(!QFile::exists(nextToBackup));
        QVERIFY(QFile::exists(somebodys));
        QVERIFY(QFile::exists(nextToDatabase)); // the program's start clears that one
    }

    void aFolderUnderTheDatabasesName()
    {
        // mkpath() makes a directory at the path where the database file belongs. The commands
        // must say that it is a folder, with status 1. Output and errors are searched together
        // because the test does not fix which stream a command uses.
        QVERIFY(QDir().mkpath(DataFolder::databasePath()));
        for (const QStringList& arguments :
             {QStringList{u"check"_s}, QStringList{u"export-assets"_s, m_home->root() + u"/a.csv"_s},
              QStringList{u"backup"_s, m_home->root() + u"/b.mdb"_s}}) {
            const ToolRun run = runTool(arguments);
            QCOMPARE(run.status, 1);
            QVERIFY2((run.out + run.err).contains(u"資料夾"_s), qPrintable(run.out + run.err));
        }
    }

    void contractBroken_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("said");

        // The empty replacement makes sixTablesBut() drop the table, so five statements are run
        // and the report has to name the sixth.
        QTest::newRow("a table missing") << sixTablesBut(u"螢幕維護"_s, {}) << u"螢幕維護"_s;
        // All seven fields are there, so the missing rowid is what the report has to object to.
        // SQLite demands a primary key for such a table, hence the one on the group number.
        QTest::newRow("a WITHOUT ROWID table")
            << sixTablesBut(u"電腦主機維修"_s,
                            u"CREATE TABLE \"電腦主機維修\" (\"組別編號\" INTEGER PRIMARY KEY, \"故障日期\", "
                            u"\"故障原因\", "
                            u"\"維修日期\", \"維修說明\", \"修復日期\", \"修復說明\") WITHOUT ROWID"_s)
            << u"WITHOUT ROWID"_s;
        // Six of the seven fields are given, and the report must name the one left out.
        QTest::newRow("a maintenance field missing")
            << sixTablesBut(u"印表機維修"_s,
                            u"CREATE TABLE \"印表機維修\" (\"組別編號\", \"故障日期\", \"故障原因\", "
                            u"\"維修日期\", \"維修說明\", \"修復日期\")"_s)
            << u"修復說明"_s;
        // A closing save could not keep its case.
        QTest::newRow("a history column missing")
            << (sixTablesBut({}, {}) << u"CREATE TABLE \"維修歷史\" (\"種類\", \"組別編號\", \"結案時間\")"_s)
            << u"「維修歷史」缺少欄位 「故障日期」"_s;
        // Under the history's names, anything but the rowid table and its index: the table cannot
        // be made, written or read by its IDs.
        const QString history = Schema::historyCreateStatements().at(0);
        // sixTablesBut({}, {}) supplies all six tables intact, so the statement appended after
        // them is the one thing wrong with the file. The same holds for the other rows about the
        // history's names.
        QTest::newRow("a view named as the history")
            << (sixTablesBut({}, {}) << u"CREATE VIEW \"維修歷史\" AS SELECT 1 AS \"種類\""_s)
            << u"「維修歷史」是一個檢視（VIEW），不是資料表"_s;
        // SQLite keeps tables, views and indexes in one namespace, so an index can occupy the name
        // the history table needs. It is appended last because the table it indexes must already
        // exist.
        QTest::newRow("an index named as the history")
            << (sixTablesBut({}, {}) << u"CREATE INDEX \"維修歷史\" ON \"電腦主機維修\" (\"組別編號\")"_s)
            << u"「維修歷史」是一個索引，不是資料表"_s;
        // replace() changes a string in place, so it works on a copy of `history`. It relies on
        // the create statement ending its columns with exactly this text. If that wording changes,
        // nothing is replaced, an ordinary history is made and this row fails.
        QTest::newRow("a WITHOUT ROWID history")
            << (sixTablesBut({}, {}) << QString(history).replace(
                    u"\"結案時間\" TEXT)"_s, u"\"結案時間\" TEXT PRIMARY KEY) WITHOUT ROWID"_s))
            << u"資料表「維修歷史」沒有 rowid（WITHOUT ROWID）"_s;
        QTest::newRow("a table named as the history's index")
            << (sixTablesBut({}, {}) << u"CREATE TABLE \"維修歷史_索引\" (a)"_s)
            << u"「維修歷史_索引」是一個資料表，不是索引"_s;
        QTest::newRow("a view named as one of the six")
            << sixTablesBut(u"螢幕資產"_s, u"CREATE VIEW \"螢幕資產\" AS SELECT 1 AS a"_s) << u"螢幕資產"_s;
    }

    void contractBroken()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, said);
        {
            // Database::create() is not called here. SQLite makes the missing file when the
            // connection first writes, so the file holds these statements' objects and nothing
            // else.
            SecondConnection setup(DataFolder::databasePath());
            for (const QString& statement : statements)
                QVERIFY(setup.exec(statement));
        }
        const QByteArray before = readFile(DataFolder::databasePath());
        const DatabaseCheck::Report report = DatabaseCheck::check(DataFolder::databasePath());
        QVERIFY(!report.sound());
        QVERIFY2(report.problems.join(u' ').contains(said), qPrintable(report.problems.join(u'\n')));
        QCOMPARE(runTool({u"check"_s}).status, 1);
        // The bytes were taken after the setup connection closed, and are compared after both the
        // direct check and the command. Neither may repair the file or add what it lacks.
        QCOMPARE(readFile(DataFolder::databasePath()), before);
    }

    void notTheProgramsFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("said");
        // The length is passed explicitly because the literal contains NUL bytes: 4 + 15 + 2 = 21.
        // Without it the array would end at the first NUL and be empty. The padding brings the
        // file to 2048 bytes.
        QTest::newRow("an Access file")
            << QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x00", 21) + QByteArray(2027, '\0')
            << u"import-access"_s;
        QTest::newRow("not SQLite") << QByteArray("some spreadsheet, renamed") << u"不是 SQLite"_s;
    }

    void notTheProgramsFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, said);
        QVERIFY(writeFile(DataFolder::databasePath(), bytes));
        const DatabaseCheck::Report report = DatabaseCheck::check(DataFolder::databasePath());
        QVERIFY2(report.problems.join(u' ').contains(said), qPrintable(report.problems.join(u'\n')));
        QCOMPARE(readFile(DataFolder::databasePath()), bytes);
    }

    void aDamagedFileFailsTheIntegrityCheck()
    {
        const QString path = DataFolder::databasePath();
        Database::create(path);
        {
            SecondConnection setup(path);
            // The index stores the names a second time, so the integrity check has index entries
            // to compare with the table's rows as well as the structure of the pages.
            QVERIFY(setup.exec(u"CREATE INDEX assets_by_name ON \"電腦主機資產\" (\"資產名稱\")"_s));
            QVERIFY(setup.exec(
                u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                u"INSERT INTO \"電腦主機資產\" (\"組別\", \"資產名稱\") SELECT i, printf('主機 %05d', i) FROM n"_s));
        }
        QByteArray bytes = readFile(path);
        // This is SQLite's default page size, and the offsets below are worked out from it.
        const qsizetype pageSize = 4096;
        // The loop below changes pages 4, 7 and 10, counted from zero, at offsets 8 to 599. The
        // last byte touched is 10 * 4096 + 599 = 41559, so a file longer than 12 pages (49152
        // bytes) keeps every write inside the array.
        QVERIFY(bytes.size() > 12 * pageSize);
        // Scramble the middle of a few pages past the schema: b-tree pages no longer agree.
        for (qsizetype page = 4; page < 12; page += 3)
            for (qsizetype i = 8; i < 600; ++i)
                bytes[page * pageSize + i] = char(0x5A ^ char(i));
        QVERIFY(writeFile(path, bytes));

        const DatabaseCheck::Report report = DatabaseCheck::check(path);
        // No message is compared, since which inconsistency SQLite names depends on how the rows
        // fell on the pages.
        QVERIFY(!report.sound());
        QCOMPARE(runTool({u"check"_s}).status, 1);
    }

    void valuesOutsideTheContractAreWarnings()
    {
        const QString path = DataFolder::databasePath();
        Database::create(path);
        {
            SecondConnection setup(path);
            // NULL, 0, 52 and 'x' are the four values counted below. 51 is the highest valid group
            // and must not be counted.
            QVERIFY(setup.exec(
                u"INSERT INTO \"電腦主機維修\" (\"組別編號\") VALUES (NULL), (0), (52), ('x'), (51)"_s));
            // The first row earns three warnings: group 6 is past the printers' 5, the date has
            // the wrong form, and the cause is an empty string instead of NULL. The second row is
            // valid, with the highest printer group.
            QVERIFY(
                setup.exec(u"INSERT INTO \"印表機維修\" (\"組別編號\", \"故障日期\", \"故障原因\") VALUES "
                           u"(6, '2024/3/1', ''), (5, '2024-03-01', '卡紙')"_s));
            QVERIFY(setup.exec(u"ALTER TABLE \"螢幕維護\" ADD COLUMN \"備註\" TEXT"_s));
            // A history another tool wrote without the index, with an ending the program never writes.
            for (const QString& statement : Schema::historyCreateStatements().mid(0, 1))
                QVERIFY(setup.exec(statement));
            QVERIFY(setup.exec(u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"結案\") VALUES "
                               u"('螢幕', 3, '修復'), ('螢幕', 4, '作廢')"_s));
        }
        const DatabaseCheck::Report report = DatabaseCheck::check(path);
        QVERIFY2(report.sound(), qPrintable(report.text(path)));
        const QString warnings = report.warnings.join(u'\n');
        QVERIFY2(warnings.contains(u"「電腦主機維修」的「組別編號」不是 1 到 51 的整數：4 筆"_s),
                 qPrintable(warnings));
        QVERIFY2(warnings.contains(u"「印表機維修」的「組別編號」不是 1 到 5 的整數：1 筆"_s),
                 qPrintable(warnings));
        QVERIFY2(warnings.contains(u"2024/3/1"_s), qPrintable(warnings));
        QVERIFY2(warnings.contains(u"空字串"_s), qPrintable(warnings));
        QVERIFY2(warnings.contains(u"備註"_s), qPrintable(warnings));
        QVERIFY2(warnings.contains(u"沒有索引「維修歷史_索引」"_s), qPrintable(warnings));
        QVERIFY2(warnings.contains(u"有 1 筆的「結案」不是本程式寫的值"_s), qPrintable(warnings));
        // The exact count rules out extra warnings: two for group numbers, one each for the date,
        // the empty string, the additional column, the missing index and the unknown ending. The
        // dates left NULL in the host rows add none.
        QCOMPARE(report.warnings.size(), 7);
        QCOMPARE(runTool({u"check"_s}).status, 0);
    }

    // History rows another tool wrote with a kind or an ending the program never writes, counted
    // by what becomes of them: a row of an unknown kind is on no card (whatever its ending); one of
    // a known kind and an unknown ending is on its device's card as stored. Neither is restored.
    void historyRowsTheProgramNeverWrites_data()
    {
        QTest::addColumn<QVariantList>("rows"); // kind, ending; a null QVariant is Null
        QTest::addColumn<int>("unknownKinds");
        QTest::addColumn<int>("unknownEndings");
        const QVariant none;
        QTest::newRow("the program's own")
            << QVariantList{u"印表機"_s, u"刪除"_s, u"螢幕"_s, u"修復"_s} << 0 << 0;
        QTest::newRow("an ending of another tool's") << QVariantList{u"螢幕"_s, u"作廢"_s} << 0 << 1;
        QTest::newRow("no ending") << QVariantList{u"電腦主機"_s, none} << 0 << 1;
        QTest::newRow("a kind of another tool's") << QVariantList{u"投影機"_s, u"刪除"_s} << 1 << 0;
        QTest::newRow("no kind") << QVariantList{none, u"修復"_s} << 1 << 0;
        QTest::newRow("neither the program's") << QVariantList{u"投影機"_s, u"作廢"_s} << 1 << 0;
        // Read in pairs, this is five rows: an unknown kind with an unknown ending, a host without
        // an ending, a valid monitor, a row without a kind, and a printer with an unknown ending.
        // The first counts under its kind alone, which gives 2 and 2.
        QTest::newRow("some of each")
            << QVariantList{u"投影機"_s, u"作廢"_s, u"電腦主機"_s, none,        u"螢幕"_s,
                            u"修復"_s,   none,      u"刪除"_s,     u"印表機"_s, u"報廢"_s}
            << 2 << 2;
    }

    void historyRowsTheProgramNeverWrites()
    {
        QFETCH(QVariantList, rows);
        QFETCH(int, unknownKinds);
        QFETCH(int, unknownEndings);
        const QString path = DataFolder::databasePath();
        Database::create(path);
        {
            SecondConnection setup(path);
            // Both statements are run, the table's and the index's. A missing index would add a
            // warning of its own and break the exact comparison below.
            for (const QString& statement : Schema::historyCreateStatements())
                QVERIFY(setup.exec(statement));
            // The flat list is taken two values at a time. Group 3 is valid for every kind,
            // printers included, so no warning about group numbers can mix with the ones under
            // test.
            for (qsizetype i = 0; i + 1 < rows.size(); i += 2)
                QVERIFY(setup.exec(
                    u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"結案\", \"結案時間\") VALUES (?, 3, ?, '2026-12-18 10:00:00')"_s,
                    {rows.at(i), rows.at(i + 1)}));
        }
        const DatabaseCheck::Report report = DatabaseCheck::check(path);
        QVERIFY2(report.sound(), qPrintable(report.text(path)));
        QStringList expected;
        if (unknownKinds > 0)
            expected.append(
                u"資料表「維修歷史」有 %1 筆的「種類」不是本程式寫的值；卡片不會顯示它們，也無法復原；報告把它們算在「其他」。"_s
                    .arg(unknownKinds));
        if (unknownEndings > 0)
            expected.append(
                u"資料表「維修歷史」有 %1 筆的「結案」不是本程式寫的值；卡片會照原樣顯示它們，但無法復原；報告把它們算在「其他」。"_s
                    .arg(unknownEndings));
        // Comparing whole lists fixes the order too, kinds before endings, and for the program's
        // own rows it demands no warning at all.
        QCOMPARE(report.warnings, expected);
        // Rows of unknown kind or ending still count as closed cases: ten values in the list make
        // five.
        QVERIFY2(report.passed.join(u' ').contains(u"有 %1 筆已結案件"_s.arg(rows.size() / 2)),
                 qPrintable(report.passed.join(u'\n')));
    }

    // Values and names another tool stored, quoted in the report: shown, never obeyed by the
    // terminal, and never a line of the report's own.
    void storedTextInTheReportIsShownNotObeyed_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<QString>("shown");
        // Shown raw, the line feed would start a new line reading like one of the report's own
        // problems. It must appear as the symbol ␊, and the escape character as ␛.
        QTest::newRow("a date text")
            << u"INSERT INTO \"電腦主機維修\" (\"組別編號\", \"故障日期\") VALUES (1, ?)"_s
            << QVariantList{u"2024\n問題：假的\x1b[2J"_s} << u"2024␊問題：假的␛[2J"_s;
        // The last two bytes are the UTF-8 form of U+009B, a C1 control. It has no visible symbol
        // like ␛ or ␇, so U+FFFD is expected in its place.
        QTest::newRow("a group number in a BLOB")
            << u"INSERT INTO \"電腦主機維修\" (\"組別編號\") VALUES (?)"_s
            << QVariantList{QByteArray("\x1b]0;owned\x07\xc2\x9b")} << u"␛]0;owned␇\uFFFD"_s;
        // A column name cannot be bound as a value, so the control characters are part of the
        // statement itself and the value list is empty.
        QTest::newRow("a column's name")
            << u"ALTER TABLE \"螢幕維護\" ADD COLUMN \"備註\r\n結果：沒有問題。\u202E\" TEXT"_s
            << QVariantList() << u"備註␍␊結果：沒有問題。\uFFFD"_s;
    }

    void storedTextInTheReportIsShownNotObeyed()
    {
        QFETCH(QString, statement);
        QFETCH(QVariantList, values);
        QFETCH(QString, shown);
        Database::create(DataFolder::databasePath());
        {
            SecondConnection setup(DataFolder::databasePath());
            QVERIFY(setup.exec(statement, values));
        }
        const ToolRun run = runTool({u"check"_s});
        QCOMPARE(run.status, 0);
        QVERIFY2(terminalControlsIn(run.out).isEmpty(), qPrintable(terminalControlsIn(run.out)));
        QVERIFY2(run.out.contains(shown), qPrintable(run.out));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.first().startsWith(u"檢查資料庫"_s), qPrintable(run.out));
        QVERIFY2(lines.last().startsWith(u"結果："_s), qPrintable(run.out));
        // Between the heading and the result, each line must begin with one of the report's two
        // prefixes. A line break let through from the date text would leave a line starting with
        // 問題：, and one from the column name a line starting with 結果：, so both would fail here.
        for (const QString& line : lines.mid(1, lines.size() - 2))
            QVERIFY2(line.startsWith(u"正常："_s) || line.startsWith(u"注意："_s), qPrintable(line));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

// The guiless main makes a QCoreApplication, so the tests run without a display. The .moc file is
// included below because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestDatabaseCheck)
#include "test_database_check.moc"
