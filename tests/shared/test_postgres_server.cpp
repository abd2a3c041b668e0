// The tests' own PostgreSQL server: a password over the loopback, the refusals told apart,
// notifications, a crash and a restart, and nothing left running after a stop or a killed program;
// an outside server shared by many objects, each dropping only what it made, and what stops an
// attach.
#include "PostgresServer.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// Whether the process runs still: an ended one is gone from /proc, or a zombie there.
bool running(qint64 pid)
{
    // The state is the letter after the process name, which stands in parentheses and may itself
    // hold blanks or parentheses. So the last ")" is searched and the letter two places on is
    // read: in "12 (postgres) S 1" that is the S. An unreadable or too short line counts as not
    // running.
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

void setUp(PsqlConnection& connection, quint16 port, const QString& user, const QString& database,
           const QString& password = {})
{
    // A numeric host makes libpq connect over TCP; without a host it would use the Unix socket,
    // where other rules of authentication apply.
    connection.db().setHostName(u"127.0.0.1"_s);
    connection.db().setPort(port);
    connection.db().setUserName(user);
    connection.db().setDatabaseName(database);
    // An empty password is not set at all, which leaves libpq to look into its password file.
    if (!password.isEmpty())
        connection.db().setPassword(password);
}

// Names an outside server in the environment, as a test script does, for as long as it lives;
// what the variables were before comes back after.
class OutsideServerNamed
{
public:
    OutsideServerNamed(const PostgresServer& server, const QString& admin, const QString& passwordFile)
    {
        set("CLASSROOM_TEST_PG_HOST", server.host());
        set("CLASSROOM_TEST_PG_PORT", QString::number(server.port()));
        set("CLASSROOM_TEST_PG_ADMIN", admin);
        set("PGPASSFILE", QDir::toNativeSeparators(passwordFile));
    }
    ~OutsideServerNamed()
    {
        for (const auto& [name, value] : m_before) {
            if (value)
                qputenv(name.constData(), *value);
            else
                qunsetenv(name.constData());
        }
    }
    OutsideServerNamed(const OutsideServerNamed&) = delete;
    OutsideServerNamed& operator=(const OutsideServerNamed&) = delete;

    void set(const char* name, const QString& value)
    {
        remember(name);
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char* name)
    {
        remember(name);
        qunsetenv(name);
    }

private:
    // The value before the first change, once for each variable.
    void remember(const char* name)
    {
        if (std::none_of(m_before.begin(), m_before.end(),
                         [name](const auto& kept) { return kept.first == QByteArrayView(name); }))
            m_before.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                        : std::nullopt);
    }

    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> m_before;
};

} // namespace

class TestPostgresServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The refusals are told apart by libpq's words, which follow the locale.
#ifdef LC_MESSAGES
        std::setlocale(LC_MESSAGES, "C");
