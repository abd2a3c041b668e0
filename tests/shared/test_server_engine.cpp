// The classroom on a PostgreSQL server through the same Database as the file: records in their
// order with their values, another computer's commits seen and one's own not, the refusals of a
// start, the program's role kept to the seven tables, a dropped connection reported, and the device
// card read through the program's own connection.
#include "DatabaseFixture.h"
#include "ServerClassroom.h"
#include "cases/DeviceCard.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"
#include "storage/ServerSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// The table addCase() writes to, and the one the tests walk to see which cases were stored.
const QString Hosts = Schema::maintenanceTable(DeviceKind::Host);

// Stores one case in a transaction of its own. The transaction is opened before the record set and
// committed last; if a step throws, it ends without a commit and nothing stays. The group goes in
// as text and comes back as an integer, the date goes in with slashes and comes back as a QDate.
// An invalid cause leaves that field without a value.
void addCase(Database& db, int group, const QVariant& cause)
{
    Database::WriteTransaction transaction(db);
    std::unique_ptr<Recordset> rs = db.OpenRecordset(Hosts);
    rs->AddNew();
    rs->Fields(Schema::GroupNumber).setValue(QString::number(group));
    rs->Fields(Schema::FaultDate).setValue(u"2026/12/01"_s);
    rs->Fields(Schema::FaultCause).setValue(cause);
    rs->Update();
    transaction.commit();
}

// The same cases written the program's way: seat 12's host with an open case and a closed one, its
// monitor under maintenance, another seat's host; and seat 12's host asset, as the asset import
// writes it.
void fillSeat(Database& db)
{
    StatusRegistry registry;
    MaintenanceCases cases(db, registry);
    // Opens a fresh record set for each save, on the table that belongs to the kind of device.
    const auto save = [&](DeviceKind kind, const MaintenanceCases::Texts& texts) {
        std::unique_ptr<Recordset> rs = db.OpenRecordset(Schema::maintenanceTable(kind));
        return cases.save(MaintenanceCases::Edit::Append, kind, rs.get(), texts);
    };
    // The sixth text decides how a save ends: empty here and for the monitor, so the case stays
    // open and the result is Stored; filled in the next call, so the result is Closed. QCOMPARE
    // leaves only this function when it fails, so callers have to ask whether the test has failed.
    QCOMPARE(save(DeviceKind::Host,
                  {u"12"_s, u"2026/11/02"_s, u"不開機"_s, QString(), QString(), QString(), QString()}),
             MaintenanceCases::SaveResult::Stored);
    QCOMPARE(save(DeviceKind::Host, {u"12"_s, u"2026/10/01"_s, u"硬碟"_s, u"2026/10/02"_s, u"送修"_s,
                                     u"2026/10/09"_s, u"換硬碟"_s}),
             MaintenanceCases::SaveResult::Closed);
    QCOMPARE(save(DeviceKind::Host,
                  {u"13"_s, u"2026/11/03"_s, u"鍵盤"_s, QString(), QString(), QString(), QString()}),
             MaintenanceCases::SaveResult::Stored);
    QCOMPARE(save(DeviceKind::Monitor, {u"12"_s, u"2026/11/04"_s, u"閃爍"_s, u"2026/11/05"_s,
                                        u"等零件\n下週到"_s, QString(), QString()}),
             MaintenanceCases::SaveResult::Stored);
    const QString assets = Schema::assetTable(DeviceKind::Host);
    // The column list comes from the schema, but the eight placeholders and the values below are
    // fixed. They must match columnsOf() in number and order; another column in that table means
    // another value here.
    QStringList columns;
    for (const QString& column : Schema::columnsOf(assets))
        columns.append(Schema::quotedName(column));
    QSqlQuery insert(db.connection());
    QVERIFY2(insert.prepare(u"INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
                 Schema::quotedName(assets), columns.join(u", "_s))),
             qPrintable(insert.lastError().text()));
    // Bound by position. The 12 is the seat the card is read for later.
    for (const QVariant& value :
         QVariantList{12, u"電腦主機"_s, u"A-012"_s, u"i5，8 GB"_s, 21000.5, u"2020-09-01"_s, 1, 5})
        insert.addBindValue(value);
    QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
}

