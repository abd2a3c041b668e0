// A PostgreSQL server of the tests' own: a fresh cluster in a temporary folder, on the loopback only.
#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <source_location>
#include <vector>

class QTemporaryDir;

// A cluster made by initdb in a folder of its own, its postmaster a child of this process that
// listens on 127.0.0.1 at a free port and on a Unix socket in a private folder. TCP asks a
// password (scram-sha-256) of every role; the socket trusts the superuser, which the support uses
// for its own set-up. As root the folder belongs to the postgres user and the server runs as that
// user: PostgreSQL refuses to run as root.
//
// Nothing is left running however the test program ends: the destructor stops the server, and the
// postmaster gets SIGQUIT (an immediate shutdown that takes its backends with it) when the thread
// that started it ends, so a crashed or killed test program takes its server along. The folder of
// a killed program stays behind; start() removes those of programs that are gone.
//
// Linux for now: on other systems start() says it cannot.
class PostgresServer
{
public:
    PostgresServer();
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // Makes the cluster and starts it on a free port, trying another when the one chosen is taken
    // by the time the server binds it (many test programs start servers at once); firstPort, when
    // given, is tried first. False, with the reason in why, when it cannot: PostgreSQL or Qt's
    // driver not installed, no postgres user to run as, the server refusing to start (its log's
    // last lines).
    [[nodiscard]] bool start(QString* why, quint16 firstPort = 0);
    // Before start(): the server syncs every commit to disk and keeps PostgreSQL's own memory
    // settings, as a school's server does, for the benchmark program, where a save costs its
    // syncs. Without it the tests' server leaves the syncs out, for speed.
    void setDurable(bool durable) { m_durable = durable; }

    // A fast shutdown, a hard kill if that does not end it in time; then the folder goes.
    void stop();
    bool isRunning() const;

    QString host() const;
    quint16 port() const { return m_port; }
    QString socketDirectory() const;
    QString dataDirectory() const;
    // What the server writes about itself and, as far as it is told to, about its sessions.
    QString logFile() const;
    // The role initdb made, trusted on the socket only (it has no password for TCP).
    static QString superuser();

    // A fresh database owned by a fresh login role with a random password, for one test. The
    // password is also written into the password file.
    struct Account
    {
        QString database;
        QString user;
        QString password;
    };
    [[nodiscard]] std::optional<Account> createDatabase(QString* why);

    // libpq's password file (PGPASSFILE, which start() sets for this process, with every other
    // PG* variable of the environment taken away so that nothing of the user's reaches a test).
    // One file for all the servers of the process, a line for each account, as ~/.pgpass holds
    // them: host:port:database:user:password.
    static QString passwordFile();

    // Runs a statement as the superuser in database over the socket, with the values bound, and
    // gives every row. A statement that fails fails the calling test at the caller's line.
    std::vector<std::vector<QVariant>>
    superuserRows(const QString& database, const QString& sql, const QVariantList& values = {},
                  std::source_location where = std::source_location::current());

    // Kills the postmaster and every process of the cluster with SIGKILL, as a crash of the server
    // would, and waits until they are gone; the data and the port stay for restart().
    [[nodiscard]] bool kill(QString* why);
    // Starts the server again on the same data and the same port.
    [[nodiscard]] bool restart(QString* why);

    // The process ids of the server processes of a cluster that are alive now, read from /proc:
    // each has its working folder in the cluster's data folder.
    static QList<qint64> processesOf(const QString& dataDirectory);
    // The folders of the clusters of test programs that are gone, and whatever still runs in them.
    static void removeStaleClusters();
    // A TCP port of 127.0.0.1 that nothing listens on at the moment of the call; 0 when none.
    static quint16 freeLoopbackPort();

private:
    bool prepareFolder(QString* why);
    bool initdb(QString* why);
    // One try at the port: 1 ready, 0 the port was taken, -1 failed otherwise.
    int launch(quint16 port, QString* why);
    QString logTail() const;

    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_postmaster;
    QString m_binDir;
    quint16 m_port = 0;
    int m_databases = 0;
    bool m_durable = false;
};

// A QPSQL connection under a name of its own, removed again when the object goes; not yet open.
class PsqlConnection
{
public:
    PsqlConnection();
    ~PsqlConnection();
    PsqlConnection(const PsqlConnection&) = delete;
    PsqlConnection& operator=(const PsqlConnection&) = delete;
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};
