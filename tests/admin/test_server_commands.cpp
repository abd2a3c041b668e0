// classroom-assets-admin on a classroom kept on the tests' PostgreSQL server: server push of a real
// classroom file and server pull back into a new file, compared cell by cell and in order; what
// push and pull refuse, leaving nothing behind; server status; and every other command run once
// on the server.
#include "AdminTestSupport.h"
#include "ServerClassroom.h"
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "sample/SampleClassroom.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/SchemaCatalog.h"
#include "storage/ServerConnection.h"
#include "storage/ServerSchema.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <cstring>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// The history table comes last, after the program's asset and maintenance tables, so a listing
// made from this always has the tables in the same order and two listings can be compared line by
// line.
QStringList sevenTables()
{
    return Schema::allTables() + QStringList{Schema::historyTable()};
}

// A cell as an exact line: its kind and value, a real by its bits.
QString cellText(const QString& kind, const QVariant& value)
{
    // Printing a real as decimal digits could round two different values to the same text, so its
    // eight bytes are copied into an integer and written as 16 hex digits. 0.1 becomes
    // real:3fb999999999999a, and -0 differs from 0 by its top bit.
    if (kind == u"real"_s) {
        const double real = value.toDouble();
        quint64 bits = 0;
        std::memcpy(&bits, &real, sizeof bits);
        return u"real:%1"_s.arg(bits, 16, 16, QChar(u'0'));
    }
    // An empty blob gives "blob:" with nothing after it, which stays distinct from a null and from
    // an empty text.
    if (kind == u"blob"_s)
        return u"blob:"_s + QString::fromLatin1(value.toByteArray().toHex());
    if (kind == u"null"_s)
        return u"null"_s;
    // Integers and texts share this branch, and the kind in front keeps them apart: the integer 5
    // gives integer:5 and the text '5' gives text:5. A copy that changed only the kind of a cell
    // is therefore still noticed.
    return kind + u':' + value.toString();
}

// Everything of the seven tables of an SQLite file that a copy must keep: each table's columns with
// their affinity, then every row in stored order with its rowid and each cell's kind and value.
QStringList contentsOf(const QString& path)
{
    SecondConnection file(path);
    QStringList lines;
    for (const QString& table : sevenTables()) {
        QStringList columns;
        // Each column adds two expressions after the rowid, its typeof and its value. A table of
        // two columns is therefore read as five cells: rowid, kind, value, kind, value.
        QStringList selected{u"rowid"_s};
        for (const auto& column : file.rows(u"SELECT name, type FROM pragma_table_info(?)"_s, {table})) {
            const QString name = column.at(0).toString();
            // The declared type goes through the program's own mapping to a server type, so two
            // declarations that map to the same server type give the same line. The declared
            // wording itself is not compared.
            columns.append(name + u' ' + ServerSchema::typeForDeclared(column.at(1).toString()));
            selected.append(u"typeof(%1), %1"_s.arg(Schema::quotedName(name)));
        }
        lines.append(table + u": "_s + columns.join(u", "_s));
        // The explicit order makes the listing independent of how SQLite chooses to scan the
        // table. The rowid is also the first cell of each line, so a gap that closed up during a
        // copy shows as a difference even when the other cells agree.
        for (const auto& row : file.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
                 selected.join(u", "_s), Schema::quotedName(table)))) {
            QStringList cells{row.at(0).toString()};
            // Starts after the rowid and steps over one kind and value pair at a time. With two
            // columns, five cells, i takes the values 1 and 3.
            for (std::size_t i = 1; i + 1 < row.size(); i += 2)
                cells.append(cellText(row.at(i).toString(), row.at(i + 1)));
            lines.append(cells.join(u" | "_s));
        }
    }
    return lines;
}

// The first line where two listings differ, or nothing.
QString firstDifference(const QStringList& expected, const QStringList& actual)
{
    for (qsizetype i = 0; i < std::max(expected.size(), actual.size()); ++i) {
        if (expected.value(i) != actual.value(i))
            return u"line %1: expected「%2」, got「%3」"_s.arg(i).arg(expected.value(i), actual.value(i));
    }
    return {};
}