// What a card shows, as text: everything but the moment each case was closed.
QStringList shown(const DeviceCard::Content& card)
{
    // Joins the values of one row with bars. Dates become ISO text, so a row starts like
    // 12|2026-10-01, the form the device card test searches for.
    const auto text = [](const QVariantList& values) {
        QStringList texts;
        for (const QVariant& value : values)
            texts.append(value.typeId() == QMetaType::QDate ? value.toDate().toString(Qt::ISODate)
                                                            : value.toString());
        return texts.join(u'|');
    };
    // The failure text and historyKept come first, so two cards that differ only there still
    // compare as different.
    QStringList lines{card.failure, QString::number(card.historyKept)};
    for (const DeviceCard::Device& device : card.devices) {
        lines.append(u"%1: %2 closed, %3 this year, %4 in all"_s.arg(CaseHistory::kindText(device.kind))
                         .arg(device.closedCount)
                         .arg(device.casesLastYear)
                         .arg(device.casesAll));
        for (const DeviceCard::AssetRow& asset : device.assets)
            lines.append(u"asset "_s + text(asset.values));
        for (const DeviceCard::OpenCase& open : device.openCases)
            lines.append(u"open %1 "_s.arg(open.status) + text(open.fields));
        for (const DeviceCard::ClosedCase& closed : device.history)
            lines.append(u"closed %1 "_s.arg(closed.shownEnding()) + text(closed.fields));
    }
    return lines;
}

} // namespace