#endif
        QString why;
        const bool started = m_server.start(&why);
        if (!started && !PostgresServer::startsHere())
            QSKIP(qPrintable(u"no test server: "_s + why));
        QVERIFY2(started, qPrintable(why));
        makeAdministrators();
    }

    void init()
    {
        QString why;
        // createDatabase answers nothing on failure and puts the reason into why; a failure here
        // keeps the test function from running.
        const std::optional<PostgresServer::Account> account = m_server.createDatabase(&why);
        QVERIFY2(account, qPrintable(why));
        m_account = *account;
    }

    void opensOverTheLoopbackWithThePasswordFile()
    {
        PsqlConnection connection;
        setUp(connection, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(connection.db().open(), qPrintable(connection.db().lastError().text()));
        QSqlQuery query(connection.db());
        // inet_server_addr() is Null over a Unix socket, so the loopback address proves the TCP
        // way. The count looks up this very session in pg_stat_ssl and must be 0, as the
        // connection is unencrypted.
        QVERIFY(query.exec(u"SELECT current_user, host(inet_server_addr()), "
                           "(SELECT count(*) FROM pg_stat_ssl WHERE pid = pg_backend_pid() AND ssl)"_s));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), m_account.user);
        QCOMPARE(query.value(1).toString(), u"127.0.0.1"_s);
        QCOMPARE(query.value(2).toInt(), 0);
    }

    void refusalsAreToldApart_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("expected");

        // The superuser of an own cluster has no password: the socket trusts it, TCP does not. On
        // an outside server every role has one: a role that no line of the password file names.
        const QString passwordless =
            m_server.isAttached() ? m_server.namePrefix() + u"nobody"_s : m_server.superuser();
        QTest::newRow("wrong password")
            << QString() << u"not-the-password"_s << true << u"password authentication failed"_s;
        QTest::newRow("no password") << passwordless << QString() << true << u"no password supplied"_s;
        QTest::newRow("nothing listening") << QString() << QString() << false << u"Connection refused"_s;
    }

    void refusalsAreToldApart()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(bool, listening);
        QFETCH(QString, expected);

        // freeLoopbackPort gives a port on which nothing listens; 0 would mean that none was
        // found.
        const quint16 port = listening ? m_server.port() : PostgresServer::freeLoopbackPort();
        QVERIFY(port != 0);
        PsqlConnection connection;
        setUp(connection, port, user.isEmpty() ? m_account.user : user, m_account.database, password);
        QVERIFY(!connection.db().open());
        const QString error = connection.db().lastError().text();
        QVERIFY2(error.contains(expected), qPrintable(error));
        // The expected words alone would not do: the other two must be missing, or a program that
        // searches the text for them could take one refusal for another.
        for (const QString& other :
             {u"password authentication failed"_s, u"no password supplied"_s, u"Connection refused"_s}) {
            if (other != expected)
                QVERIFY2(!error.contains(other), qPrintable(error));
        }
    }

    void notificationCarriesItsPayload()
    {
        // Two sessions are needed, because a notification sent by the listening session itself
        // would be reported as SelfSource.
        PsqlConnection listener;
        PsqlConnection talker;
        setUp(listener, m_server.port(), m_account.user, m_account.database);
        setUp(talker, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(listener.db().open(), qPrintable(listener.db().lastError().text()));
        QVERIFY2(talker.db().open(), qPrintable(talker.db().lastError().text()));
        QSqlDriver* driver = listener.db().driver();
        QVERIFY(driver->hasFeature(QSqlDriver::EventNotifications));
        // The spy and the subscription both come before the sending: PostgreSQL delivers to
        // sessions that are already listening and does not keep the message for later ones.
        QSignalSpy spy(driver, qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                                   &QSqlDriver::notification));
        QVERIFY(driver->subscribeToNotification(u"classroom_changed"_s));

        QSqlQuery notify(talker.db());
        // pg_notify is a function and so takes bound values, which the NOTIFY statement does not.
        QVERIFY(notify.prepare(u"SELECT pg_notify(?, ?)"_s));
        notify.addBindValue(u"classroom_changed"_s);
        notify.addBindValue(u"電腦主機維修 第 12 組"_s);
        QVERIFY2(notify.exec(), qPrintable(notify.lastError().text()));

        // The driver notices the message through the event loop, which this macro keeps running
        // while it waits. The payload outside ASCII then shows that the encoding survives the way.
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 30000);
        QCOMPARE(spy.at(0).at(0).toString(), u"classroom_changed"_s);
        QCOMPARE(spy.at(0).at(1).value<QSqlDriver::NotificationSource>(), QSqlDriver::OtherSource);
        QCOMPARE(spy.at(0).at(2).toString(), u"電腦主機維修 第 12 組"_s);
    }

    // The superuser's set-up: what a test's role stored, read from outside; its session ended.
    void superuserSeesAndEndsSessions()
    {
        PsqlConnection connection;
        setUp(connection, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(connection.db().open(), qPrintable(connection.db().lastError().text()));
        QSqlQuery write(connection.db());
        QVERIFY(write.exec(u"CREATE TABLE seen (note text)"_s));
        QVERIFY(write.exec(u"INSERT INTO seen VALUES ('電腦主機')"_s));

        // Read over another session, so the row must have been committed; the query runs without a
        // transaction of its own and commits by itself.
        const auto stored = m_server.superuserRows(m_account.database, u"SELECT note FROM seen"_s);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0][0].toString(), u"電腦主機"_s);
        // The call goes through the postgres database as another role, so its own session does not
        // match the filter. With a timeout of 30000 milliseconds pg_terminate_backend waits until
        // the session has ended and answers true if it did.
        const auto ended = m_server.superuserRows(
            u"postgres"_s,
            u"SELECT pg_terminate_backend(pid, 30000) FROM pg_stat_activity WHERE usename = ? AND datname = ?"_s,
            {m_account.user, m_account.database});
        QCOMPARE(ended.size(), std::size_t(1));
        QVERIFY(ended[0][0].toBool());
        // The client object still counts itself as connected; the lost session shows at the next
        // statement.
        QSqlQuery after(connection.db());
        QVERIFY(!after.exec(u"SELECT 1"_s));
    }

    void killedServerComesBackOnItsPort()
    {
        if (m_server.isAttached())
            QSKIP("an outside server is not the tests' to kill");
        PsqlConnection old;
        setUp(old, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(old.db().open(), qPrintable(old.db().lastError().text()));
        QSqlQuery write(old.db());
        QVERIFY(write.exec(u"CREATE TABLE kept (note text)"_s));
        QVERIFY(write.exec(u"INSERT INTO kept VALUES ('before the crash')"_s));
        const QList<qint64> before = PostgresServer::processesOf(m_server.dataDirectory());
        QVERIFY(!before.isEmpty());
        const quint16 port = m_server.port();

        QString why;
        QVERIFY2(m_server.kill(&why), qPrintable(why));
        for (const qint64 pid : before)
            QVERIFY2(!running(pid), qPrintable(u"process %1 outlived the kill"_s.arg(pid)));
        QSqlQuery stale(old.db());
        QVERIFY(!stale.exec(u"SELECT 1"_s));

        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(m_server.port(), port);
        PsqlConnection fresh;
        setUp(fresh, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(fresh.db().open(), qPrintable(fresh.db().lastError().text()));
        QSqlQuery read(fresh.db());
        QVERIFY(read.exec(u"SELECT note FROM kept"_s));
        QVERIFY(read.next());
        QCOMPARE(read.value(0).toString(), u"before the crash"_s);
    }

    // A second server in the same program, first sent to the port the first one holds; and what
    // its stop leaves.
    void secondServerTakesAnotherPortAndLeavesNothing()
    {
        if (m_server.isAttached())
            QSKIP("objects attached to an outside server share its port (see outsideServerIsShared)");
        QString why;
        auto second = std::make_unique<PostgresServer>();
        QVERIFY2(second->start(&why, m_server.port()), qPrintable(why));
        QVERIFY(second->port() != m_server.port());
        const std::optional<PostgresServer::Account> account = second->createDatabase(&why);
        QVERIFY2(account, qPrintable(why));
        PsqlConnection connection;
        setUp(connection, second->port(), account->user, account->database);
        QVERIFY2(connection.db().open(), qPrintable(connection.db().lastError().text()));
        const QString folder = QFileInfo(second->dataDirectory()).absolutePath();
        const QList<qint64> processes = PostgresServer::processesOf(second->dataDirectory());
        QVERIFY(!processes.isEmpty());
        const quint16 port = second->port();

        // Stopped with a session still open, as a failing test leaves it.
        second.reset();
        for (const qint64 pid : processes)
            QVERIFY2(!running(pid), qPrintable(u"process %1 outlived the stop"_s.arg(pid)));
        QVERIFY(!QFileInfo::exists(folder));
        PsqlConnection after;
        setUp(after, port, account->user, account->database);
        QVERIFY(!after.db().open());
        QVERIFY2(after.db().lastError().text().contains(u"Connection refused"_s),
                 qPrintable(after.db().lastError().text()));
        // The first server serves on.
        PsqlConnection first;
        setUp(first, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(first.db().open(), qPrintable(first.db().lastError().text()));
    }

    void killedProgramTakesItsServerAlong()
    {
        if (m_server.isAttached())
            QSKIP("an outside server outlives the test programs");
        QProcess helper;
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(POSTGRES_SERVER_HELPER));
        QVERIFY2(helper.waitForReadyRead(120000), "the helper gave no data folder");
        const QString data = QString::fromLocal8Bit(helper.readLine()).trimmed();
        QVERIFY(!data.isEmpty());
        QVERIFY(!PostgresServer::processesOf(data).isEmpty());

        helper.kill();
        QVERIFY(helper.waitForFinished(30000));
        QTRY_VERIFY_WITH_TIMEOUT(PostgresServer::processesOf(data).isEmpty(), 60000);
        // The folder stays behind the killed program until a start clears it.
        PostgresServer::removeStaleClusters();
        QVERIFY(!QFileInfo::exists(QFileInfo(data).absolutePath()));
    }

    void startSaysWhatIsMissing()
    {
        if (m_server.isAttached())
            QSKIP("no cluster is made where an outside server is named");
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        qputenv("CLASSROOM_PG_BINDIR", QFile::encodeName(empty.path()));
        PostgresServer server;
        QString why;
        const bool started = server.start(&why);
        qunsetenv("CLASSROOM_PG_BINDIR");
        QVERIFY(!started);
        QVERIFY2(why.contains(u"initdb"_s) && why.contains(u"postgresql-15"_s), qPrintable(why));
    }

    // What stops an attach, said without the password. A wrong password taken first stays in
    // the process's password file no longer than until the next attach.
    void attachingSaysWhatIsWrong_data()
    {
        QTest::addColumn<QString>("variable"); // set to value, or taken away when value is null
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");

        QTest::newRow("not the loopback") << u"CLASSROOM_TEST_PG_HOST"_s << u"192.0.2.7"_s << u"loopback"_s;
        QTest::newRow("no port") << u"CLASSROOM_TEST_PG_PORT"_s << u"5432x"_s << u"no port"_s;
        QTest::newRow("no password file") << u"PGPASSFILE"_s << QString() << u"PGPASSFILE"_s;
        QTest::newRow("administrator not in the file")
            << u"CLASSROOM_TEST_PG_ADMIN"_s << m_server.namePrefix() + u"stranger"_s << u"no line for"_s;
        QTest::newRow("wrong password")
            << u"PGPASSFILE"_s << m_passwords.filePath(u"wrong"_s) << u"password authentication failed"_s;
        QTest::newRow("nothing listening")
            << u"CLASSROOM_TEST_PG_PORT"_s << QString::number(PostgresServer::freeLoopbackPort())
            << u"cannot connect"_s;
    }
    void attachingSaysWhatIsWrong()
    {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        OutsideServerNamed outside(m_server, m_admin, m_passwords.filePath(u"pgpass"_s));
        const QByteArray name = variable.toLatin1();
        if (value.isNull())
            outside.unset(name.constData());
        else
            outside.set(name.constData(), value);
        PostgresServer server;
        QString why;
        QVERIFY(!server.start(&why));
        QVERIFY2(why.contains(expected), qPrintable(why));
        QVERIFY2(!why.contains(m_adminPassword), "the reason shows the password");
        QVERIFY(!server.isRunning() && !server.isAttached());
    }

    // Two objects on one outside server, as two test programs are: names of their own, one
    // object's databases, roles and open sessions gone at its stop, the other's untouched. With
    // an administrator that is no superuser too, which reads and ends the sessions of the roles it
    // made as a member of them.
    void outsideServerIsShared_data()
    {
        QTest::addColumn<bool>("superuser");
        QTest::newRow("superuser") << true;
        QTest::newRow("may make databases and roles") << false;
    }
    void outsideServerIsShared()
    {
        QFETCH(bool, superuser);
        OutsideServerNamed outside(m_server, superuser ? m_admin : m_creator,
                                   m_passwords.filePath(u"pgpass"_s));
        PostgresServer first;
        PostgresServer second;
        QString why;
        QVERIFY2(first.start(&why), qPrintable(why));
        QVERIFY2(second.start(&why), qPrintable(why));
        QVERIFY(first.isAttached() && second.isAttached());
        QCOMPARE(first.port(), m_server.port());
        const std::optional<PostgresServer::Account> mine = first.createDatabase(&why);
        QVERIFY2(mine, qPrintable(why));
        const std::optional<PostgresServer::Account> theirs = second.createDatabase(&why);
        QVERIFY2(theirs, qPrintable(why));
        QVERIFY(mine->database.startsWith(first.namePrefix()) &&
                theirs->database.startsWith(second.namePrefix()));
        QVERIFY(!first.namePrefix().startsWith(second.namePrefix()) &&
                !second.namePrefix().startsWith(first.namePrefix()));
        {
            PsqlConnection extra;
            QVERIFY2(first.openAsSuperuser(extra, mine->database, &why), qPrintable(why));
            QSqlQuery create(extra.db());
            QVERIFY2(create.exec(u"CREATE ROLE %1_program NOLOGIN"_s.arg(mine->database)),
                     qPrintable(create.lastError().text()));
        }

        PsqlConnection ended;
        PsqlConnection leftOpen;
        for (PsqlConnection* connection : {&ended, &leftOpen}) {
            setUp(*connection, first.port(), mine->user, mine->database);
            QVERIFY2(connection->db().open(), qPrintable(connection->db().lastError().text()));
        }
        QSqlQuery write(leftOpen.db());
        QVERIFY(write.exec(u"CREATE TABLE seen (note text)"_s));
        QVERIFY(write.exec(u"INSERT INTO seen VALUES ('印表機')"_s));
        const auto stored = first.superuserRows(mine->database, u"SELECT note FROM seen"_s);
        QCOMPARE(stored.size(), std::size_t(1));
        QCOMPARE(stored[0][0].toString(), u"印表機"_s);
        QSqlQuery pid(ended.db());
        QVERIFY(pid.exec(u"SELECT pg_backend_pid()"_s) && pid.next());
        const auto terminated =
            first.superuserRows(mine->database, u"SELECT pg_terminate_backend(?, 30000)"_s, {pid.value(0)});
        QCOMPARE(terminated.size(), std::size_t(1));
        QVERIFY(terminated[0][0].toBool());

        QVERIFY(!first.kill(&why));
        QVERIFY2(why.contains(u"outside server"_s), qPrintable(why));
        QVERIFY(!first.restart(&why));
        first.stop();
        QVERIFY(!first.isRunning());
        const auto left = [this](const QString& prefix) {
            return m_server
                .superuserRows(
                    u"postgres"_s,
                    u"SELECT (SELECT count(*) FROM pg_catalog.pg_database WHERE starts_with(datname, ?)),"
                    " (SELECT count(*) FROM pg_catalog.pg_roles WHERE starts_with(rolname, ?))"_s,
                    {prefix, prefix})
                .at(0);
        };
        QCOMPARE(left(first.namePrefix()), (std::vector<QVariant>{0LL, 0LL}));
        QCOMPARE(left(second.namePrefix()), (std::vector<QVariant>{1LL, 1LL}));
        PsqlConnection other;
        setUp(other, second.port(), theirs->user, theirs->database);
        QVERIFY2(other.db().open(), qPrintable(other.db().lastError().text()));
    }

private:
    // Two administrators of the server for the outside server's tests, with a password each in a
    // password file of their own (a colon and a backslash in it, escaped as libpq reads them): a
    // superuser, and a role that may make databases and roles. Their names start with the prefix
    // of m_server, whose stop drops them when it is an outside server itself.
    void makeAdministrators()
    {
        QVERIFY(m_passwords.isValid());
        m_admin = m_server.namePrefix() + u"admin"_s;
        m_creator = m_server.namePrefix() + u"creator"_s;
        m_adminPassword = u"pw:%1\\"_s.arg(QRandomGenerator::system()->generate64(), 0, 36);
        const QString creatorPassword = u"pw-%1"_s.arg(QRandomGenerator::system()->generate64(), 0, 36);
        PsqlConnection connection;
        QString why;
        QVERIFY2(m_server.openAsSuperuser(connection, u"postgres"_s, &why), qPrintable(why));
        for (const QString& sql :
             {u"CREATE ROLE %1 SUPERUSER LOGIN PASSWORD '%2'"_s.arg(m_admin, m_adminPassword),
              u"CREATE ROLE %1 CREATEDB CREATEROLE LOGIN PASSWORD '%2'"_s.arg(m_creator, creatorPassword)}) {
            QSqlQuery query(connection.db());
            QVERIFY2(query.exec(sql), qPrintable(query.lastError().text()));
        }
        const QString escaped =
            QString(m_adminPassword).replace(u"\\"_s, u"\\\\"_s).replace(u":"_s, u"\\:"_s);
        const QString host = m_server.host();
        const QString port = QString::number(m_server.port());
        // Any port for the administrator, so that a port nothing listens on is asked for its
        // password too; the first line that fits is the one taken.
        QVERIFY(writeLines(u"pgpass"_s,
                           {u"# the tests' administrators"_s, host + u":*:*:"_s + m_admin + u':' + escaped,
                            host + u':' + port + u":*:"_s + m_creator + u':' + creatorPassword}));
        QVERIFY(writeLines(u"wrong"_s, {host + u':' + port + u":postgres:"_s + m_admin + u":not-it"_s,
                                        host + u":*:*:"_s + m_admin + u':' + escaped}));
    }

    [[nodiscard]] bool writeLines(const QString& name, const QStringList& lines)
    {
        QFile file(m_passwords.filePath(name));
        return file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
               file.write((lines.join(u'\n') + u'\n').toUtf8()) > 0 && file.flush();
    }

    PostgresServer m_server;
    PostgresServer::Account m_account;
    QTemporaryDir m_passwords;
    QString m_admin;
    QString m_creator;
    QString m_adminPassword;
};

// No window is needed, but the application object is: the processes, the notifications and the
// timed waits use its event loop.
QTEST_GUILESS_MAIN(TestPostgresServer)
#include "test_postgres_server.moc"
