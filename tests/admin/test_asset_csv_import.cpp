// Appending assets from a CSV file: the whole file checked first, wrong rows reported by line,
// spreadsheet encodings, separators and line ends.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "admin/AssetCsvImport.h"
#include "admin/TextDecoding.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// 組別,資產名稱,資產編號 / 1,個人電腦,PC-001 / 2,碁盤,€-2 in Big5 (code page 950, which has 碁 and €).
const QByteArray big5Assets("\xb2\xd5\xa7O,\xb8\xea\xb2\xa3\xa6W\xba\xd9,\xb8\xea\xb2\xa3\xbds\xb8\xb9\n"
                            "1,\xad\xd3\xa4H\xb9q\xb8\xa3,PC-001\n"
                            "2,\xf9\xd6\xbdL,\xa3\xe1-2\n");
// The Unicode text that big5Assets must decode to, down to the last line feed. It has no commas
// but the separators, so swapping them for semicolons changes nothing else.
const QString assetsText = u"組別,資產名稱,資產編號\n1,個人電腦,PC-001\n2,碁盤,€-2\n"_s;

// Collects the line numbers the messages name, in the order printed and with repeats kept.
// Comparing the whole list therefore also catches a line reported twice or one that should not be
// there.
QList<int> reportedLines(const QString& err)
{
    static const QRegularExpression line(u"第 ([0-9]+) 行"_s);
    QList<int> lines;
    // The pattern captures digits only, so toInt has no sign or blank to deal with.
    for (auto it = line.globalMatch(err); it.hasNext();)
        lines.append(it.next().captured(1).toInt());
    return lines;
}

} // namespace