// The tests share one server, but init() calls make() on m_classroom before each test and each
// data row, so the expected lists hold only what the test itself has stored.
class TestServerEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QString why;
        // A skip in init() skips the test about to run. A server that is there but yields no
        // classroom is a failure instead.
        if (!ServerClassroom::server(&why))
            QSKIP(qPrintable(u"no test server: "_s + why));
        QVERIFY2(m_classroom.make(&why), qPrintable(why));
    }
    void cleanup() { m_home.reset(); }

    void recordsKeepTheirOrderAndValues()
    {
        std::unique_ptr<Database> db = Database::openClassroom();
        // For a server, path() gives the description of the connection rather than a file name.
        QCOMPARE(db->path(), m_classroom.connection().description());
        // The text mixes Chinese with both kinds of quotes and a backslash, which have to come
        // back unchanged.
        addCase(*db, 3, u"螢幕不亮，電源燈閃爍'\"\\"_s);
        addCase(*db, 1, QVariant());
        addCase(*db, 2, u"鍵盤"_s);
        {
            // The middle record goes; a new one comes after the last, never in its place.
            Database::WriteTransaction transaction(*db);
            std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
            // A record set just opened stands on its first record, group 3, so one step reaches
            // group 1, the middle one.
            rs->MoveNext();
            rs->Delete();
            transaction.commit();
        }
        addCase(*db, 7, u"主機板"_s);

        // A second connection reads the records, so only what was committed can show up.
        std::unique_ptr<Database> other = Database::openClassroom();
        std::unique_ptr<Recordset> rs = other->OpenRecordset(Hosts);
        // Groups 3, 1 and 2 were added, 1 was deleted and 7 came last, which leaves 3, 2, 7. The
        // order is that of adding, not of the numbers.
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{3LL, 2LL, 7LL}));
        QCOMPARE(walk(*rs, Schema::FaultCause),
                 (QVariantList{u"螢幕不亮，電源燈閃爍'\"\\"_s, u"鍵盤"_s, u"主機板"_s}));
        QCOMPARE(walk(*rs, Schema::FaultDate).first(), QVariant(QDate(2026, 12, 1)));
        // walk() has gone through the records, so the set is put back on the first one before a
        // field is read. addCase() never gives a repair date, so the field must read as empty.
        rs->MoveFirst();
        QVERIFY(rs->Fields(Schema::RepairDate).isEmpty());
    }

    // A numeric column reads as SQLite's NUMERIC keeps the same text: a whole number an integer
    // holds exactly is an integer, whatever zeros follow its point.
    void numericValuesReadAsInTheFile_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QVariant>("read");
        QTest::newRow("a whole number") << u"21800"_s << QVariant(21800LL);
        // The numeric keeps its two zeros on the server, yet the value must come out as the
        // integer 12 and not as 12.0.
        QTest::newRow("zeros after the point") << u"12.00"_s << QVariant(12LL);
        QTest::newRow("a fraction") << u"12.5"_s << QVariant(12.5);
        // The same size of number goes two ways. Written with a point it is read as a double;
        // written without one, in the next row, it stays a 64-bit integer. The final 1 there shows
        // the difference, since a double of that size cannot hold it and would give
        // 10000000000000000.
        QTest::newRow("beyond 2^51 with a point") << u"10000000000000000.0"_s << QVariant(1e16);
        QTest::newRow("beyond 2^51 without") << u"10000000000000001"_s << QVariant(10000000000000001LL);
        QTest::newRow("infinite") << u"-Infinity"_s << QVariant(-std::numeric_limits<double>::infinity());
    }
    void numericValuesReadAsInTheFile()
    {
        QFETCH(QString, stored);
        QFETCH(QVariant, read);
        const QString assets = Schema::assetTable(DeviceKind::Printer);
        // Written by the superuser with a cast from text, so the column holds exactly the digits
        // of the row and nothing in the program has converted them first.
        ServerClassroom::server(nullptr)->superuserRows(
            m_classroom.account().database,
            u"INSERT INTO %1 (%2) VALUES (CAST(? AS numeric))"_s.arg(Schema::quotedName(assets),
                                                                     Schema::quotedName(u"價格"_s)),
            {stored});
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        std::unique_ptr<Recordset> rs = db->OpenRecordset(assets);
        const QVariant value = rs->Fields(u"價格"_s).Value();
        // The type is compared by itself because two QVariants holding 12 and 12.0 are equal to
        // Qt, so the comparison of values alone would not notice the wrong kind.
        QCOMPARE(value.typeId(), read.typeId());
        QCOMPARE(value, read);
    }

    // Two connections from one program play two computers. The counts are compared with their
    // value at the start, so what opening a database adds to them does not matter.
    void anotherComputersCommitIsSeenAndOnesOwnIsNot()
    {
        std::unique_ptr<Database> mine = Database::openClassroom();
        std::unique_ptr<Database> theirs = Database::openClassroom();
        const quint64 mineBefore = mine->externalChangesSeen();
        const quint64 theirsBefore = theirs->externalChangesSeen();
        addCase(*mine, 5, u"風扇"_s);
        // A commit of one's own must not look like a change from outside, while the other
        // connection counts it exactly once.
        QCOMPARE(mine->externalChangesSeen(), mineBefore);
        QCOMPARE(theirs->externalChangesSeen(), theirsBefore + 1);
        // A transaction given up leaves nothing for anybody to see.
        {
            // The block ends without commit(), so the record of group 6 is given up although
            // Update() has already run.
            Database::WriteTransaction transaction(*mine);
            std::unique_ptr<Recordset> rs = mine->OpenRecordset(Hosts);
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"6"_s);
            rs->Update();
        }
        QCOMPARE(mine->externalChangesSeen(), mineBefore);
        QCOMPARE(theirs->externalChangesSeen(), theirsBefore + 1);
        // Looks at the table as well as the counts: only group 5 is there.
        std::unique_ptr<Recordset> rs = theirs->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{5LL}));
    }

    void aCommitElsewhereIsHeardAtOnce()
    {
        std::unique_ptr<Database> mine = Database::openClassroom();
        std::unique_ptr<Database> theirs = Database::openClassroom();
        QObject context;
        int heard = 0;
        // The callback is tied to context and counts into a local variable, so both have to stay
        // alive while events are being processed.
        mine->watchCommits(&context, [&heard] { ++heard; });
        addCase(*mine, 1, u"自己的"_s);
        // Lets the event loop run, so that a notice of one's own commit, if one were sent, had
        // time to arrive before the count is checked.
        QTest::qWait(300);
        QCOMPARE(heard, 0);
        QElapsedTimer clock;
        clock.start();
        addCase(*theirs, 2, u"別人的"_s);
        // Well before the slow look of every second: the notification itself.
        QTRY_VERIFY_WITH_TIMEOUT(heard == 1, 900);
        // Only logged. The limit that matters is the 900 ms above.
        qInfo("heard after %lld ms", clock.elapsed());
        std::unique_ptr<Recordset> rs = mine->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{1LL, 2LL}));
    }

    // The change column names the setting that is altered; the value empty takes the last branch,
    // where the connection is replaced by that of another database.
    void startRefusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected");
        QTest::newRow("nothing listening") << u"port"_s << u"伺服器沒有回應"_s;
        QTest::newRow("no password for the user") << u"user"_s << u"密碼檔"_s;
        QTest::newRow("not a classroom") << u"empty"_s << u"不是教室的資料庫"_s;
        QTest::newRow("no such database") << u"dbname"_s << u"無法連線到"_s;
    }
    void startRefusals()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        ServerConnection server = m_classroom.connection();
        if (change == u"port"_s) {
            // A port nobody listens on, so the connection attempt itself is what fails. Zero means
            // that none was found.
            const quint16 free = PostgresServer::freeLoopbackPort();
            QVERIFY(free != 0);
            server = server.with(u"port"_s, QString::number(free));
        } else if (change == u"user"_s) {
            // The password file has no entry for this user, and the refusal has to point the
            // reader to that file.
            server = server.with(u"user"_s, m_classroom.account().user + u"_nobody"_s);
        } else if (change == u"dbname"_s) {
            const QString missing = m_classroom.account().database + u"_missing"_s;
            server = server.with(u"dbname"_s, missing);
            // libpq looks a password up by host, port, database and user. Without a line for the
            // missing database the start would already fail for want of a password, and the
            // refusal under test would never be reached. The file is opened for appending so
            // earlier entries stay, and it is closed at the end of this branch, before the
            // connection is tried.
            QFile passwords(PostgresServer::passwordFile());
            QVERIFY(passwords.open(QIODevice::Append));
            passwords.write(u"127.0.0.1:%1:%2:%3:%4\n"_s.arg(ServerClassroom::server(nullptr)->port())
                                .arg(missing, m_classroom.account().user, m_classroom.account().password)
                                .toUtf8());
        } else {
            // A database that can be reached but holds no classroom, so the refusal comes from
            // looking at its contents and not from connecting.
            ServerClassroom empty;
            QString why;
            QVERIFY2(empty.makeEmpty(&why), qPrintable(why));
            server = empty.connection();
        }
        const std::optional<AppError> refusal = failureOf([&] { Database::open(server); });
        QVERIFY(refusal);
        QVERIFY2(refusal->description().contains(expected), qPrintable(refusal->description()));
        // The description is that of the altered connection: the message has to name the server
        // that was really tried.
        QVERIFY2(refusal->description().contains(server.description()), qPrintable(refusal->description()));
    }

    // Runs the setup from start to end: an administrator initialises an empty database, a login
    // gets its rights only through membership in the role made there, and that login may store
    // cases but change neither the structure nor the counter.
    void theProgramsRoleChangesOnlyTheTables()
    {
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        QVERIFY(postgres);
        // Set up as an administrator would: the superuser makes the program's role, and a
        // teacher logs in as a member of it.
        ServerClassroom empty;
        QString why;
        QVERIFY2(empty.makeEmpty(&why), qPrintable(why));
        const QString database = empty.account().database;
        const QString role = database + u"_program"_s;
        const ServerConnection admin =
            ServerConnection::parse(u"host='%1' port=%2 dbname=%3 user=%4"_s.arg(postgres->superuserHost())
                                        .arg(postgres->port())
                                        .arg(database, postgres->superuser())
                                        .toUtf8(),
                                    u"admin"_s);
        // No role name is given, so init() derives one: the name of the database followed by
        // _program.
        const ServerSetup::Initialised made = ServerSetup::init(admin, QString());
        QCOMPARE(made.role, role);
        QVERIFY(made.roleMade);
        const QString teacher = database + u"_teacher"_s;
        {
            // A statement of this kind cannot be prepared: run as it is.
            PsqlConnection superuser;
            QVERIFY2(postgres->openAsSuperuser(superuser, database, &why), qPrintable(why));
            QSqlQuery create(superuser.db());
            // The teacher's password is pw- followed by the role name, the same text that goes
            // into the password file below. IN ROLE makes the login a member, and nothing is
            // granted to it directly.
            QVERIFY2(create.exec(u"CREATE ROLE %1 LOGIN PASSWORD 'pw-%1' IN ROLE %2"_s.arg(teacher, role)),
                     qPrintable(create.lastError().text()));
        }
        QFile passwords(PostgresServer::passwordFile());
        QVERIFY(passwords.open(QIODevice::Append));
        passwords.write(
            u"127.0.0.1:%1:%2:%3:pw-%3\n"_s.arg(postgres->port()).arg(database, teacher).toUtf8());
        // Closed by hand because the object stays in scope: the line must be on disk before libpq
        // reads the file for the login below.
        passwords.close();

        const ServerConnection asTeacher = empty.connection().with(u"user"_s, teacher);
        std::unique_ptr<Database> db = Database::open(asTeacher);
        // The allowed side comes first. Without a case that is really stored, the refusals below
        // could come from a login that may do nothing at all.
        addCase(*db, 4, u"電源"_s);
        const QStringList refused{
            u"UPDATE %1 SET %2 = 0"_s.arg(ServerSchema::quoted(ServerSchema::counterTable()),
                                          ServerSchema::quoted(u"序號"_s)),
            u"CREATE TABLE extra (x int)"_s,
            u"DROP TABLE %1"_s.arg(Schema::quotedName(Hosts)),
            u"ALTER TABLE %1 ADD COLUMN x int"_s.arg(Schema::quotedName(Hosts)),
        };
        for (const QString& sql : refused) {
            QSqlQuery query(db->connection());
            QVERIFY2(!query.exec(sql), qPrintable(sql));
            // 42501 is PostgreSQL's code for insufficient privilege. Checking it rules out a
            // statement that failed for another reason, such as a wrong name or a syntax error.
            QCOMPARE(query.lastError().nativeErrorCode(), u"42501"_s);
        }
        // Read as the superuser. After the teacher's one case the counter stands above 0, so it
        // moved with the save, and the refused UPDATE did not set it back.
        const auto counted = postgres->superuserRows(
            database, u"SELECT %1 FROM %2"_s.arg(ServerSchema::quoted(u"序號"_s),
                                                 ServerSchema::quoted(ServerSchema::counterTable())));
        QVERIFY(counted.at(0).at(0).toLongLong() > 0);
        // A second init of the same database changes nothing and says why.
        const std::optional<AppError> again = failureOf([&] { ServerSetup::init(admin, QString()); });
        QVERIFY(again);
        QVERIFY2(again->description().contains(u"已經有資料表"_s), qPrintable(again->description()));
    }

    // Ends the program's own connection between Update() and commit(), the moment when a record
    // has been sent but not yet kept.
    void aDroppedConnectionIsReportedAndNothingHalfStored()
    {
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        std::unique_ptr<Database> db = Database::openClassroom();
        addCase(*db, 1, u"一"_s);
        // Asked through the program's connection, because the process to end is the one that
        // serves it and not the superuser's.
        QSqlQuery pid(db->connection());
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        const qint64 backend = pid.value(0).toLongLong();
        // Releases the result, so no query is left active on the connection when the transaction
        // begins.
        pid.finish();
        const std::optional<AppError> failure = failureOf([&] {
            Database::WriteTransaction transaction(*db);
            std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"2"_s);
            rs->Update();
            // Sent over the superuser's connection. The program learns of the loss only at its
            // next exchange with the server, which is the commit.
            postgres->superuserRows(m_classroom.account().database, u"SELECT pg_terminate_backend(?)"_s,
                                    {backend});
            transaction.commit();
        });
        QVERIFY(failure);
        QVERIFY2(failure->description().contains(m_classroom.connection().description()),
                 qPrintable(failure->description()));
        QVERIFY2(failure->description().contains(u"中斷"_s), qPrintable(failure->description()));
        // Counted from outside, without the program's broken connection. One row is left, that of
        // group 1; group 2 went with its transaction.
        const auto stored =
            postgres->superuserRows(m_classroom.account().database,
                                    u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
                                        Schema::quotedName(Schema::GroupNumber), Schema::quotedName(Hosts)));
        QCOMPARE(stored.size(), std::size_t(1));
        // The next step connects again, and every record set goes on with the new connection.
        addCase(*db, 3, u"三"_s);
        std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{1LL, 3LL}));
    }

    // Kills the whole server, brings it back and lets another connection save, all without a step
    // on the first database. Only its watch can reconnect it, and that is what the wait below
    // looks for.
    void aServerRestartedIsConnectedToAgainWithoutAClick()
    {
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        if (postgres->isAttached())
            QSKIP("a server shared with other test programs is not killed");
        std::unique_ptr<Database> db = Database::openClassroom();
        addCase(*db, 1, u"一"_s);
        // Opened before the kill and kept until after the restart, to show what becomes of records
        // already on the screen.
        std::unique_ptr<Recordset> shown = db->OpenRecordset(Hosts);
        QCOMPARE(walk(*shown, Schema::GroupNumber), (QVariantList{1LL}));
        QObject context;
        int heard = 0;
        db->watchCommits(&context, [&heard] { ++heard; });

        QString why;
        QVERIFY2(postgres->kill(&why), qPrintable(why));
        // The server is down, so this save must fail as a lost connection. Group 2 appears in none
        // of the later lists, so nothing of it was kept for a later try either.
        const std::optional<AppError> failure = failureOf([&] { addCase(*db, 2, u"二"_s); });
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::ConnectionLost));
        QVERIFY2(failure->description().contains(m_classroom.connection().description()),
                 qPrintable(failure->description()));
        QVERIFY2(postgres->restart(&why), qPrintable(why));
        {
            // Another computer saves meanwhile; the watch connects again and tells of it.
            std::unique_ptr<Database> other = Database::openClassroom();
            addCase(*other, 5, u"五"_s);
        }
        // Greater than 0 and not exactly 1: the test requires that the change is told, not how
        // many times.
        QTRY_VERIFY_WITH_TIMEOUT(heard > 0, 5000);
        // The old record set still shows what it held before the kill. Group 5 appears only in one
        // opened afterwards.
        QCOMPARE(walk(*shown, Schema::GroupNumber), (QVariantList{1LL}));
        std::unique_ptr<Recordset> again = db->OpenRecordset(Hosts);
        QCOMPARE(walk(*again, Schema::GroupNumber), (QVariantList{1LL, 5LL}));
        // The new connection has to serve for writing as well as reading.
        addCase(*db, 6, u"六"_s);
        std::unique_ptr<Recordset> last = db->OpenRecordset(Hosts);
        QCOMPARE(walk(*last, Schema::GroupNumber), (QVariantList{1LL, 5LL, 6LL}));
    }

    // Three steps times two ways to lose the connection gives six rows. With a terminated backend
    // the server goes on running; with a killed server it has to recover when it is started again.
    void aKillInTheMiddleLeavesNothingHalfStored_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<QString>("killed");
        for (const QString& step : {u"save"_s, u"close"_s, u"delete"_s}) {
            QTest::addRow("%s, backend terminated", qPrintable(step)) << step << u"backend"_s;
            QTest::addRow("%s, server killed", qPrintable(step)) << step << u"server"_s;
        }
    }
    void aKillInTheMiddleLeavesNothingHalfStored()
    {
        QFETCH(QString, step);
        QFETCH(QString, killed);
        const bool wholeServer = killed == u"server"_s;
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        if (wholeServer && postgres->isAttached())
            QSKIP("a server shared with other test programs is not killed");
        const QString database = m_classroom.account().database;
        // Reads both tables as the superuser, so it works while the program's connection is gone.
        // Each row starts with its table's name, so a case that moved from the maintenance table
        // to the history changes the result, and so does one found in both or in neither.
        const auto state = [&] {
            QStringList rows;
            for (const QString& table : {Hosts, Schema::historyTable()}) {
                for (const auto& row : postgres->superuserRows(
                         database, u"SELECT %1, %2, %3 FROM %4 ORDER BY rowid"_s.arg(
                                       Schema::quotedName(Schema::GroupNumber),
                                       Schema::quotedName(Schema::MaintenanceNote),
                                       Schema::quotedName(Schema::RepairDate), Schema::quotedName(table))))
                    rows.append(u"%1:%2|%3|%4"_s.arg(table, row.at(0).toString(), row.at(1).toString(),
                                                     row.at(2).toString()));
            }
            return rows;
        };
        std::unique_ptr<Database> db = Database::openClassroom();
        addCase(*db, 8, u"不開機"_s);
        const QStringList before = state();

        StatusRegistry registry;
        MaintenanceCases cases(*db, registry);
        std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
        // The record as it was read, handed to save() so that it can tell whether somebody else
        // has changed it since.
        const MaintenanceCases::ShownRecord shown = MaintenanceCases::shownRecord(*rs);
        QSqlQuery pid(db->connection());
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        const qint64 backend = pid.value(0).toLongLong();
        pid.finish();
        // Called just before the commit, when the statements of the step have been sent. That is
        // the latest point at which everything must still be undone. The values are captured by
        // copy, and a failed check in here leaves only the callback, not the test.
        db->setBeforeCommitForTests([postgres, database, backend, wholeServer] {
            QString why;
            if (wholeServer) {
                QVERIFY2(postgres->kill(&why), qPrintable(why));
            } else {
                postgres->superuserRows(database, u"SELECT pg_terminate_backend(?)"_s, {backend});
            }
        });
        // Only the close step fills the sixth text, which turns the same edit into the closing of
        // the case.
        const MaintenanceCases::Texts texts{u"8"_s,      u"2026/12/01"_s,
                                            u"不開機"_s, u"2026/12/02"_s,
                                            u"換電源"_s, step == u"close"_s ? u"2026/12/03"_s : QString(),
                                            QString()};
        const std::optional<AppError> failure = failureOf([&] {
            if (step == u"delete"_s)
                cases.remove(DeviceKind::Host, *rs);
            else
                cases.save(MaintenanceCases::Edit::Modify, DeviceKind::Host, rs.get(), texts, shown);
        });
        // Taken out before the step is tried again, or the second try would lose its connection as
        // well.
        db->setBeforeCommitForTests({});
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::ConnectionLost));
        QString why;
        // The server has to be up before state() can ask it anything.
        if (wholeServer)
            QVERIFY2(postgres->restart(&why), qPrintable(why));
        // Both tables must be exactly as they were before the step, whichever statements had
        // already run.
        QCOMPARE(state(), before);
        // The same step again, once connected anew, goes through.
        std::unique_ptr<Recordset> again = db->OpenRecordset(Hosts);
        if (step == u"delete"_s)
            cases.remove(DeviceKind::Host, *again);
        else
            QVERIFY(cases.save(MaintenanceCases::Edit::Modify, DeviceKind::Host, again.get(), texts,
                               MaintenanceCases::shownRecord(*again)) !=
                    MaintenanceCases::SaveResult::ChangedElsewhere);
        // Shows that the second try really stored something. Without it, a step that quietly does
        // nothing would pass.
        QVERIFY(state() != before);
    }

    void theDeviceCardIsReadThroughTheDatabase()
    {
        // The card reads through the program's database: on a server it shows what the file
        // would.
        const QString file = QDir(m_home->root()).filePath(u"card.mdb"_s);
        Database::create(file);
        std::unique_ptr<Database> server = Database::openClassroom();
        std::unique_ptr<Database> local = Database::open(file);
        fillSeat(*server);
        fillSeat(*local);
        // A failed check inside fillSeat() only ends fillSeat(). Asking here keeps the comparison
        // from running on half-filled databases.
        if (QTest::currentTestFailed())
            return;
        // A record set left on its last record while the card is read on the same connection. The
        // card must neither move it nor leave a transaction open behind it.
        std::unique_ptr<Recordset> standing = server->OpenRecordset(Hosts);
        standing->MoveLast();
        const Recordset::Position before = standing->position();

        // Taken once and used for both reads, so midnight passing between them cannot change the
        // counts of the last year.
        const QDate today = QDate::currentDate();
        const DeviceCard::Content card = DeviceCard::read(*server, DeviceCard::kindsOfSeat(), 12, today);
        QCOMPARE(card.failure, QString());
        const QStringList lines = shown(card);
        QCOMPARE(lines, shown(DeviceCard::read(*local, DeviceCard::kindsOfSeat(), 12, today)));
        // Equal cards could both be empty, so the contents are checked too: open cases of seat
        // 12's host and monitor, one closed case and one asset. Seat 13's open case would make the
        // first count 3.
        QVERIFY2(lines.filter(u"open "_s).size() == 2 &&
                     lines.filter(u"closed 修復 12|2026-10-01"_s).size() == 1 &&
                     lines.filter(u"asset 12|電腦主機|A-012"_s).size() == 1,
                 qPrintable(lines.join(u'\n')));
        QCOMPARE(standing->position().rowid, before.rowid);
        QVERIFY(standing->position().onRecord);
        QVERIFY(!server->inReadTransaction());
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    // One object for all tests, given a new classroom by init(). Tests that need a second database
    // make a ServerClassroom of their own.
    ServerClassroom m_classroom;
};

// Runs on a QCoreApplication, so no display is needed, yet there is an event loop for the waits
// above.
QTEST_GUILESS_MAIN(TestServerEngine)
#include "test_server_engine.moc"
