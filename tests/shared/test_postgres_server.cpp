// The tests' own PostgreSQL server: a password over the loopback, the refusals told apart,
// notifications, a crash and a restart, and nothing left running after a stop or a killed program.
#include "PostgresServer.h"

#include <QDir>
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

} // namespace

// One server serves the whole class, while init() gives each test an account and database of its
// own. A test that stops the shared server has to bring it back, as the later ones need it.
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
        // If the start fails, Qt Test runs none of the test functions, so they may take the server
        // as running.
        QVERIFY2(m_server.start(&why), qPrintable(why));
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
        // The data slot runs before init() has made the account, so an empty user stands for the
        // account's own and is filled in by the test.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("listening");
        QTest::addColumn<QString>("expected");

        // The superuser has no password: the socket trusts it, TCP does not.
        QTest::newRow("wrong password")
            << QString() << u"not-the-password"_s << true << u"password authentication failed"_s;
        QTest::newRow("no password") << PostgresServer::superuser() << QString() << true
                                     << u"no password supplied"_s;
        // No password is needed in this row, since the connection fails before the server could
        // ask for one.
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
        PsqlConnection old;
        setUp(old, m_server.port(), m_account.user, m_account.database);
        QVERIFY2(old.db().open(), qPrintable(old.db().lastError().text()));
        QSqlQuery write(old.db());
        QVERIFY(write.exec(u"CREATE TABLE kept (note text)"_s));
        QVERIFY(write.exec(u"INSERT INTO kept VALUES ('before the crash')"_s));
        // The process ids must be collected before the kill, as there is nothing left to list
        // after it.
        const QList<qint64> before = PostgresServer::processesOf(m_server.dataDirectory());
        QVERIFY(!before.isEmpty());
        const quint16 port = m_server.port();

        QString why;
        QVERIFY2(m_server.kill(&why), qPrintable(why));
        for (const qint64 pid : before)
            QVERIFY2(!running(pid), qPrintable(u"process %1 outlived the kill"_s.arg(pid)));
        QSqlQuery stale(old.db());
        QVERIFY(!stale.exec(u"SELECT 1"_s));

        // The port has to stay the same, because programs that lost their connection will try
        // again where they were connected before.
        QVERIFY2(m_server.restart(&why), qPrintable(why));
        QCOMPARE(m_server.port(), port);
        // The old session died with the server, so a new one is opened with the same account.
        // Role, database and the committed row must have come through the crash.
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
        QString why;
        // Held by pointer, so that the test can end the server in the middle and look at what is
        // left.
        auto second = std::make_unique<PostgresServer>();
        // The second argument is the port to try first. It is taken by the first server, so the
        // start must get past that and settle on another.
        QVERIFY2(second->start(&why, m_server.port()), qPrintable(why));
        QVERIFY(second->port() != m_server.port());
        const std::optional<PostgresServer::Account> account = second->createDatabase(&why);
        QVERIFY2(account, qPrintable(why));
        PsqlConnection connection;
        setUp(connection, second->port(), account->user, account->database);
        QVERIFY2(connection.db().open(), qPrintable(connection.db().lastError().text()));
        // This is the folder around the data directory; the whole of it has to be gone after the
        // stop, not just the data.
        const QString folder = QFileInfo(second->dataDirectory()).absolutePath();
        // Folder, process ids and port are noted now, since the object that knows them is
        // destroyed below.
        const QList<qint64> processes = PostgresServer::processesOf(second->dataDirectory());
        QVERIFY(!processes.isEmpty());
        const quint16 port = second->port();

        // Stopped with a session still open, as a failing test leaves it.
        second.reset();
        for (const qint64 pid : processes)
            QVERIFY2(!running(pid), qPrintable(u"process %1 outlived the stop"_s.arg(pid)));
        QVERIFY(!QFileInfo::exists(folder));
        // The refusal has to be "Connection refused": a failed login would mean that something
        // still listens on the port.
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
        QProcess helper;
        // The error output goes through to the test's own, while the standard output stays
        // readable for the one line that names the data folder.
        helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        helper.start(QStringLiteral(POSTGRES_SERVER_HELPER));
        QVERIFY2(helper.waitForReadyRead(120000), "the helper gave no data folder");
        const QString data = QString::fromLocal8Bit(helper.readLine()).trimmed();
        QVERIFY(!data.isEmpty());
        // Checks that the server does run at this point; without it the wait for an empty list
        // below would prove nothing.
        QVERIFY(!PostgresServer::processesOf(data).isEmpty());

        // On Unix this is SIGKILL, so the helper cannot run a destructor or handler. Its server
        // must end without the helper's doing.
        helper.kill();
        QVERIFY(helper.waitForFinished(30000));
        // The server is no child of this program and cannot be waited for, so its processes are
        // polled by the data folder. The clearing comes after that, when the cluster is no longer
        // in use.
        QTRY_VERIFY_WITH_TIMEOUT(PostgresServer::processesOf(data).isEmpty(), 60000);
        // The folder stays behind the killed program until a start clears it.
        PostgresServer::removeStaleClusters();
        QVERIFY(!QFileInfo::exists(QFileInfo(data).absolutePath()));
    }

    void startSaysWhatIsMissing()
    {
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        // An empty folder in place of the PostgreSQL programs makes the start fail at a known
        // point.
        qputenv("CLASSROOM_PG_BINDIR", QFile::encodeName(empty.path()));
        PostgresServer server;
        QString why;
        const bool started = server.start(&why);
        // Taken back before the checks, which leave the function when they fail; the variable
        // would otherwise spoil later starts in this process.
        qunsetenv("CLASSROOM_PG_BINDIR");
        QVERIFY(!started);
        // The reason has to name both the missing program and the package that brings it.
        QVERIFY2(why.contains(u"initdb"_s) && why.contains(u"postgresql-15"_s), qPrintable(why));
    }

private:
    PostgresServer m_server;
    // Replaced by init() before each test; the account belongs to m_server and does not fit a
    // second server, which needs one of its own.
    PostgresServer::Account m_account;
};

// No window is needed, but the application object is: the processes, the notifications and the
// timed waits use its event loop.
QTEST_GUILESS_MAIN(TestPostgresServer)
#include "test_postgres_server.moc"