// Checks how assets are read from a CSV file and appended to a table. The tests mostly write a
// file, run the import command and then look at the exit status, the lines named in the messages
// and the stored rows, while two go straight to AssetCsvImport::read and TextDecoding. Where
// nothing may be written, the bytes of the database file are compared from before and after the
// run. The _data functions feed the tests of the same name, and each row starts on a newly created
// database.
class TestAssetCsvImport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Assigning a new home also destroys one left in the pointer. The database file made here
        // is what the tests read as their state before the run.
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
    }
    void cleanup() { m_home.reset(); }

    void wrongRowsAreReportedByLineAndNothingIsWritten_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QList<int>>("lines");

        QTest::newRow("not a whole number") << QByteArray("組別,資產名稱\n1,A\nx,B\n3,C\n") << QList<int>{3};
        QTest::newRow("every wrong row, not just the first")
            << QByteArray(
                   "資產名稱,價格,購買日期\nA,25000,2024-03-01\nB,25 元,2024-03-01\nC,100,2024-02-30\n")
            << QList<int>{3, 4};
        QTest::newRow("an unknown heading") << QByteArray("組別,名字\n1,A\n") << QList<int>{1};
        QTest::newRow("a heading twice") << QByteArray("組別,組別\n1,2\n") << QList<int>{1};
        // The line named is that of the stray value, not that of the empty heading.
        QTest::newRow("a value under no heading") << QByteArray("組別,,資產名稱\n1,x,A\n") << QList<int>{2};
        QTest::newRow("more cells than headings")
            << QByteArray("組別,資產名稱\n1,A,extra\n") << QList<int>{2};
        QTest::newRow("lines counted across a cell of two lines")
            << QByteArray("組別,規格\r\n1,\"兩\r\n行\"\r\nx,C\r\n") << QList<int>{4};
        // Such a cell runs to the end of the file, yet the line named is the one where its quote
        // opened.
        QTest::newRow("a quote that never ends")
            << QByteArray("組別,規格\n1,\"沒有結束\n2,B\n") << QList<int>{2};
        QTest::newRow("text after a closing quote") << QByteArray("組別,規格\n1,\"A\"B\n") << QList<int>{2};
        QTest::newRow("an empty file") << QByteArray() << QList<int>{1};
        QTest::newRow("lines counted by CR alone")
            << QByteArray("組別,資產名稱\r1,A\rx,B\r") << QList<int>{3};
    }

    // Runs the real command on the file and expects exactly the listed lines. A single wrong row
    // has to stop the right ones as well.
    void wrongRowsAreReportedByLineAndNothingIsWritten()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QList<int>, lines);
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, csv));
        // The whole file is compared, which also catches a write that adds no row, such as a
        // changed header.
        const QByteArray before = readFile(DataFolder::databasePath());

        const ToolRun run = runTool({u"import-assets"_s, u"host"_s, file});

        QCOMPARE(run.status, 1);
        QCOMPARE(reportedLines(run.err), lines);
        QCOMPARE(readFile(DataFolder::databasePath()), before);
    }

    // What the program could not show as it was written, or what no classroom has, is refused
    // with its line and heading rather than stored in silence.
    void valuesNoClassroomHoldsAreRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("csv");
        // A row with a heading is refused on account of that column. The limits come in pairs, the
        // last value taken and the first one refused.
        QTest::addColumn<QString>("heading"); // empty: taken
        QTest::newRow("host group 0") << u"host"_s << QByteArray("組別\n0\n") << u"組別"_s;
        QTest::newRow("host group 52") << u"host"_s << QByteArray("組別\n52\n") << u"組別"_s;
        QTest::newRow("host group 51") << u"host"_s << QByteArray("組別\n51\n") << QString();
        // The upper limit for groups depends on the kind: 5 for printers, 51 for hosts.
        QTest::newRow("printer group 6") << u"printer"_s << QByteArray("組別\n6\n") << u"組別"_s;
        QTest::newRow("printer group 5") << u"printer"_s << QByteArray("組別\n5\n") << QString();
        QTest::newRow("a negative quantity") << u"host"_s << QByteArray("數量\n-1\n") << u"數量"_s;
        QTest::newRow("a negative service life")
            << u"host"_s << QByteArray("使用年限\n-5\n") << u"使用年限"_s;
        QTest::newRow("a negative price") << u"host"_s << QByteArray("價格\n-100\n") << u"價格"_s;
        // 2^53 is 9007199254740992. One more has no exact double and would come back as 2^53, a
        // different price from the one in the file.
        QTest::newRow("a price above 2^53")
            << u"host"_s << QByteArray("價格\n9007199254740993\n") << u"價格"_s;
        QTest::newRow("a price of 2^53") << u"host"_s << QByteArray("價格\n9007199254740992\n") << QString();
        QTest::newRow("a price of five decimals") << u"host"_s << QByteArray("價格\n1.23456\n") << u"價格"_s;
        // Four decimals are the most that is taken. The comma that groups the thousands needs the
        // quotes here, or it would separate cells.
        QTest::newRow("a price of four decimals")
            << u"host"_s << QByteArray("價格\n\"1,250.1234\"\n") << QString();
        // The length is given because a plain literal would end at the NUL: 12 bytes for the
        // heading, a line feed, A, the NUL, B and a line feed make 17.
        QTest::newRow("a NUL in a name") << u"host"_s << QByteArray("資產名稱\nA\0B\n", 17) << u"資產名稱"_s;
        QTest::newRow("a control character") << u"monitor"_s << QByteArray("規格\nA\x01B\n") << u"規格"_s;
        // These two control characters are taken in a text, the line break inside quotes.
        QTest::newRow("a tab and a line break")
            << u"monitor"_s << QByteArray("規格\n\"A\tB\nC\"\n") << QString();
    }

    void valuesNoClassroomHoldsAreRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, csv);
        QFETCH(QString, heading);
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, csv));
        const QByteArray before = readFile(DataFolder::databasePath());

        const ToolRun run = runTool({u"import-assets"_s, kind, file});

        // For a value that is taken, exit status 0 is all this test asks. What gets stored is
        // checked in other tests.
        if (heading.isEmpty()) {
            QVERIFY2(run.status == 0, qPrintable(run.err));
            return;
        }
        QCOMPARE(run.status, 1);
        // One fault gives one message, naming the row under the heading.
        QCOMPARE(reportedLines(run.err), QList<int>{2});
        QVERIFY2(run.err.contains(u"「%1」"_s.arg(heading)), qPrintable(run.err));
        QCOMPARE(readFile(DataFolder::databasePath()), before);
    }

    // A number too large (or too small) to be stored is said to be out of range, with the range,
    // and never called "not a number".
    void aNumberOutOfRangeSaysSo_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("said");
        // 2147483648 is one more than the largest 32-bit signed integer, 2147483647.
        QTest::newRow("a quantity of 2^31")
            << QByteArray("數量\n2147483648\n") << u"「數量」超出範圍：要是 0 到 2147483647 的整數"_s;
        // Too long even for a 64-bit integer, so a conversion alone would fail just as it does for
        // letters. The message must still tell the two apart.
        QTest::newRow("a service life beyond 64 bits")
            << QByteArray("使用年限\n99999999999999999999\n")
            << u"「使用年限」超出範圍：要是 0 到 2147483647 的整數"_s;
        // Being negative is reported ahead of being out of range.
        QTest::newRow("a quantity below -2^31")
            << QByteArray("數量\n-2147483649\n") << u"「數量」不能是負數"_s;
        // A group has a narrower range of its own, and the message gives that one and not the
        // 32-bit limit.
        QTest::newRow("a group of 2^31") << QByteArray("組別\n2147483648\n") << u"「組別」要是 1 到 51"_s;
        QTest::newRow("a price above 2^53")
            << QByteArray("價格\n9007199254740993\n") << u"「價格」超出範圍：最大是 9,007,199,254,740,992"_s;
        QTest::newRow("a price beyond 64 bits")
            << QByteArray("價格\n123456789012345678901234\n") << u"「價格」超出範圍"_s;
        // The digits alone would be out of range, but the trailing x makes it no number at all,
        // and that is what has to be said.
        QTest::newRow("not a number") << QByteArray("數量\n2147483648x\n") << u"「數量」要填整數"_s;
    }

    // Calls the reader directly, with no tool run and no database, so the problem's line and
    // message can be checked as values.
    void aNumberOutOfRangeSaysSo()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, said);
        AssetCsvImport::Options options;
        options.kind = DeviceKind::Host;
        const AssetCsvImport::Plan plan = AssetCsvImport::read(csv, options);
        // Exactly one, so a value out of range is not also reported as something else.
        QCOMPARE(plan.problems.size(), std::size_t(1));
        QCOMPARE(plan.problems.front().line, 2);
        // Only the start is fixed, which lets some rows give just the opening words.
        QVERIFY2(plan.problems.front().message.startsWith(said), qPrintable(plan.problems.front().message));
        // A plan with a problem carries no assets that a caller could store by mistake.
        QVERIFY(plan.assets.empty());
    }

    void spreadsheetEncodings_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("options");

        // The mark must be dropped before the headings are read, or the first one would not match
        // 組別.
        QTest::newRow("UTF-8 with a byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + assetsText.toUtf8() << QStringList();
        QTest::newRow("UTF-8 without one") << assetsText.toUtf8() << QStringList();
        // No option is given, so the encoding has to be worked out from the bytes.
        QTest::newRow("Big5, found") << big5Assets << QStringList();
        QTest::newRow("Big5, asked for") << big5Assets << QStringList{u"--encoding"_s, u"big5"_s};
        // The separator is found from the file too, as no option names it.
        QTest::newRow("semicolons") << assetsText.toUtf8().replace(',', ';') << QStringList();
    }

    void spreadsheetEncodings()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, options);
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, csv));

        // The options go between the command and its kind and file arguments.
        const ToolRun run =
            runTool(QStringList{u"import-assets"_s} + options + QStringList{u"monitor"_s, file});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        SecondConnection check(DataFolder::databasePath());
        const auto rows =
            check.rows(u"SELECT \"組別\", \"資產名稱\", \"資產編號\" FROM \"螢幕資產\" ORDER BY rowid"_s);
        QCOMPARE(rows.size(), std::size_t(2));
        // All encodings and separators have to end in these same two rows, so the expected values
        // stand here once and not in the data table.
        QCOMPARE(rows[0], (std::vector<QVariant>{1LL, u"個人電腦"_s, u"PC-001"_s}));
        QCOMPARE(rows[1], (std::vector<QVariant>{2LL, u"碁盤"_s, u"€-2"_s}));
    }

    void lineEnds_data()
    {
        QTest::addColumn<QByteArray>("end");
        // When false, the file stops right after its last cell, and that row still has to be read.
        QTest::addColumn<bool>("lastLineEnded");
        QTest::newRow("CRLF, as Windows writes") << QByteArray("\r\n") << true;
        QTest::newRow("LF") << QByteArray("\n") << true;
        QTest::newRow("CR alone") << QByteArray("\r") << true;
        QTest::newRow("CRLF, the last line without one") << QByteArray("\r\n") << false;
        QTest::newRow("LF, the last line without one") << QByteArray("\n") << false;
    }

    void lineEnds()
    {
        QFETCH(QByteArray, end);
        QFETCH(bool, lastLineEnded);
        // The line end of the file ends the rows and is never part of a cell; a quoted cell keeps
        // its line break as it was written.
        const QByteArray csv = "組別,資產名稱,規格,資產編號" + end + "1,個人電腦,\"兩" + end + "行\",PC-001" +
                               end + "2,碁盤,,€-2" + (lastLineEnded ? end : QByteArray());
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, csv));

        const ToolRun run = runTool({u"import-assets"_s, u"host"_s, file});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        SecondConnection check(DataFolder::databasePath());
        const auto rows = check.rows(
            u"SELECT \"組別\", \"資產名稱\", \"規格\", \"資產編號\" FROM \"電腦主機資產\" ORDER BY rowid"_s);
        QCOMPARE(rows.size(), std::size_t(2));
        // The quoted cell keeps the kind of line break the file uses: with CRLF it is stored as 兩,
        // CR, LF, 行.
        QCOMPARE(rows[0], (std::vector<QVariant>{1LL, u"個人電腦"_s,
                                                 u"兩%1行"_s.arg(QString::fromLatin1(end)), u"PC-001"_s}));
        // This is the last cell of the file, where a line end left on by mistake would show.
        QCOMPARE(rows[1][3], QVariant(u"€-2"_s));
        // An empty cell is stored as NULL, not as an empty text.
        QVERIFY(rows[1][2].isNull());
    }

    void big5WithoutQtsConverter()
    {
        // The system's converter (iconv, or Windows' code page 950), for a Qt built without ICU,
        // reads the same text.
        QCOMPARE(TextDecoding::big5ThroughSystem(big5Assets), std::optional<QString>(assetsText));
        // Goes through the general entry point with no encoding named, so this covers the
        // detection as well as the conversion.
        QCOMPARE(TextDecoding::decode(big5Assets).text, assetsText);
    }

    void textThatIsNotTheEncodingIsReportedByLine()
    {
        const QString file = m_home->root() + u"/assets.csv"_s;
        // The bytes FF and FE never occur in UTF-8, so the third line cannot be decoded.
        QVERIFY(writeFile(file, "組別,資產名稱\n1,A\n2,\xff\xfe\n"));
        // Naming the encoding keeps the tool from trying another one. This is also the joined form
        // of the option, where the Big5 row passes its value as a separate argument.
        const ToolRun run = runTool({u"import-assets"_s, u"--encoding=utf-8"_s, u"host"_s, file});
        QCOMPARE(run.status, 1);
        QCOMPARE(reportedLines(run.err), QList<int>{3});
    }

    void appendsAfterWhatIsThereTypedAndInOrder()
    {
        // This connection stays open while the tool runs, so the import also has to work beside
        // another program's idle connection.
        SecondConnection setup(DataFolder::databasePath());
        QVERIFY(setup.exec(
            u"INSERT INTO \"印表機資產\" (\"組別\", \"資產名稱\") VALUES (1, '舊的'), (2, '舊的')"_s));
        const QString file = m_home->root() + u"/printers.csv"_s;
        // Headings in an order of their own; quoted cells with the separator, quotes and grouping.
        QVERIFY(writeFile(file, "資產名稱;組別;購買日期;價格;規格;數量\n"
                                "雷射;3;2024-03-01;\"1,250.5\";\"A4; 黑白\";1\n"
                                "噴墨;4;2024/1/5;8900;\"12\"\" 寬\";\n"
                                "彩色;5;;;;2\n"));

        const ToolRun run = runTool({u"import-assets"_s, u"printer"_s, file});

        QVERIFY2(run.status == 0, qPrintable(run.err));
        // Only the appended rows are counted, not the two already in the table.
        QVERIFY2(run.out.contains(u"3 筆"_s), qPrintable(run.out));
        SecondConnection check(DataFolder::databasePath());
        const auto rows =
            check.rows(u"SELECT rowid, \"組別\", \"資產名稱\", \"規格\", \"價格\", typeof(\"價格\"), "
                       u"\"購買日期\", \"數量\" FROM \"印表機資產\" ORDER BY rowid"_s);
        QCOMPARE(rows.size(), std::size_t(5));
        // The first appended row follows the two old ones as rowid 3. Its quoted semicolon stayed
        // in the cell, and "1,250.5" lost its grouping comma and became a real.
        QCOMPARE(rows[2], (std::vector<QVariant>{3LL, 3LL, u"雷射"_s, u"A4; 黑白"_s, 1250.5, u"real"_s,
                                                 u"2024-03-01"_s, 1LL}));
        QCOMPARE(rows[3][3], QVariant(u"12\" 寬"_s));
        // A whole price such as 8900 is stored as an integer, not as 8900.0.
        QCOMPARE(rows[3][5], QVariant(u"integer"_s));
        // 2024/1/5 is stored in the same padded form as a date written 2024-03-01.
        QCOMPARE(rows[3][6], QVariant(u"2024-01-05"_s));
        // The row ends in a separator, so its quantity is an empty cell.
        QVERIFY(rows[3][7].isNull());
        QCOMPARE(rows[4][0], QVariant(5LL));
        QVERIFY(rows[4][4].isNull() && rows[4][6].isNull());
    }

    // An asset table another tool made too narrow for the file's columns: refused once the
    // database is open, and the open itself wrote nothing either.
    void aTableTooNarrowIsRefusedWritingNothing()
    {
        const QString path = DataFolder::databasePath();
        {
            // The block closes this connection before the file's bytes are taken and the tool
            // runs.
            SecondConnection tool(path);
            QVERIFY(tool.exec(u"DROP TABLE \"電腦主機資產\""_s));
            QVERIFY(tool.exec(u"CREATE TABLE \"電腦主機資產\" (\"組別\" INTEGER, \"資產名稱\" TEXT)"_s));
        }
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, "組別,數量\n1,2\n"));
        // Read after the table was remade, so the comparison covers only what the tool does.
        const QByteArray before = readFile(path);

        const ToolRun run = runTool({u"import-assets"_s, u"host"_s, file});

        QCOMPARE(run.status, 1);
        // The message gives the table's width and the first value with no place in it. The CSV
        // itself is sound, so the fault only shows against the real table.
        QVERIFY2(run.err.contains(u"只有 2 欄，放不下第 2 行的「數量」"_s), qPrintable(run.err));
        QCOMPARE(readFile(path), before);
    }

    // A dry run reports the same count as an import would and leaves the database file byte for
    // byte as it was.
    void aDryRunOnlyChecks()
    {
        const QString file = m_home->root() + u"/assets.csv"_s;
        QVERIFY(writeFile(file, assetsText.toUtf8()));
        const QByteArray before = readFile(DataFolder::databasePath());
        const ToolRun run = runTool({u"import-assets"_s, u"--dry-run"_s, u"host"_s, file});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(u"2 筆"_s), qPrintable(run.out));
        QCOMPARE(readFile(DataFolder::databasePath()), before);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestAssetCsvImport)
#include "test_asset_csv_import.moc"