// The values a real file holds beyond what the program writes itself: another tool's columns
// after the program's, texts the server must keep byte for byte, the reals and integers at the
// edges of what each kind holds, a gap in the rowids and a rowid far beyond the rest.
const QStringList unusualValues{
    u"ALTER TABLE \"電腦主機資產\" ADD COLUMN \"備註\" TEXT"_s,
    u"ALTER TABLE \"電腦主機資產\" ADD COLUMN \"照片\""_s,
    u"ALTER TABLE \"電腦主機資產\" ADD COLUMN \"重量\" DOUBLE"_s,
    u"UPDATE \"電腦主機資產\" SET \"備註\" = '𥚃𧙗 😀' || char(9) || 'tab' || char(10) || 'line\\\\', "
    u"\"照片\" = X'00FF0A5C', \"重量\" = 0.1, \"價格\" = 0.1 WHERE rowid = 1"_s,
    u"UPDATE \"電腦主機資產\" SET \"備註\" = '', \"照片\" = X'', \"重量\" = 1e300, \"價格\" = 1e16 "
    u"WHERE rowid = 2"_s,
    u"UPDATE \"電腦主機資產\" SET \"重量\" = 5e-324, \"價格\" = 9223372036854775807, \"數量\" = "
    u"-9223372036854775808 WHERE rowid = 3"_s,
    u"UPDATE \"電腦主機資產\" SET \"重量\" = 9e999, \"價格\" = -2.5 WHERE rowid = 4"_s,
    u"DELETE FROM \"電腦主機資產\" WHERE rowid = 5"_s,
    u"INSERT INTO \"電腦主機資產\" (rowid, \"組別\", \"資產名稱\") VALUES (1000000, 52, '=1+1')"_s,
    u"UPDATE \"螢幕維護\" SET \"故障原因\" = 'a' || char(13) || char(10) || 'b' WHERE rowid = 1"_s,
};

// Stops at the first statement that fails. No transaction is opened here, so the statements before
// it are not taken back, and later statements may rely on earlier ones, as an UPDATE does on a
// column just added.
[[nodiscard]] bool runAll(const QString& path, const QStringList& statements)
{
    SecondConnection file(path);
    for (const QString& sql : statements) {
        if (!file.exec(sql))
            return false;
    }
    return true;
}

} // namespace

