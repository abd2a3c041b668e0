// Exporting the asset list as the grid shows it, bringing an export back in unchanged, a target
// that cannot be replaced, and the stored values a spreadsheet must never run (in the history's
// file too).
#include "AdminTestSupport.h"
#include "HeldFile.h"
#include "TestSupport.h"
#include "admin/CaseHistoryReport.h"
#include "admin/Csv.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QDir>
#include <QtTest>
#include <filesystem>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

// Checks the CSV files the tool writes when its commands are run with real arguments. A test fills
// the tables through a second SQLite connection or an import, calls runTool, and then compares the
// exit status, the messages and the bytes or parsed cells of the file. Refused runs are also held
// to leaving the target as it was. A function ending in _data supplies rows to the test of the
// same name, and init and cleanup run around each such row, so rows do not share a database.
class TestAssetCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The temporary home has to be in place before DataFolder is asked for a path, and the
        // folder has to exist before SQLite can create a file in it.
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
    }
    // QtTest calls this after a failed or skipped test too, so the home object is destroyed
    // whichever way a test ends.
    void cleanup() { m_home.reset(); }

    // Rows are expected group by group, and within a group in the order host, monitor, printer.
    // Group 2 has no monitor and group 3 only a host, which shows that a kind with no row in a
    // group is passed over and leaves no blank line.
    void theGridsRotationInASpreadsheetsForm()
    {
        {
            SecondConnection setup(DataFolder::databasePath());
            // H-1 has a comma in its specification, H-2 has quotes, a fractional price and a NULL
            // date, and H-3 is NULL from the specification on.
            QVERIFY(setup.exec(
                u"INSERT INTO \"電腦主機資產\" VALUES (1, '主機', 'H-1', 'i5, 8GB', 21800, '2021-08-16', 1, "
                u"5), "
                u"(2, '主機', 'H-2', '說 \"快\"', 21800.5, NULL, 1, 5), (3, '主機', 'H-3', NULL, NULL, NULL, NULL, NULL)"_s));
            // The specification holds a bare line feed, which has to stay as it is inside the cell
            // although the rows of the file end in CRLF.
            QVERIFY(setup.exec(
                u"INSERT INTO \"螢幕資產\" VALUES (1, '螢幕', 'M-1', '兩\n行', 3600, '1899-12-30', 1, 5)"_s));
            // Only two of the eight columns are given, so the other six are NULL and come out as a
            // run of empty cells.
            QVERIFY(setup.exec(
                u"INSERT INTO \"印表機資產\" (\"組別\", \"資產名稱\") VALUES (1, '印表機'), (2, '印表機')"_s));
        }
        const QString file = m_home->root() + u"/assets.csv"_s;

        const ToolRun run = runTool({u"export-assets"_s, file});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Three hosts, one monitor and two printers make 6.
        QVERIFY2(run.out.contains(u"6 筆"_s), qPrintable(run.out));
        // The expected dates come from displayText too, so the file is held to that function's
        // form and no date format is fixed here.
        const QString date = ValueConversion::displayText(QDate(2021, 8, 16));
        const QString zero = ValueConversion::displayText(QDate(1899, 12, 30));
        // The byte-order mark is joined on as raw bytes, outside the text that toUtf8 converts. A
        // cell is quoted when it holds a comma, a quote or a line break, and a quote inside it is
        // doubled. NULL leaves nothing between its commas.
        const QByteArray expected =
            "\xEF\xBB\xBF" + (u"組別,資產名稱,資產編號,規格,價格,購買日期,數量,使用年限\r\n"
                              u"1,主機,H-1,\"i5, 8GB\",21800,%1,1,5\r\n"
                              u"1,螢幕,M-1,\"兩\n行\",3600,%2,1,5\r\n"
                              u"1,印表機,,,,,,\r\n"
                              u"2,主機,H-2,\"說 \"\"快\"\"\",21800.5,,1,5\r\n"
                              u"2,印表機,,,,,,\r\n"
                              u"3,主機,H-3,,,,,\r\n"_s.arg(date, zero))
                                 .toUtf8();
        QCOMPARE(readFile(file), expected);
    }

    // Builds a file in the export's form by hand, imports it and exports again. With a single kind
    // and ascending groups the rotation keeps the rows in file order, so the two texts can be
    // compared whole.
    void anExportComesBackInUnchanged()
    {
        const QString date = ValueConversion::displayText(QDate(2024, 3, 1));
        // The rows hold what a round trip could lose: a comma, quotes and a CRLF in one cell,
        // spaces around a name, characters outside ASCII, a price of 0 as against an empty one,
        // and empty cells between filled ones.
        const QByteArray exported =
            "\xEF\xBB\xBF" + (u"組別,資產名稱,資產編號,規格,價格,購買日期,數量,使用年限\r\n"
                              u"1,個人電腦,PC-001,\"i5, \"\"8GB\"\"\r\n256GB\",1250.5,%1,1,5\r\n"
                              u"2, 前後有空白 ,PC-002,,,,,\r\n"
                              u"3,碁盤,€-3,,0,%1,,7\r\n"_s.arg(date))
                                 .toUtf8();
        const QString in = m_home->root() + u"/in.csv"_s;
        const QString out = m_home->root() + u"/out.csv"_s;
        QVERIFY(writeFile(in, exported));

        // The file has no column for the kind of device, so the argument decides which table the
        // rows go into.
        const ToolRun imported = runTool({u"import-assets"_s, u"host"_s, in});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        const ToolRun run = runTool({u"export-assets"_s, out});
        QVERIFY2(run.status == 0, qPrintable(run.err));

        QCOMPARE(QString::fromUtf8(readFile(out)), QString::fromUtf8(exported));
    }

    // What a spreadsheet would run as a formula is written as text, and comes back in as it was.
    void textsThatLookLikeFormulasStayTexts()
    {
        // The first six begin with a character that can start a formula. The next two already
        // begin with an apostrophe, so they must not be confused with texts the export quoted
        // itself. The last has its equals sign in the middle and needs nothing.
        const QStringList texts{u"=SUM(1,2)"_s,        u"+1"_s,     u"-2"_s,
                                u"@SUM(A1)"_s,         u"\tTAB"_s,  u"\rCR"_s,
                                u"'=already quoted"_s, u"''-two"_s, u"it's = fine"_s};
        {
            SecondConnection setup(DataFolder::databasePath());
            // The group is the index plus one, so texts.at(6) is found in the file behind "7,".
            for (int i = 0; i < texts.size(); ++i)
                QVERIFY(setup.exec(
                    u"INSERT INTO \"電腦主機資產\" (\"組別\", \"資產名稱\", \"價格\") VALUES (?, ?, ?)"_s,
                    {i + 1, texts.at(i), -5}));
        }
        const QString file = m_home->root() + u"/assets.csv"_s;
        QCOMPARE(runTool({u"export-assets"_s, file}).status, 0);
        const QString written = QString::fromUtf8(readFile(file));
        // This text also holds commas, so the apostrophe goes inside the CSV quotes. The next one
        // has none and is written bare.
        QVERIFY2(written.contains(u"\r\n1,\"'=SUM(1,2)\","_s), qPrintable(written));
        QVERIFY2(written.contains(u"\r\n2,'+1,"_s), qPrintable(written));
        // A second apostrophe is added to the one already there. Taking one away on import then
        // gives back the stored text and not a formula.
        QVERIFY2(written.contains(u"\r\n7,''=already quoted,"_s), qPrintable(written));
        QVERIFY2(written.contains(u"\r\n9,it's = fine,"_s), qPrintable(written));
        QVERIFY2(written.contains(u",-5,"_s), qPrintable(written)); // a number stays a number

        // Into an empty table, then out again: the same texts.
        {
            // Emptied first, so that the rows read at the end can only come from the import.
            SecondConnection setup(DataFolder::databasePath());
            QVERIFY(setup.exec(u"DELETE FROM \"電腦主機資產\""_s));
            QVERIFY(setup.exec(u"UPDATE \"電腦主機資產\" SET \"價格\" = NULL"_s));
        }
        // The import refuses a negative price, so the price cells are emptied before the file goes
        // back in. The name -2 is not touched, since it stands in the file behind an apostrophe.
        QVERIFY(writeFile(file, readFile(file).replace(",-5,", ",,")));
        const ToolRun imported = runTool({u"import-assets"_s, u"host"_s, file});
        QVERIFY2(imported.status == 0, qPrintable(imported.err));
        SecondConnection check(DataFolder::databasePath());
        // The groups ascend with the index, so the rows were exported and appended in the order of
        // texts, and rowid gives that order back.
        const auto rows = check.rows(u"SELECT \"資產名稱\" FROM \"電腦主機資產\" ORDER BY rowid"_s);
        QCOMPARE(int(rows.size()), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(rows[std::size_t(i)].at(0).toString(), texts.at(i));
    }

    // Whatever another tool stored it as (a text, a BLOB such as an Access import brings, either
    // in a column of numbers), a value a spreadsheet would run is written as text; a number is not.
    void aFormulaIsTextWhateverItsStorage_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("type"); // what SQLite keeps it as
        QTest::addColumn<QString>("cell");
        const QStringList formulas{u"=HYPERLINK(\"http://example.com/\",\"看這裡\")"_s,
                                   u"+1+cmd|' /C calc'!A0"_s,
                                   u"-2+3"_s,
                                   u"@SUM(A1:A9)"_s,
                                   u"\t=1"_s,
                                   u"\r=1"_s};
        // Each command gets four storage forms of six formulas and two plain numbers, 26 rows, so
        // 52 in all.
        for (const QString& command : {u"export-assets"_s, u"history"_s}) {
            const bool history = command == u"history"_s;
            const QString text = history ? Schema::FaultCause : u"資產名稱"_s;
            const QString number = history ? Schema::GroupNumber : u"價格"_s;
            for (const QString& formula : formulas) {
                // The tab and CR are spelled out in the row name to keep control characters out of
                // the test log. The copy is needed because replace changes the string it is called
                // on.
                const QString name = QString(formula).replace(u'\t', u"\\t"_s).replace(u'\r', u"\\r"_s);
                // This is the cell after CSV parsing, so it has the apostrophe but none of the
                // quotes the file may need around it.
                const QString cell = u'\'' + formula;
                QTest::addRow("%s, text %s", qPrintable(command), qPrintable(name))
                    << command << text << QVariant(formula) << u"text"_s << cell;
                // A QByteArray is bound as a BLOB, while the QString in the row above is bound as
                // text.
                QTest::addRow("%s, BLOB %s", qPrintable(command), qPrintable(name))
                    << command << text << QVariant(formula.toUtf8()) << u"blob"_s << cell;
                // SQLite's column types only convert text that reads as a number. Even -2+3 does
                // not, so it stays text in a number column.
                QTest::addRow("%s, text in a number column %s", qPrintable(command), qPrintable(name))
                    << command << number << QVariant(formula) << u"text"_s << cell;
                QTest::addRow("%s, BLOB in a number column %s", qPrintable(command), qPrintable(name))
                    << command << number << QVariant(formula.toUtf8()) << u"blob"_s << cell;
            }
            // The counterpart to the formulas: it begins with a minus sign too, but as a stored
            // number it must come out with no apostrophe.
            QTest::addRow("%s, a negative number", qPrintable(command))
                << command << number << QVariant(-5) << u"integer"_s << u"-5"_s;
            QTest::addRow("%s, a negative real", qPrintable(command))
                << command << number << QVariant(-2.5) << u"real"_s << u"-2.5"_s;
        }
    }

    // Stores one value, confirms how SQLite keeps it, exports it with the command under test and
    // looks up its cell by heading.
    void aFormulaIsTextWhateverItsStorage()
    {
        QFETCH(QString, command);
        QFETCH(QString, column);
        QFETCH(QVariant, stored);
        QFETCH(QString, type);
        QFETCH(QString, cell);
        const bool history = command == u"history"_s;
        const QString table = history ? u"維修歷史"_s : Schema::assetTable(DeviceKind::Host);
        const QStringList headings = history ? CaseHistoryReport::headings() : Schema::assetHeadings();
        if (history)
            Database::open(DataFolder::databasePath()).reset(); // which makes the history table
        {
            SecondConnection setup(DataFolder::databasePath());
            // Both pieces end in a comma so that the tested column and its placeholder can follow
            // them. A history row therefore gets four columns and an asset row just the one.
            const QString columns = history ? u"\"種類\", \"結案\", \"結案時間\", "_s : QString();
            const QString values = history ? u"'電腦主機', '刪除', '2026-03-01 10:00:00', "_s : QString();
            QVERIFY(setup.exec(u"INSERT INTO %1 (%2%3) VALUES (%4?)"_s.arg(
                                   Schema::quotedName(table), columns, Schema::quotedName(column), values),
                               {stored}));
            // Guards the row's premise: had SQLite converted the value on the way in, the export
            // would be tested on another storage class than the row names.
            QCOMPARE(setup
                         .rows(u"SELECT typeof(%1) FROM %2"_s.arg(Schema::quotedName(column),
                                                                  Schema::quotedName(table)))
                         .at(0)
                         .at(0)
                         .toString(),
                     type);
        }
        const QString file = m_home->root() + u"/out.csv"_s;

        // The history command takes its file after --csv, the asset export as a plain argument.
        const ToolRun run =
            runTool(history ? QStringList{command, u"--csv"_s, file} : QStringList{command, file});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        // The first three bytes are the byte-order mark, which would otherwise stick to the first
        // heading.
        const Csv::Parsed parsed = Csv::parse(QString::fromUtf8(readFile(file).mid(3)), u',');
        QCOMPARE(parsed.errorLine, 0);
        // The heading record and the one stored row.
        QCOMPARE(int(parsed.records.size()), 2);
        QCOMPARE(parsed.records.at(1).cells.value(headings.indexOf(column)), cell);
    }

    void anExistingFileIsOverwrittenOnlyWhenTold()
    {
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, "a spreadsheet of somebody's"));
        // Without --force an existing file is refused, and the next check shows that its bytes
        // were not touched before the refusal.
        QCOMPARE(runTool({u"export-assets"_s, file}).status, 1);
        QCOMPARE(readFile(file), QByteArray("a spreadsheet of somebody's"));
        QCOMPARE(runTool({u"export-assets"_s, u"--force"_s, file}).status, 0);
        QVERIFY(readFile(file).startsWith("\xEF\xBB\xBF"));
    }

    // Not even --force writes the list over the records, under any name that reaches them.
    void theDatabaseAndItsOwnFilesAreNeverTargets_data()
    {
        // A name inside the data folder, except for the two link rows, whose text only tells the
        // test which link to make.
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("kind"); // empty: the export is written
        QTest::newRow("the database") << u"lsm.mdb"_s << u"資料庫檔案"_s;
        QTest::newRow("the database by a roundabout path") << u"../kadu/./lsm.mdb"_s << u"資料庫檔案"_s;
        QTest::newRow("a hard link to it elsewhere") << u"hard link"_s << u"資料庫檔案"_s;
        QTest::newRow("a symbolic link to it elsewhere") << u"symbolic link"_s << u"資料庫檔案"_s;
        QTest::newRow("its rollback journal") << u"lsm.mdb-journal"_s << u"日誌檔"_s;
        QTest::newRow("its write-ahead log") << u"lsm.mdb-wal"_s << u"日誌檔"_s;
        QTest::newRow("the Access original kept") << u"lsm.mdb.access"_s << u"原始資料庫"_s;
        QTest::newRow("a replaced database kept") << u"lsm.mdb.backup-20261218-101500"_s << u"原始資料庫"_s;
        // Shows that the refusal goes by particular names: starting with the database's name is
        // not enough to be protected.
        QTest::newRow("another file beside it") << u"lsm.mdb.csv"_s << QString();
    }

    void theDatabaseAndItsOwnFilesAreNeverTargets()
    {
        QFETCH(QString, target);
        QFETCH(QString, kind);
        const QString database = DataFolder::databasePath();
        QString path = DataFolder::path() + u'/' + target;
        // The links are made outside the data folder, so neither their folder nor their file name
        // gives the database away. A hard link is a second name of the same file, which resolving
        // the path does not reveal.
        if (target == u"hard link"_s || target == u"symbolic link"_s) {
            path = m_home->root() + u"/assets.csv"_s;
            std::error_code error;
            const auto from = std::filesystem::path(database.toStdWString());
            const auto to = std::filesystem::path(path.toStdWString());
            if (target == u"hard link"_s)
                std::filesystem::create_hard_link(from, to, error);
            else
                std::filesystem::create_symlink(from, to, error);
            // The error_code overloads report failure without throwing, so a system or account
            // that may not make links skips the row and does not fail it.
            if (error)
                QSKIP(qPrintable(u"this system makes no such link here: "_s +
                                 QString::fromStdString(error.message())));
        } else if (target != u"lsm.mdb"_s && !target.contains(u"kadu"_s)) {
            // Gives the target some content whose survival can be checked. The two paths that lead
            // to the database itself are left out, since writing here would destroy it.
            QVERIFY(writeFile(path, "kept by the program"));
        }
        // Read after the setup and just before the run, so a later difference can only come from
        // the tool. For the links and the database paths both hold the same bytes.
        const QByteArray databaseBefore = readFile(database);
        const QByteArray targetBefore = readFile(path);

        // With --force, so a refusal cannot simply be the one for a file that already exists.
        const ToolRun run = runTool({u"export-assets"_s, u"--force"_s, path});

        if (kind.isEmpty()) {
            QCOMPARE(run.status, 0);
            QVERIFY(readFile(path).startsWith("\xEF\xBB\xBF"));
        } else {
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(kind) && run.err.contains(u"本程式的"_s), qPrintable(run.err));
            QCOMPARE(readFile(path), targetBefore);
        }
        // Checked for the permitted target too: an export only reads the database.
        QCOMPARE(readFile(database), databaseBefore);
    }

    void aTargetThatCannotBeReplacedIsLeftAsItWas_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<HeldFile::Sharing>("sharing");
        // The sharing mode is not used in this row and only fills the column.
        QTest::newRow("read-only") << true << HeldFile::Sharing::Nothing;
        QTest::newRow("held, sharing nothing") << false << HeldFile::Sharing::Nothing;
        QTest::newRow("held, sharing reading") << false << HeldFile::Sharing::Reading;
        // Windows treats sharing for deletion as a mode of its own, and replacing an open file
        // needs it, so sharing reading and writing is not enough.
        QTest::newRow("held, sharing reading and writing") << false << HeldFile::Sharing::ReadingAndWriting;
    }

    void aTargetThatCannotBeReplacedIsLeftAsItWas()
    {
        QFETCH(bool, readOnly);
        QFETCH(HeldFile::Sharing, sharing);
        if (readOnly && runningAsRoot())
            QSKIP("running as root, which writes any file whatever its mode");
#ifndef Q_OS_WIN
        if (!readOnly)
            QSKIP("share modes are Windows': elsewhere a file open in another program keeps nobody out");
#endif
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, "a spreadsheet of somebody's"));
        // Includes the target itself, so the comparison at the end shows both a lost target and a
        // leftover temporary file.
        const QStringList before = entriesOf(m_home->root());

        ToolRun run;
        if (readOnly) {
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            run = runTool({u"export-assets"_s, u"--force"_s, file});
            // Write permission is given back before the checks, because a failing check returns at
            // once and Windows does not delete a read-only file.
            QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
        } else {
            // The holder has to live through the run and be gone before the file is read below,
            // since a mode that shares nothing would keep readFile out as well.
            const HeldFile held(file, sharing);
            QVERIFY(held.isOpen());
            run = runTool({u"export-assets"_s, u"--force"_s, file});
        }

        QCOMPARE(run.status, 1);
        // The message shows the path with the platform's own separators, so the expected text is
        // converted in the same way.
        QVERIFY2(run.err.contains(u"無法寫入「%1」"_s.arg(QDir::toNativeSeparators(file))),
                 qPrintable(run.err));
        if (readOnly)
            QVERIFY2(run.err.contains(u"唯讀"_s), qPrintable(run.err));
        QCOMPARE(readFile(file), QByteArray("a spreadsheet of somebody's"));
        QCOMPARE(entriesOf(m_home->root()), before); // nothing half written left beside it
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestAssetCsvExport)
#include "test_asset_csv_export.moc"
