// The classroom on a PostgreSQL server through the same Database as the file: records in their
// order with their values, another computer's commits seen and one's own not, the refusals of a
// start, the program's role kept to the seven tables, and a dropped connection reported.
#include "DatabaseFixture.h"
#include "ServerClassroom.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"
#include "storage/ServerSetup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString Hosts = Schema::maintenanceTable(DeviceKind::Host);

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

} // namespace

class TestServerEngine : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QString why;
        if (!ServerClassroom::server(&why))
            QSKIP(qPrintable(u"no test server: "_s + why));
        QVERIFY2(m_classroom.make(&why), qPrintable(why));
    }
    void cleanup() { m_home.reset(); }

    void recordsKeepTheirOrderAndValues()
    {
        std::unique_ptr<Database> db = Database::openClassroom();
        QCOMPARE(db->path(), m_classroom.connection().description());
        addCase(*db, 3, u"螢幕不亮，電源燈閃爍'\"\\"_s);
        addCase(*db, 1, QVariant());
        addCase(*db, 2, u"鍵盤"_s);
        {
            // The middle record goes; a new one comes after the last, never in its place.
            Database::WriteTransaction transaction(*db);
            std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
            rs->MoveNext();
            rs->Delete();
            transaction.commit();
        }
        addCase(*db, 7, u"主機板"_s);

        std::unique_ptr<Database> other = Database::openClassroom();
        std::unique_ptr<Recordset> rs = other->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{3LL, 2LL, 7LL}));
        QCOMPARE(walk(*rs, Schema::FaultCause),
                 (QVariantList{u"螢幕不亮，電源燈閃爍'\"\\"_s, u"鍵盤"_s, u"主機板"_s}));
        QCOMPARE(walk(*rs, Schema::FaultDate).first(), QVariant(QDate(2026, 12, 1)));
        rs->MoveFirst();
        QVERIFY(rs->Fields(Schema::RepairDate).isEmpty());
    }

    void anotherComputersCommitIsSeenAndOnesOwnIsNot()
    {
        std::unique_ptr<Database> mine = Database::openClassroom();
        std::unique_ptr<Database> theirs = Database::openClassroom();
        const quint64 mineBefore = mine->externalChangesSeen();
        const quint64 theirsBefore = theirs->externalChangesSeen();
        addCase(*mine, 5, u"風扇"_s);
        QCOMPARE(mine->externalChangesSeen(), mineBefore);
        QCOMPARE(theirs->externalChangesSeen(), theirsBefore + 1);
        // A transaction given up leaves nothing for anybody to see.
        {
            Database::WriteTransaction transaction(*mine);
            std::unique_ptr<Recordset> rs = mine->OpenRecordset(Hosts);
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"6"_s);
            rs->Update();
        }
        QCOMPARE(mine->externalChangesSeen(), mineBefore);
        QCOMPARE(theirs->externalChangesSeen(), theirsBefore + 1);
        std::unique_ptr<Recordset> rs = theirs->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{5LL}));
    }

    void aCommitElsewhereIsHeardAtOnce()
    {
        std::unique_ptr<Database> mine = Database::openClassroom();
        std::unique_ptr<Database> theirs = Database::openClassroom();
        QObject context;
        int heard = 0;
        mine->watchCommits(&context, [&heard] { ++heard; });
        addCase(*mine, 1, u"自己的"_s);
        QTest::qWait(300);
        QCOMPARE(heard, 0);
        QElapsedTimer clock;
        clock.start();
        addCase(*theirs, 2, u"別人的"_s);
        // Well before the slow look of every second: the notification itself.
        QTRY_VERIFY_WITH_TIMEOUT(heard == 1, 900);
        qInfo("heard after %lld ms", clock.elapsed());
        std::unique_ptr<Recordset> rs = mine->OpenRecordset(Hosts);
        QCOMPARE(walk(*rs, Schema::GroupNumber), (QVariantList{1LL, 2LL}));
    }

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
            const quint16 free = PostgresServer::freeLoopbackPort();
            QVERIFY(free != 0);
            server = server.with(u"port"_s, QString::number(free));
        } else if (change == u"user"_s) {
            server = server.with(u"user"_s, m_classroom.account().user + u"_nobody"_s);
        } else if (change == u"dbname"_s) {
            const QString missing = m_classroom.account().database + u"_missing"_s;
            server = server.with(u"dbname"_s, missing);
            QFile passwords(PostgresServer::passwordFile());
            QVERIFY(passwords.open(QIODevice::Append));
            passwords.write(u"127.0.0.1:%1:%2:%3:%4\n"_s.arg(ServerClassroom::server(nullptr)->port())
                                .arg(missing, m_classroom.account().user, m_classroom.account().password)
                                .toUtf8());
        } else {
            ServerClassroom empty;
            QString why;
            QVERIFY2(empty.makeEmpty(&why), qPrintable(why));
            server = empty.connection();
        }
        const std::optional<AppError> refusal = failureOf([&] { Database::open(server); });
        QVERIFY(refusal);
        QVERIFY2(refusal->description().contains(expected), qPrintable(refusal->description()));
        QVERIFY2(refusal->description().contains(server.description()), qPrintable(refusal->description()));
    }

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
        const ServerSetup::Initialised made = ServerSetup::init(admin, QString());
        QCOMPARE(made.role, role);
        QVERIFY(made.roleMade);
        const QString teacher = database + u"_teacher"_s;
        {
            // A statement of this kind cannot be prepared: run as it is.
            PsqlConnection superuser;
            QVERIFY2(postgres->openAsSuperuser(superuser, database, &why), qPrintable(why));
            QSqlQuery create(superuser.db());
            QVERIFY2(create.exec(u"CREATE ROLE %1 LOGIN PASSWORD 'pw-%1' IN ROLE %2"_s.arg(teacher, role)),
                     qPrintable(create.lastError().text()));
        }
        QFile passwords(PostgresServer::passwordFile());
        QVERIFY(passwords.open(QIODevice::Append));
        passwords.write(
            u"127.0.0.1:%1:%2:%3:pw-%3\n"_s.arg(postgres->port()).arg(database, teacher).toUtf8());
        passwords.close();

        const ServerConnection asTeacher = empty.connection().with(u"user"_s, teacher);
        std::unique_ptr<Database> db = Database::open(asTeacher);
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
            QCOMPARE(query.lastError().nativeErrorCode(), u"42501"_s);
        }
        const auto counted = postgres->superuserRows(
            database, u"SELECT %1 FROM %2"_s.arg(ServerSchema::quoted(u"序號"_s),
                                                 ServerSchema::quoted(ServerSchema::counterTable())));
        QVERIFY(counted.at(0).at(0).toLongLong() > 0);
        // A second init of the same database changes nothing and says why.
        const std::optional<AppError> again = failureOf([&] { ServerSetup::init(admin, QString()); });
        QVERIFY(again);
        QVERIFY2(again->description().contains(u"已經有資料表"_s), qPrintable(again->description()));
    }

    void aDroppedConnectionIsReportedAndNothingHalfStored()
    {
        PostgresServer* postgres = ServerClassroom::server(nullptr);
        std::unique_ptr<Database> db = Database::openClassroom();
        addCase(*db, 1, u"一"_s);
        QSqlQuery pid(db->connection());
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        const qint64 backend = pid.value(0).toLongLong();
        pid.finish();
        const std::optional<AppError> failure = failureOf([&] {
            Database::WriteTransaction transaction(*db);
            std::unique_ptr<Recordset> rs = db->OpenRecordset(Hosts);
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"2"_s);
            rs->Update();
            postgres->superuserRows(m_classroom.account().database, u"SELECT pg_terminate_backend(?)"_s,
                                    {backend});
            transaction.commit();
        });
        QVERIFY(failure);
        QVERIFY2(failure->description().contains(m_classroom.connection().description()),
                 qPrintable(failure->description()));
        QVERIFY2(failure->description().contains(u"連線中斷"_s), qPrintable(failure->description()));
        const auto stored =
            postgres->superuserRows(m_classroom.account().database,
                                    u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
                                        Schema::quotedName(Schema::GroupNumber), Schema::quotedName(Hosts)));
        QCOMPARE(stored.size(), std::size_t(1));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    ServerClassroom m_classroom;
};

QTEST_GUILESS_MAIN(TestServerEngine)
#include "test_server_engine.moc"