// Every test works on two sides: a sample classroom file in a temporary data folder, made anew by
// init, and one database on the test server, held by m_classroom for the life of the whole object.
// Since the server side outlives a test, each test begins it afresh with makeEmpty, or with make
// where the classroom's tables must already be there. The commands themselves run through runTool
// and are judged by exit status, output and what is left on both sides.
class TestServerCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every data row too, so a change that one row makes to the sample
    // file never reaches the next. Without a server the test is skipped before any sample is
    // written; the helpers below rely on that and use the server pointer unchecked.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QString why;
        if (!ServerClassroom::server(&why))
            QSKIP(qPrintable(u"no test server: "_s + why));
        QVERIFY(DataFolder::ensureExists());
        SampleClassroom::write(DataFolder::databasePath());
    }
    void cleanup() { m_home.reset(); }

    void pushThenPullGivesTheSameFile()
    {
        const QString original = DataFolder::databasePath();
        QVERIFY(runAll(original, unusualValues));
        // Taken after the unusual values are in and before the push, because the original is
        // deleted later and this listing is then the only record of what it held.
        const QStringList before = contentsOf(original);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));

        const ToolRun pushed = push();
        QVERIFY2(pushed.status == 0, qPrintable(pushed.err));
        // The sample has 51 host assets; the unusual values delete rowid 5 and insert rowid
        // 1000000, so the count is 51 again.
        QVERIFY2(pushed.out.contains(u"電腦主機資產：51 筆"_s), qPrintable(pushed.out));
        QVERIFY2(pushed.out.contains(u"逐格核對"_s), qPrintable(pushed.out));
        // The program's own reading of the server: the extra column, the rowids kept.
        {
            // The path of the opened database is the server's description, which proves that the
            // server was read and not the file still lying in the data folder. The enclosing block
            // closes this connection before the pull begins.
            std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
            QCOMPARE(db->path(), m_classroom.connection().description());
            QVERIFY(db->catalog().columnsOf(Schema::assetTable(DeviceKind::Host)).contains(u"備註"_s));
        }
        const auto rowids = serverRows(u"SELECT min(rowid), max(rowid), count(*) FROM \"電腦主機資產\""_s);
        // A server that numbered the rows itself would give 1 to 51. A highest rowid of 1000000
        // with a count of 51 shows that the file's own numbers went across, gap included.
        QCOMPARE(rowids.at(0), (std::vector<QVariant>{1LL, 1000000LL, 51LL}));

        // The pull reads the server alone.
        QVERIFY(QFile::remove(original));
        const QString copy = m_home->root() + u"/copy.mdb"_s;
        const ToolRun pulled = runTool({u"server"_s, u"pull"_s, copy});
        QVERIFY2(pulled.status == 0, qPrintable(pulled.err));
        QVERIFY2(pulled.out.contains(u"維修歷史："_s), qPrintable(pulled.out));
        const QStringList after = contentsOf(copy);
        QVERIFY2(before == after, qPrintable(firstDifference(before, after)));
        Database::open(copy);
        // Nothing but the file itself is left beside it.
        QCOMPARE(entriesOf(m_home->root()).filter(u".partial"_s), QStringList());
    }

    // A history the file does not have yet is made with the program's columns, empty.
    void pushMakesTheHistoryAFileLacks()
    {
        // A file without the history table must still push. The server then gets the table with no
        // rows, which the output reports as 0 records, and the program opens the result as a
        // complete classroom.
        QVERIFY(runAll(DataFolder::databasePath(), {u"DROP TABLE \"維修歷史\""_s}));
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        const ToolRun pushed = push();
        QVERIFY2(pushed.status == 0, qPrintable(pushed.err));
        QVERIFY2(pushed.out.contains(u"維修歷史：0 筆"_s), qPrintable(pushed.out));
        std::unique_ptr<Database> db = Database::openClassroom();
        QCOMPARE(db->catalog().columnsOf(Schema::historyTable()), Schema::historyColumns());
    }

    // Each row makes one change to the sample file, then lists the words the error must contain,
    // enough for a user to find the cell: the table, the rowid or column, the value, and in some
    // rows the server type that cannot take it.
    void pushRefusesWhatTheServerCannotHold_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("named");
        const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
        QTest::newRow("a text in an integer column")
            << QStringList{u"UPDATE \"電腦主機維修\" SET \"組別編號\" = 'x7' WHERE rowid = 2"_s}
            << QStringList{hosts, u"rowid 2"_s, Schema::GroupNumber, u"文字「x7」"_s, u"bigint"_s};
        // SQLite's integer affinity converts a value only when nothing is lost, so 2.5 stays a
        // real in an integer column, just as 'x7' above stays a text. The server's bigint has no
        // such leeway.
        QTest::newRow("a real in an integer column")
            << QStringList{u"UPDATE \"電腦主機維修\" SET \"組別編號\" = 2.5 WHERE rowid = 1"_s}
            << QStringList{hosts, u"rowid 1"_s, u"實數 2.5"_s};
        QTest::newRow("a text in a numeric column")
            << QStringList{u"UPDATE \"螢幕資產\" SET \"價格\" = '約 3000' WHERE rowid = 4"_s}
            << QStringList{u"螢幕資產"_s, u"rowid 4"_s, u"價格"_s, u"numeric"_s};
        // X'41' is a single byte that would also be a valid text, so what is refused here is the
        // kind of the cell and not its content. The message gives the length, 1 byte, instead of
        // the bytes.
        QTest::newRow("a blob in a text column")
            << QStringList{u"UPDATE \"印表機維修\" SET \"故障原因\" = X'41' WHERE rowid = 1"_s}
            << QStringList{u"印表機維修"_s, u"故障原因"_s, u"二進位資料（1 位元組）"_s};
        // E4 opens a three-byte UTF-8 sequence and only two bytes are there. SQLite's CAST
        // relabels a blob as text without looking at the encoding, which is how such a value can
        // get into a file at all.
        QTest::newRow("a text that is no UTF-8")
            << QStringList{u"UPDATE \"螢幕維護\" SET \"故障原因\" = CAST(X'E4BD' AS TEXT) WHERE rowid = 1"_s}
            << QStringList{u"螢幕維護"_s, u"故障原因"_s, u"不是有效 UTF-8"_s};
        // The bytes are an a, a NUL and a b. SQLite stores them as a text of three bytes, while
        // PostgreSQL has no way to hold a NUL in a text value.
        QTest::newRow("a text with a NUL")
            << QStringList{u"UPDATE \"螢幕維護\" SET \"故障原因\" = CAST(X'610062' AS TEXT) WHERE rowid = 1"_s}
            << QStringList{u"螢幕維護"_s, u"rowid 1"_s, u"NUL 字元"_s};
        // A column declared without a type becomes bytea on the server. Blobs in it go across, as
        // the photo column of unusualValues shows, but a text stored there has no place and is
        // refused.
        QTest::newRow("a text in a column of no type")
            << QStringList{u"ALTER TABLE \"印表機資產\" ADD COLUMN \"附件\""_s,
                           u"UPDATE \"印表機資產\" SET \"附件\" = 'manual.pdf' WHERE rowid = 5"_s}
            << QStringList{u"印表機資產"_s, u"rowid 5"_s, u"附件"_s, u"bytea"_s};
        // The server's tables carry the file's row order in a column named rowid. A file column
        // whose name differs from that only in case is refused by its name alone; no cell has to
        // be changed for it.
        QTest::newRow("a column named as the server's order")
            << QStringList{u"ALTER TABLE \"螢幕資產\" ADD COLUMN \"RowID\" INTEGER"_s}
            << QStringList{u"螢幕資產"_s, u"RowID"_s};
    }
    void pushRefusesWhatTheServerCannotHold()
    {
        QFETCH(QStringList, change);
        QFETCH(QStringList, named);
        QVERIFY(runAll(DataFolder::databasePath(), change));
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        const ToolRun pushed = push();
        QCOMPARE(pushed.status, 1);
        for (const QString& words : named)
            QVERIFY2(pushed.err.contains(words), qPrintable(words + u" not in: "_s + pushed.err));
        QVERIFY(pushed.out.isEmpty());
        // Beyond the error message, the server must hold no table at all: a refused push may not
        // leave empty tables, since a later push would then be refused for finding them.
        QCOMPARE(serverTables(), QStringList());
    }

    // A server that does not keep what it was given (here a trigger another tool attaches to every
    // new table): the check before the commit finds it, or the copy fails, and nothing stays.
    void pushKeepsNothingOfACopyTheServerChanged_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("named");
        // The insert succeeds with a blank added to one cell, so only comparing the server's rows
        // with the file can reveal it. In plpgsql NULL || ' ' is still NULL, so row 3 of the
        // sample needs a text in this column for the case to test anything.
        QTest::newRow("a value changed")
            << u"IF NEW.rowid = 3 THEN NEW.\"規格\" := NEW.\"規格\" || ' '; END IF; RETURN NEW;"_s
            << QStringList{u"核對"_s, u"螢幕資產"_s, u"rowid 3"_s, u"規格"_s, u"伺服器上是文字"_s};
        // A BEFORE INSERT row trigger that returns NULL makes PostgreSQL skip the row without an
        // error. The copy appears to succeed, and the missing rowid is found only by the check.
        QTest::newRow("a row dropped")
            << u"IF NEW.rowid = 7 THEN RETURN NULL; END IF; RETURN NEW;"_s
            << QStringList{u"螢幕資產"_s, u"rowid 7 的記錄檔案裡有、伺服器上沒有"_s};
        // Here the insert itself fails, so the message speaks of writing rowid 2 and not of the
        // check.
        QTest::newRow("a row refused") << u"IF NEW.rowid = 2 THEN RAISE EXCEPTION 'no'; END IF; RETURN NEW;"_s
                                       << QStringList{u"寫入資料表「螢幕資產」的 rowid 2"_s};
    }
    void pushKeepsNothingOfACopyTheServerChanged()
    {
        QFETCH(QString, body);
        QFETCH(QStringList, named);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        // Neither function is created with OR REPLACE, so the second and third data rows pass only
        // because makeEmpty has left no function from the row before.
        QVERIFY(
            changeServer(u"CREATE FUNCTION public.tamper() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "_s +
                         body + u" END $$"_s));
        // The trigger cannot be attached in advance, because push creates the table itself. This
        // function runs when a CREATE TABLE ends and attaches tamper before the first row arrives.
        // The look into pg_trigger keeps it from adding the same trigger twice, which PostgreSQL
        // would reject.
        QVERIFY(changeServer(
            u"CREATE FUNCTION public.attach() RETURNS event_trigger LANGUAGE plpgsql AS $$ BEGIN "
            u"IF EXISTS (SELECT 1 FROM pg_event_trigger_ddl_commands() WHERE object_identity = "
            u"'public.\"螢幕資產\"') AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgname = 'tamper') THEN "
            u"CREATE TRIGGER tamper BEFORE INSERT ON public.\"螢幕資產\" FOR EACH ROW EXECUTE FUNCTION "
            u"public.tamper(); END IF; END $$"_s));
        QVERIFY(changeServer(u"CREATE EVENT TRIGGER attach ON ddl_command_end WHEN TAG IN ('CREATE TABLE') "
                             u"EXECUTE FUNCTION public.attach()"_s));
        const ToolRun pushed = push();
        QCOMPARE(pushed.status, 1);
        for (const QString& words : named)
            QVERIFY2(pushed.err.contains(words), qPrintable(words + u" not in: "_s + pushed.err));
        QVERIFY2(pushed.err.contains(u"伺服器上什麼都沒有留下"_s), qPrintable(pushed.err));
        // The tables had already been created when the copy went wrong. PostgreSQL rolls back
        // CREATE TABLE with its transaction, so an empty list shows that tables and rows shared
        // one that was never committed.
        QCOMPARE(serverTables(), QStringList());
    }

    void pushRefusesADatabaseThatHoldsAClassroom()
    {
        QString why;
        QVERIFY2(m_classroom.make(&why), qPrintable(why));
        const QStringList before = serverTables();
        const ToolRun pushed = push();
        QCOMPARE(pushed.status, 1);
        QVERIFY2(pushed.err.contains(u"已經有資料表"_s) && pushed.err.contains(u"server push"_s),
                 qPrintable(pushed.err));
        QCOMPARE(serverTables(), before);
        // The classroom on the server starts with no host assets and the file has 51, so a count
        // of 0 shows that no row was added to the existing tables.
        QCOMPARE(serverRows(u"SELECT count(*) FROM \"電腦主機資產\""_s).at(0).at(0).toLongLong(), 0LL);
    }

    // An existing file only with --force, the program's own database never; a refusal changes
    // nothing.
    void pullGuardsItsTarget_data()
    {
        // The status separates the kinds of refusal: 1 for a target that may not be written, 2 for
        // a command line that names no file.
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("an existing file") << u"old.mdb"_s << false << 1 << u"--force"_s;
        QTest::newRow("an existing file, forced") << u"old.mdb"_s << true << 0 << u"已把"_s;
        QTest::newRow("the data folder's database") << u"lsm.mdb"_s << true << 1 << u"資料庫檔案"_s;
        QTest::newRow("no file named") << QString() << false << 2 << u"server pull"_s;
    }
    void pullGuardsItsTarget()
    {
        QFETCH(QString, target);
        QFETCH(bool, force);
        QFETCH(int, status);
        QFETCH(QString, words);
        QString why;
        QVERIFY2(m_classroom.make(&why), qPrintable(why));
        const QString old = DataFolder::path() + u"/old.mdb"_s;
        QVERIFY(writeFile(old, "not a classroom"));
        // An empty target stays an empty path, which later means that no file argument is passed
        // and there is no file to compare.
        const QString path = target.isEmpty() ? QString() : DataFolder::path() + u'/' + target;
        const QByteArray before = target.isEmpty() ? QByteArray() : readFile(path);
        QStringList arguments{u"server"_s, u"pull"_s};
        if (force)
            arguments.append(u"--force"_s);
        if (!path.isEmpty())
            arguments.append(path);
        const ToolRun pulled = runTool(arguments);
        QCOMPARE(pulled.status, status);
        QVERIFY2((status == 0 ? pulled.out : pulled.err).contains(words), qPrintable(pulled.err));
        // The old file held only a few words of plain text, so being able to open it with the
        // history's columns shows that it was really replaced. In the refused cases the target
        // must hold the same bytes as before.
        if (status == 0)
            QCOMPARE(Database::open(path)->catalog().columnsOf(Schema::historyTable()),
                     Schema::historyColumns());
        else if (!path.isEmpty())
            QCOMPARE(readFile(path), before);
        QCOMPARE(entriesOf(DataFolder::path()).filter(u".partial"_s), QStringList());
    }

    // COPY sends the rows in pieces and reads them back one at a time: many pieces here, quickly.
    void aLargeClassroomGoesAndComesBackWhole()
    {
        const QString original = DataFolder::databasePath();
        // The recursion yields i from 1 to 100000. i % 51 + 1 keeps the group between 1 and 51: i
        // = 51 gives 1 and i = 100000 gives 41. The INSERT names no columns, so the seven values
        // must follow the table's own order. The last text begins with a tab, the default
        // delimiter of COPY's text format.
        QVERIFY(runAll(original,
                       {u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < "
                        u"100000) INSERT INTO \"電腦主機維修\" SELECT i % 51 + 1, '2026-01-02', "
                        u"'風扇有聲音，需要清潔 ' || i, '2026-01-03', NULL, NULL, char(9) || i FROM n"_s}));
        const QStringList before = contentsOf(original);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        QElapsedTimer clock;
        // Started after the listing and the emptying of the server, so the limit below covers the
        // push and the pull alone.
        clock.start();
        const ToolRun pushed = push();
        QVERIFY2(pushed.status == 0, qPrintable(pushed.err));
        // The 100000 new rows join the 5 that the sample already has.
        QVERIFY2(pushed.out.contains(u"電腦主機維修：100005 筆"_s), qPrintable(pushed.out));
        const QString copy = m_home->root() + u"/copy.mdb"_s;
        const ToolRun pulled = runTool({u"server"_s, u"pull"_s, copy});
        QVERIFY2(pulled.status == 0, qPrintable(pulled.err));
        // Well under a second each on a test machine; a statement per row would take minutes.
        QVERIFY2(clock.elapsed() < 30000, qPrintable(QString::number(clock.elapsed())));
        const QStringList after = contentsOf(copy);
        QVERIFY2(before == after, qPrintable(firstDifference(before, after)));
    }

    // A value or a column the file cannot keep as it is fails the pull, and no file is left.
    void pullRefusesWhatAFileCannotHold_data()
    {
        QTest::addColumn<QStringList>("change");
        QTest::addColumn<QStringList>("named");
        // PostgreSQL's numeric accepts NaN as a value. SQLite turns a NaN into NULL, so writing it
        // would silently lose what the server held.
        QTest::newRow("a numeric that is no number")
            << QStringList{u"UPDATE \"螢幕資產\" SET \"價格\" = 'NaN' WHERE rowid = 2"_s}
            << QStringList{u"螢幕資產"_s, u"rowid 2"_s, u"價格"_s, u"NaN"_s};
        QTest::newRow("a column of a type no file has")
            << QStringList{u"ALTER TABLE \"印表機資產\" ADD COLUMN \"保固到期\" date"_s}
            << QStringList{u"印表機資產"_s, u"保固到期"_s, u"date"_s};
        // SQLite keeps a real of no fraction as an integer, and -0 as 0.
        QTest::newRow("a real of -0")
            << QStringList{u"ALTER TABLE \"印表機資產\" ADD COLUMN \"重量\" double precision"_s,
                           u"UPDATE \"印表機資產\" SET \"重量\" = '-0' WHERE rowid = 4"_s}
            << QStringList{u"核對"_s, u"rowid 4"_s, u"重量"_s, u"實數 -0"_s};
    }
    void pullRefusesWhatAFileCannotHold()
    {
        QFETCH(QStringList, change);
        QFETCH(QStringList, named);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        // The classroom is pushed whole first and changed on the server afterwards, because push
        // would never create these values or columns from a file. Each change then works on tables
        // known to be complete.
        QCOMPARE(push().status, 0);
        for (const QString& sql : change)
            QVERIFY(changeServer(sql));
        const QString copy = m_home->root() + u"/copy.mdb"_s;
        const ToolRun pulled = runTool({u"server"_s, u"pull"_s, copy});
        QCOMPARE(pulled.status, 1);
        for (const QString& words : named)
            QVERIFY2(pulled.err.contains(words), qPrintable(words + u" not in: "_s + pulled.err));
        QVERIFY(!QFileInfo::exists(copy));
        QCOMPARE(entriesOf(m_home->root()).filter(u".partial"_s), QStringList());
    }

    void statusSaysWhatTheServerHolds()
    {
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        // The same command is run before and after a push, so both answers come from one database:
        // connected but holding no classroom, and then every table with its count.
        const ToolRun empty = runTool({u"server"_s, u"status"_s});
        QVERIFY2(empty.status == 0, qPrintable(empty.err));
        QVERIFY2(empty.out.contains(m_classroom.connection().description()), qPrintable(empty.out));
        QVERIFY2(empty.out.contains(u"還沒有教室的資料表"_s), qPrintable(empty.out));
        QCOMPARE(push().status, 0);
        const ToolRun full = runTool({u"server"_s, u"status"_s});
        QVERIFY2(full.status == 0, qPrintable(full.err));
        QVERIFY2(full.out.contains(u"使用者："_s + m_classroom.account().user), qPrintable(full.out));
        for (const QString& table : sevenTables())
            QVERIFY2(full.out.contains(u"  %1："_s.arg(table)), qPrintable(full.out));
        QVERIFY2(full.out.contains(u"  電腦主機資產：51 筆"_s), qPrintable(full.out));
    }

    // Each command once on a classroom on the server, which it reads and writes there: the file
    // in the data folder is left alone.
    void everyCommandWorksOnTheServer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("serverCount"); // a count on the server after it
        QTest::addColumn<qlonglong>("counted");
        QTest::addColumn<QByteArray>("fileStart"); // of the file out.bin, when one is written
        const QString out = u"{home}/out.bin"_s;
        const QString hostAssets = u"SELECT count(*) FROM \"電腦主機資產\""_s;
        const QString history = u"SELECT count(*) FROM \"維修歷史\""_s;
        QTest::newRow("export-assets")
            << QStringList{u"export-assets"_s, out} << 0 << u"107 筆資產"_s << hostAssets << 51LL
            << QByteArray("\xEF\xBB\xBF\xE7\xB5\x84\xE5\x88\xA5");
        // The CSV that the test writes has a header and two devices, so 51 host assets become 53.
        QTest::newRow("import-assets") << QStringList{u"import-assets"_s, u"host"_s, u"{home}/assets.csv"_s}
                                       << 0 << u"2 筆資產"_s << hostAssets << 53LL << QByteArray();
        QTest::newRow("history") << QStringList{u"history"_s} << 0 << u"共 7 筆"_s << history << 7LL
                                 << QByteArray();
        // The filter narrows what is printed to one case, while the count on the server stays at
        // 7.
        QTest::newRow("history filtered") << QStringList{u"history"_s, u"--kind=monitor"_s, u"--group=33"_s,
                                                         u"--since=2026-12-11"_s, u"--until=2026-12-11"_s}
                                          << 0 << u"共 1 筆"_s << history << 7LL << QByteArray();
        QTest::newRow("history as CSV") << QStringList{u"history"_s, u"--csv"_s, out} << 0
                                        << u"7 筆維修歷史"_s << history << 7LL << QByteArray("\xEF\xBB\xBF");
        // A restored case leaves the history and becomes a maintenance record again, so 7 cases
        // become 6.
        QTest::newRow("restore-case") << QStringList{u"restore-case"_s, u"--force"_s, u"{deleted}"_s} << 0
                                      << u"成為最後一筆記錄"_s << history << 6LL << QByteArray();
        QTest::newRow("report") << QStringList{u"report"_s, u"--since=2026-12-01"_s, u"--until=2026-12-31"_s,
                                               out}
                                << 0 << u"頁"_s << history << 7LL << QByteArray("%PDF");
        QTest::newRow("check") << QStringList{u"check"_s} << 0 << u"{server}"_s << history << 7LL
                               << QByteArray();
        QTest::newRow("backup") << QStringList{u"backup"_s, out} << 0 << u"server pull"_s << history << 7LL
                                << QByteArray("SQLite format 3");
        // Refused while the classroom is on a server: the message points to server.conf, and the
        // 51 host assets remain.
        QTest::newRow("import-access") << QStringList{u"import-access"_s, u"{home}/old.mdb"_s} << 1
                                       << u"server.conf"_s << hostAssets << 51LL << QByteArray();
    }
    void everyCommandWorksOnTheServer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, words);
        QFETCH(QString, serverCount);
        QFETCH(qlonglong, counted);
        QFETCH(QByteArray, fileStart);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        QCOMPARE(push().status, 0);
        const QString file = DataFolder::databasePath();
        // The file loses its host assets after the push, so file and server now disagree. A
        // command that read the file by mistake would report 51 assets fewer.
        QVERIFY(runAll(file, {u"DELETE FROM \"電腦主機資產\""_s}));
        const QByteArray fileBefore = readFile(file);
        QVERIFY(writeFile(m_home->root() + u"/assets.csv"_s, "組別,資產名稱\n1,個人電腦\n2,鍵盤\n"));
        QVERIFY(copyWritable(testData(u"classroom-jet4.mdb"_s), m_home->root() + u"/old.mdb"_s));
        // Looked up after the push because the rowid depends on the sample. Without a case ended
        // by deletion, min() would give NULL and the argument would become an empty string.
        const auto deleted = serverRows(u"SELECT min(rowid) FROM \"維修歷史\" WHERE \"結案\" = ?"_s,
                                        {CaseHistory::endingText(CaseHistory::Ending::Deleted)});
        // The data rows are built before init makes a home, and each row gets a home of its own,
        // so paths and rowids can only be filled in here.
        for (QString& argument : arguments)
            argument.replace(u"{home}"_s, m_home->root())
                .replace(u"{deleted}"_s, deleted.at(0).at(0).toString());
        words.replace(u"{server}"_s, m_classroom.connection().description());

        const ToolRun run = runTool(arguments);
        QVERIFY2(run.status == status, qPrintable(run.out + run.err));
        QVERIFY2((status == 0 ? run.out : run.err).contains(words), qPrintable(run.out + run.err));
        QCOMPARE(serverRows(serverCount).at(0).at(0).toLongLong(), counted);
        if (!fileStart.isEmpty())
            QVERIFY2(readFile(m_home->root() + u"/out.bin"_s).startsWith(fileStart),
                     readFile(m_home->root() + u"/out.bin"_s).left(40).toHex().constData());
        QCOMPARE(readFile(file), fileBefore);
    }

    // What check finds on the server: values another tool stored, and what keeps the program
    // out, with the server named.
    void checkSaysWhatItFoundOnTheServer_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");
        QTest::newRow("sound") << QString() << 0 << u"結果：沒有問題。"_s;
        // Values the program would not write itself are reported as a notice and leave the status
        // at 0; only what keeps the program from using the classroom, such as the dropped column
        // below, makes it 1.
        QTest::newRow("a group no device has")
            << u"UPDATE \"電腦主機維修\" SET \"組別編號\" = 99 WHERE rowid = 2"_s << 0
            << u"注意：「電腦主機維修」的「組別編號」不是 1 到 51 的整數：1 筆。rowid 2 是「99」"_s;
        QTest::newRow("a kind of another tool")
            << u"UPDATE \"維修歷史\" SET \"種類\" = '掃描器' WHERE rowid = 1"_s << 0
            << u"「種類」不是本程式寫的值"_s;
        QTest::newRow("a maintenance column dropped")
            << u"ALTER TABLE \"螢幕維護\" DROP COLUMN \"修復說明\""_s << 1 << u"缺少欄位「修復說明」"_s;
    }
    void checkSaysWhatItFoundOnTheServer()
    {
        QFETCH(QString, change);
        QFETCH(int, status);
        QFETCH(QString, words);
        QString why;
        QVERIFY2(m_classroom.makeEmpty(&why), qPrintable(why));
        QCOMPARE(push().status, 0);
        if (!change.isEmpty())
            QVERIFY(changeServer(change));
        const ToolRun run = runTool({u"check"_s});
        QVERIFY2(run.status == status, qPrintable(run.out + run.err));
        QVERIFY2(run.out.startsWith(u"檢查"_s + m_classroom.connection().description()), qPrintable(run.out));
        QVERIFY2(run.out.contains(words), qPrintable(run.out));
        // SQLite's own checks are of a file only.
        QVERIFY2(!run.out.contains(u"SQLite"_s), qPrintable(run.out));
    }

