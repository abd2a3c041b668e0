// classroom-assets-admin history and restore-case on real files: the closed cases listed and
// filtered, written as CSV, and a deleted case put back; every wrong command line and refusal
// with its message and status, writing nothing.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QDate>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

using Texts = MaintenanceCases::Texts;
using Edit = MaintenanceCases::Edit;

// This is initialised before main() makes the application object, so maintenanceTable() must not
// need one.
const QString hosts = Schema::maintenanceTable(DeviceKind::Host);

QStringList groupsIn(const QString& table)
{
    // The table is read through a connection of its own, so the result is what was really
    // committed to the file. Ordering by rowid puts an appended row last, which is how the tests
    // see where a restored case went. A NULL group becomes an empty string.
    SecondConnection second(DataFolder::databasePath());
    QStringList groups;
    for (const auto& row : second.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
             Schema::quotedName(Schema::GroupNumber), Schema::quotedName(table))))
        groups.append(row.at(0).toString());
    return groups;
}

} // namespace

// The tests rest on the state init() builds: history IDs 1 to 3, and open host cases for groups 7
// and 2 in that order. Changing a case there changes the IDs, line positions and counts expected
// further down.
class TestHistoryCommands : public QObject
{
    Q_OBJECT

private slots:
    // The history: 1 host 4 deleted (its cause looks like a formula), 2 monitor 9 repaired,
    // 3 host 7 deleted; host 7 has an open case again.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
        // The objects below are declared after `db` because they work on it: they are destroyed in
        // reverse order, the database last. All are gone when init() returns, so the tool finds no
        // connection still open.
        auto db = Database::open(DataFolder::databasePath());
        StatusRegistry registry;
        MaintenanceCases cases(*db, registry);
        auto host = db->OpenRecordset(hosts);
        auto monitor = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Monitor));
        const auto save = [&](Recordset& rs, DeviceKind kind, const QString& group, const QString& cause,
                              const QString& fixed = {}) {
            // The texts are positional: group, failure date, cause, two for the maintenance, then
            // the repair date and its description. Only the repair date varies in the later part,
            // and giving one is what closes a case as repaired.
            cases.save(Edit::Append, kind, &rs, Texts{group, u"2026-03-01"_s, cause, {}, {}, fixed, {}});
        };
        save(*host, DeviceKind::Host, u"4"_s, u"=1+1"_s);
        // remove() is told no group number and works on the recordset. Both times it is called,
        // the case just saved is the host table's only row.
        cases.remove(DeviceKind::Host, *host);
        // The repair date closes this case as it is saved, so no remove() follows. Its place
        // between the two deletions gives it ID 2.
        save(*monitor, DeviceKind::Monitor, u"9"_s, u"flicker"_s, u"2026-03-05"_s);
        // The line break in the cause is there for the listing, which must keep a case on one
        // line, and for the CSV, which must quote it.
        save(*host, DeviceKind::Host, u"7"_s, u"fan\nnoise"_s);
        cases.remove(DeviceKind::Host, *host);
        // This open case makes restoring ID 3 a conflict. It is saved before group 2, which is why
        // the host table reads 7, 2.
        save(*host, DeviceKind::Host, u"7"_s, u"again"_s);
        save(*host, DeviceKind::Host, u"2"_s, u"disk"_s);
    }

    void cleanup() { m_home.reset(); }

    void aWrongCommandLineShowsHowToWriteIt_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString h = u"history"_s, r = u"restore-case"_s;
        QTest::newRow("no such kind") << QStringList{h, u"--kind"_s, u"scanner"_s} << u"--kind"_s;
        QTest::newRow("group 0") << QStringList{h, u"--group=0"_s} << u"--group"_s;
        // 52 is one past the highest group. This row compares the whole message, while most others
        // look for the option's name.
        QTest::newRow("group 52") << QStringList{h, u"--group"_s, u"52"_s}
                                  << u"--group 要是 1 到 51 的整數（印表機是 1 到 5），這裡是「52」。"_s;
        // 6 would be valid for a host or a monitor. The limit has to follow the kind given on the
        // same command line.
        QTest::newRow("printer 6") << QStringList{h, u"--kind=printer"_s, u"--group=6"_s} << u"--group"_s;
        QTest::newRow("group in letters") << QStringList{h, u"--group=x"_s} << u"--group"_s;
        // The form is right but the day does not exist, so checking the pattern of digits would
        // not be enough.
        QTest::newRow("no such day") << QStringList{h, u"--since=2026-02-30"_s} << u"--since"_s;
        QTest::newRow("another date form") << QStringList{h, u"--until=2026/3/1"_s} << u"--until"_s;
        // The range is refused when it is reversed. The same day for both is allowed, as the
        // "today" row of the listing tests shows.
        QTest::newRow("since after until")
            << QStringList{h, u"--since=2026-03-02"_s, u"--until=2026-03-01"_s} << u"--since"_s;
        QTest::newRow("an argument") << QStringList{h, u"host"_s} << u"host"_s;
        QTest::newRow("force without csv") << QStringList{h, u"--force"_s} << u"--csv"_s;
        QTest::newRow("csv without a name") << QStringList{h, u"--csv="_s} << u"--csv"_s;
        QTest::newRow("no such option") << QStringList{h, u"--kinds=host"_s} << u"--kinds"_s;
        QTest::newRow("no id") << QStringList{r} << u"ID"_s;
        QTest::newRow("id in letters") << QStringList{r, u"abc"_s} << u"abc"_s;
        QTest::newRow("id 0") << QStringList{r, u"0"_s} << u"「0」"_s;
        // Both IDs exist in the history, so their number is the only thing wrong.
        QTest::newRow("two ids") << QStringList{r, u"1"_s, u"3"_s} << u"ID"_s;
    }

    void aWrongCommandLineShowsHowToWriteIt()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QByteArray before = readFile(DataFolder::databasePath());
        const ToolRun run = runTool(arguments);
        // Status 2 is for a command line that is written wrongly. A well-formed command that is
        // refused ends with 1, as in the restore tests.
        QCOMPARE(run.status, 2);
        // The search is limited to the first line of the errors. The usage text that follows could
        // mention the same option and satisfy the check by accident.
        QVERIFY2(run.err.startsWith(u"錯誤："_s) && run.err.section(u'\n', 0, 0).contains(message),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(u"用法：classroom-assets-admin "_s + arguments.first()),
                 qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        QCOMPARE(readFile(DataFolder::databasePath()), before);
    }

    // Each filter alone and together; the IDs are the ones restore-case takes.
    void historyListsWhatMatches_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("ids");
        // The date filters go by the day a case was closed, which is the day init() runs, and not
        // by the failure date 2026-03-01. The expected days are therefore taken from the clock.
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        const QString yesterday = QDate::currentDate().addDays(-1).toString(Qt::ISODate);
        QTest::newRow("all") << QStringList() << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("hosts") << QStringList{u"--kind=host"_s} << QStringList{u"1"_s, u"3"_s};
        QTest::newRow("monitors") << QStringList{u"--kind"_s, u"monitor"_s} << QStringList{u"2"_s};
        QTest::newRow("printers") << QStringList{u"--kind=printer"_s} << QStringList();
        // Group 7 also has an open host case, which must not be listed: the history holds closed
        // cases alone.
        QTest::newRow("group 7") << QStringList{u"--group=7"_s} << QStringList{u"3"_s};
        // Group 9 is in the history, but as a monitor. The filters must both match, so nothing is
        // left.
        QTest::newRow("host 9") << QStringList{u"--kind=host"_s, u"--group=9"_s} << QStringList();
        // Using one day for both ends shows that --since and --until each include the day they
        // name.
        QTest::newRow("today") << QStringList{u"--since"_s, today, u"--until"_s, today}
                               << QStringList{u"1"_s, u"2"_s, u"3"_s};
        QTest::newRow("from tomorrow") << QStringList{u"--since"_s, tomorrow} << QStringList();
        QTest::newRow("until yesterday") << QStringList{u"--until"_s, yesterday} << QStringList();
    }

    void historyListsWhatMatches()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, ids);
        const QByteArray before = readFile(DataFolder::databasePath());
        const ToolRun run = runTool(QStringList{u"history"_s} + options);
        QCOMPARE(run.status, 0);
        QCOMPARE(readFile(DataFolder::databasePath()), before);
        // Finding nothing is a normal result: one sentence and status 0, without heading or total.
        if (ids.isEmpty()) {
            QCOMPARE(run.out, u"沒有符合的維修歷史。\n"_s);
            return;
        }
        QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY2(lines.first().startsWith(u"ID  種類  "_s) && lines.first().endsWith(u"結案  結案時間"_s),
                 qPrintable(run.out));
        QCOMPARE(lines.last(), u"共 %1 筆。"_s.arg(ids.size()));
        // The heading and the total are cut off. With all three cases there are five lines, and
        // the middle three remain.
        lines = lines.mid(1, lines.size() - 2);
        QStringList found;
        // The ID is the first column and starts the line, so the text before the first space is
        // the ID alone.
        for (const QString& line : lines)
            found.append(line.section(u' ', 0, 0));
        QCOMPARE(found, ids);
        if (ids.contains(u"3"_s))
            QVERIFY2(run.out.contains(u"fan / noise"_s), qPrintable(run.out));
        // The position in `ids` can serve as the line's position because `found` has just been
        // compared equal to it, order included.
        if (ids.contains(u"2"_s))
            QVERIFY2(lines.at(ids.indexOf(u"2"_s)).contains(u"螢幕"_s) &&
                         lines.at(ids.indexOf(u"2"_s)).contains(u"修復"_s),
                     qPrintable(run.out));
    }

    // A kind or an ending another tool wrote is listed, and written to CSV, as it is stored.
    void rowsOfAnotherToolAreListedAsStored()
    {
        {
            SecondConnection tool(DataFolder::databasePath());
            QVERIFY(tool.exec(u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"結案\", \"結案時間\") "
                              u"VALUES ('投影機', 5, '作廢', '2026-03-02 10:00:00'), "
                              u"(NULL, 6, '刪除', '2026-03-02 11:00:00')"_s));
        }
        const ToolRun run = runTool({u"history"_s});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Seven lines are the heading, the three cases from init(), the two added here and the
        // total. With the heading at index 0, the row with ID n is at index n.
        QCOMPARE(lines.size(), 7);
        QVERIFY2(lines.at(4).startsWith(u"4   投影機"_s) && lines.at(4).contains(u"  作廢  "_s),
                 qPrintable(run.out));
        QVERIFY2(lines.at(5).contains(u"  刪除  "_s), qPrintable(run.out));

        const QString file = QDir(m_home->root()).filePath(u"history.csv"_s);
        QCOMPARE(runTool({u"history"_s, u"--csv"_s, file}).status, 0);
        // mid(3) drops the byte order mark. Splitting at CRLF keeps the case with a line break in
        // its cause in one piece, since that break is a bare line feed, so index and ID still
        // agree.
        const QStringList rows = QString::fromUtf8(readFile(file).mid(3)).split(u"\r\n"_s);
        QVERIFY2(rows.at(4).startsWith(u"4,投影機,5,"_s) && rows.at(4).contains(u",作廢,"_s),
                 qPrintable(rows.at(4)));
        // A NULL kind is written as an empty field, not as a word standing for it: ID 5, nothing,
        // group 6.
        QVERIFY2(rows.at(5).startsWith(u"5,,6,"_s) && rows.at(5).contains(u",刪除,"_s),
                 qPrintable(rows.at(5)));
    }

    // A note another tool stored with characters a terminal obeys (an escape sequence that clears
    // the screen or retitles the window, a bell, a carriage return that writes over the line, a C1
    // control, a bidirectional override) is shown in the listing, never obeyed.
    void storedControlsAreShownNotObeyed_data()
    {
        // The column is a QVariant so that a row can hold a QByteArray, which is stored as a BLOB,
        // as well as text.
        QTest::addColumn<QVariant>("note");
        QTest::addColumn<QString>("shown");
        QTest::newRow("escape sequences")
            << QVariant(u"\x1b[2J\x1b]0;owned\x07ok"_s) << u"␛[2J␛]0;owned␇ok"_s;
        QTest::newRow("an escape sequence in a BLOB") << QVariant(QByteArray("\x1b[31mred")) << u"␛[31mred"_s;
        // A line break, as CRLF and LF are.
        QTest::newRow("a carriage return") << QVariant(u"paid\runpaid"_s) << u"paid / unpaid"_s;
        QTest::newRow("a bell") << QVariant(u"\a\a"_s) << u"␇␇"_s;
        QTest::newRow("a tab") << QVariant(u"a\tb"_s) << u"a␉b"_s;
        QTest::newRow("DEL") << QVariant(u"x\x7f"_s) << u"x␡"_s;
        // A C1 control has no visible symbol of its own, so U+FFFD is shown. The `2J` after it is
        // then ordinary text.
        QTest::newRow("a C1 control sequence") << QVariant(u"\u009b2J"_s) << u"\uFFFD2J"_s;
        QTest::newRow("a bidirectional override") << QVariant(u"abc\u202Efed"_s) << u"abc\uFFFDfed"_s;
    }

    void storedControlsAreShownNotObeyed()
    {
        QFETCH(QVariant, note);
        QFETCH(QString, shown);
        {
            SecondConnection setup(DataFolder::databasePath());
            QVERIFY(setup.exec(
                u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"故障原因\", \"結案\", \"結案時間\") "
                u"VALUES ('電腦主機', 5, ?, '刪除', '2026-03-02 10:00:00')"_s,
                {note}));
        }
        // No case made by init() has group 5, so the filter leaves just the row added above.
        const ToolRun run = runTool({u"history"_s, u"--group=5"_s});
        QCOMPARE(run.status, 0);
        QVERIFY2(terminalControlsIn(run.out).isEmpty(), qPrintable(terminalControlsIn(run.out)));
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        // Heading, row and total. A line break passed through from the note would make a fourth
        // line.
        QCOMPARE(lines.size(), 3);
        // The two spaces on each side are the gaps between columns, so the cell must hold exactly
        // the expected text, with nothing before or after it.
        QVERIFY2(lines.at(1).contains(u"  "_s + shown + u"  "_s), qPrintable(lines.at(1)));
    }

    // Excel-safe, as export-assets writes; never over an existing file without --force, never
    // over the database even with it.
    void historyAsCsv()
    {
        const QString file = QDir(m_home->root()).filePath(u"history.csv"_s);
        ToolRun run = runTool({u"history"_s, u"--kind=host"_s, u"--csv"_s, file});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"已把 2 筆維修歷史寫到「%1」。\n"_s.arg(QDir::toNativeSeparators(file)));
        const QByteArray bytes = readFile(file);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        const QStringList lines = QString::fromUtf8(bytes.mid(3)).split(u"\r\n"_s);
        QCOMPARE(lines.size(), 4); // the heading, two rows, and the end of the last
        QCOMPARE(lines.at(0),
                 u"ID,種類,組別編號,故障日期,故障原因,維修日期,維修說明,修復日期,修復說明,結案,結案時間"_s);
        // The apostrophe keeps a spreadsheet from evaluating the cause as a formula. The five
        // commas after it enclose four empty fields: the maintenance date and note, and the repair
        // date and note.
        QVERIFY2(lines.at(1).startsWith(u"1,電腦主機,4,2026-03-01,'=1+1,,,,,刪除,"_s),
                 qPrintable(lines.at(1)));
        // Inside the quotes the cause keeps its bare line feed. Records end with CRLF, so the
        // split above does not cut this one in two.
        QVERIFY2(lines.at(2).startsWith(u"3,電腦主機,7,2026-03-01,\"fan\nnoise\",,,,,刪除,"_s),
                 qPrintable(lines.at(2)));
        QCOMPARE(lines.at(3), QString());

        // The known content shows that the refused run leaves the file as it was, not emptied or
        // half replaced.
        QVERIFY(writeFile(file, "keep"));
        run = runTool({u"history"_s, u"--csv"_s, file});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"--force"_s), qPrintable(run.err));
        QCOMPARE(readFile(file), QByteArray("keep"));
        run = runTool({u"history"_s, u"--force"_s, u"--csv"_s, file});
        QCOMPARE(run.status, 0);
        // Without --kind all three cases are written, so the heading and three rows make four line
        // ends.
        QCOMPARE(QString::fromUtf8(readFile(file)).count(u"\r\n"_s), 4);

        const QByteArray database = readFile(DataFolder::databasePath());
        // The journal's name is refused as well, although no such file exists: SQLite would take a
        // file of that name beside the database for its rollback journal.
        for (const QString& target :
             {DataFolder::databasePath(), DataFolder::databasePath() + u"-journal"_s}) {
            run = runTool({u"history"_s, u"--force"_s, u"--csv"_s, target});
            QCOMPARE(run.status, 1);
            QVERIFY2(run.err.contains(u"換一個檔名"_s), qPrintable(run.err));
        }
        QCOMPARE(readFile(DataFolder::databasePath()), database);
        QVERIFY(!QFileInfo::exists(DataFolder::databasePath() + u"-journal"_s));
    }

    // Put back at the end of its table, gone from the history; the refusals write nothing.
    void restoreCase_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("groups"); // the host table's after
        const QStringList open{u"7"_s, u"2"_s};
        // ID 1 is host 4, which has no open case, so it needs no --force and lands behind 7 and 2.
        QTest::newRow("deleted") << QStringList{u"1"_s} << 0 << u"放回「電腦主機維修」"_s
                                 << QStringList{u"7"_s, u"2"_s, u"4"_s};
        QTest::newRow("group open") << QStringList{u"3"_s} << 1 << u"--force"_s << open;
        // --force allows a second open case for the same group. The first stays where it was, so 7
        // appears twice.
        QTest::newRow("group open, forced")
            << QStringList{u"--force"_s, u"3"_s} << 0 << u"第 7 組"_s << QStringList{u"7"_s, u"2"_s, u"7"_s};
        // --force overrides an open case of the same group, but not the rule that a repaired case
        // stays closed.
        QTest::newRow("repaired") << QStringList{u"--force"_s, u"2"_s} << 1 << u"修復後結案"_s << open;
        QTest::newRow("unknown id") << QStringList{u"9"_s} << 1 << u"沒有 ID 為 9"_s << open;
    }

    void restoreCase()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(QStringList, groups);
        const QByteArray before = readFile(DataFolder::databasePath());
        const ToolRun run = runTool(QStringList{u"restore-case"_s} + arguments);
        QCOMPARE(run.status, status);
        QVERIFY2((status == 0 ? run.out : run.err).contains(message), qPrintable(run.out + run.err));
        QCOMPARE(groupsIn(hosts), groups);
        if (status != 0) {
            QCOMPARE(readFile(DataFolder::databasePath()), before);
            return;
        }
        // One of the three closed cases has left the history. Together with the group list above,
        // this shows that the case was moved and not copied.
        QCOMPARE(groupsIn(u"維修歷史"_s).size(), 2);
        // Once back, it is no longer in the history to restore again.
        const ToolRun again = runTool(QStringList{u"restore-case"_s} + arguments);
        // The same arguments are used again, so the forced row repeats --force. An open case for
        // the group then cannot explain the refusal, and the missing ID must.
        QCOMPARE(again.status, 1);
    }

    // A row another tool wrote that no window could show once back (a kind or an ending the
    // program never writes, no group number or one that names no device), and every other
    // refusal, on a file without the indexes a writable open would add: refused, saying why, and
    // not a byte of the file written.
    void restoreCaseRefusesWritingNothing_data()
    {
        QTest::addColumn<QVariantList>("row"); // kind, group, ending of a row another tool adds (id 4)
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString host = u"電腦主機"_s, deleted = u"刪除"_s;
        const QStringList four{u"4"_s};
        // Group 3 is valid for every kind and the ending is the program's own, so the kind is the
        // one wrong value. The rows below likewise spoil one value at a time, so each message has
        // a single cause.
        QTest::newRow("unknown kind") << QVariantList{u"投影機"_s, 3LL, deleted} << four
                                      << u"維修歷史 4 的種類是「投影機」，不是電腦主機、螢幕或印表機"_s;
        QTest::newRow("no kind") << QVariantList{QVariant(), 3LL, deleted} << four << u"種類是空的"_s;
        QTest::newRow("unknown ending")
            << QVariantList{host, 3LL, u"作廢"_s} << four << u"維修歷史 4 的結案是「作廢」，不是修復或刪除"_s;
        QTest::newRow("no ending") << QVariantList{host, 3LL, QVariant()} << four << u"結案是空的"_s;
        QTest::newRow("group NULL") << QVariantList{host, QVariant(), deleted} << four
                                    << u"維修歷史 4 的組別編號是空的，不是電腦主機的 1 到 51 組之一"_s;
        QTest::newRow("group 0") << QVariantList{host, 0LL, deleted} << four << u"組別編號是「0」"_s;
        QTest::newRow("seat 52") << QVariantList{u"螢幕"_s, 52LL, deleted} << four
                                 << u"組別編號是「52」，不是螢幕的 1 到 51 組之一"_s;
        QTest::newRow("printer 6") << QVariantList{u"印表機"_s, 6LL, deleted} << four
                                   << u"組別編號是「6」，不是印表機的 1 到 5 組之一"_s;
        QTest::newRow("group text") << QVariantList{host, u"x"_s, deleted} << four << u"組別編號是「x」"_s;
        // 65537 is 65536 + 1. Cut to 16 bits it would become group 1 and pass as valid, so the
        // range must be checked on the full number.
        QTest::newRow("group beyond 16 bits")
            << QVariantList{host, 65537LL, deleted} << four << u"組別編號是「65537」"_s;
        // An empty row adds nothing to the history. The last three cases use what init() made.
        QTest::newRow("repaired") << QVariantList() << QStringList{u"--force"_s, u"2"_s} << u"修復後結案"_s;
        QTest::newRow("unknown id") << QVariantList() << QStringList{u"9"_s} << u"沒有 ID 為 9"_s;
        QTest::newRow("group open") << QVariantList() << QStringList{u"3"_s} << u"--force"_s;
    }

    void restoreCaseRefusesWritingNothing()
    {
        QFETCH(QVariantList, row);
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const QString path = DataFolder::databasePath();
        {
            SecondConnection tool(path);
            if (!row.isEmpty())
                QVERIFY(
                    tool.exec(u"INSERT INTO \"維修歷史\" (\"種類\", \"組別編號\", \"結案\", \"結案時間\") "
                              u"VALUES (?, ?, ?, '2026-03-02 10:00:00')"_s,
                              row));
            const auto indexes = tool.rows(u"SELECT name FROM sqlite_master WHERE type = 'index'"_s);
            // This makes sure the query really found indexes. With an empty list the loop would
            // drop nothing, and the comparison at the end would prove less than it seems to.
            QVERIFY(indexes.size() >= 4);
            for (const auto& index : indexes)
                QVERIFY(tool.exec(u"DROP INDEX %1"_s.arg(Schema::quotedName(index.at(0).toString()))));
        }
        const QByteArray before = readFile(path);

        const ToolRun run = runTool(QStringList{u"restore-case"_s} + arguments);

        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.startsWith(u"錯誤："_s) && run.err.contains(message), qPrintable(run.err));
        QVERIFY(run.out.isEmpty());
        // Adding the indexes back would change these bytes, so equality shows that the refusal
        // came before any open that completes the schema.
        QCOMPARE(readFile(path), before);
        QVERIFY(!QFileInfo::exists(path + u"-journal"_s));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestHistoryCommands)
#include "test_history_commands.moc"