private:
    ToolRun push() { return runTool({u"server"_s, u"push"_s, u"--role"_s, m_classroom.account().user}); }
    // Reads as the server's superuser and not through the program, so what a test finds does not
    // depend on the code it is testing.
    std::vector<std::vector<QVariant>> serverRows(const QString& sql, const QVariantList& values = {})
    {
        return ServerClassroom::server(nullptr)->superuserRows(m_classroom.account().database, sql, values);
    }
    // Runs a statement of any kind (one that changes the schema, too) as the server's superuser.
    [[nodiscard]] bool changeServer(const QString& sql)
    {
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        PsqlConnection admin;
        // libpq takes a host name that begins with a slash as the directory of a Unix socket, so
        // no network address is involved.
        admin.db().setHostName(postgres->socketDirectory());
        admin.db().setPort(postgres->port());
        admin.db().setUserName(PostgresServer::superuser());
        admin.db().setDatabaseName(m_classroom.account().database);
        QSqlQuery query(admin.db());
        if (admin.db().open() && query.exec(sql))
            return true;
        // Either the connection or the statement may have failed, so both errors are printed
        // beside the SQL. The caller's QVERIFY would show only that something was false.
        qWarning().noquote() << sql << admin.db().lastError().text() << query.lastError().text();
        return false;
    }
    // The tables of the classroom's database, sorted.
    QStringList serverTables()
    {
        QStringList names;
        // Sorted by the server, so that a list taken before a command can be compared directly
        // with one taken after it.
        for (const auto& row : serverRows(u"SELECT tablename FROM pg_catalog.pg_tables WHERE schemaname = "
                                          u"'public' ORDER BY tablename"_s))
            names.append(row.at(0).toString());
        return names;
    }

    std::unique_ptr<TemporaryDataHome> m_home;
    ServerClassroom m_classroom;
};

QTEST_MAIN(TestServerCommands)
#include "test_server_commands.moc"
