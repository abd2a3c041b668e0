/*
 * Lets the same test run against SQLite or PostgreSQL. The environment variable picks the engine
 * when a classroom is made; after that openConnection(), classroomState() and the trigger helpers
 * go by whether the data folder has a connection file, and functions handed a connection go by its
 * driver. beginWrite() and holdTable() leave a transaction open when they succeed, for the caller
 * to end.
 */
#include "TestEngine.h"

#include "ServerClassroom.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/ServerConnection.h"
#include "storage/ServerSchema.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

bool run(QSqlDatabase& connection, const QString& sql)
{
    // Unprepared: the server prepares no BEGIN or SET.
    QSqlQuery query(connection);
    if (query.exec(sql))
        return true;
    qWarning() << "exec failed:" << sql << query.lastError().text();
    return false;
}

bool isServer(const QSqlDatabase& connection)
{
    return connection.driverName() == u"QPSQL"_s;
}

} // namespace

namespace TestEngine {

bool onServer()
{
    return qEnvironmentVariable("CLASSROOM_TEST_ENGINE") == u"server"_s;
}

bool makeClassroom(QString* why)
{
    if (!DataFolder::ensureExists()) {
        *why = u"cannot make the data folder "_s + DataFolder::path();
        return false;
    }
    if (onServer()) {
        ServerClassroom classroom;
        return classroom.make(why);
    }
    try {
        Database::create(DataFolder::databasePath());
    } catch (const AppError& e) {
        *why = e.description();
        return false;
    }
    return true;
}

QString classroomPath()
{
    if (const std::optional<ServerConnection> server = ServerConnection::fromDataFolder())
        return server->description();
    return DataFolder::databasePath();
}

QString screenshotFolder()
{
    return onServer() ? QStringLiteral(SCREENSHOT_DIR "/server") : QStringLiteral(SCREENSHOT_DIR);
}

QByteArray classroomState()
{
    if (!ServerConnection::fromDataFolder()) {
        QFile file(DataFolder::databasePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A random name, because addDatabase() replaces a connection that already has the name given.
    const QString name = u"state-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    QByteArray state;
    {
        // The inner scope ends the query and the handle before removeDatabase(), which needs the
        // connection to be out of use.
        QSqlDatabase db = openConnection(name);
        QSqlQuery query(db);
        if (query.exec(u"SELECT %1 FROM %2"_s.arg(ServerSchema::quoted(u"序號"_s),
                                                  ServerSchema::quoted(ServerSchema::counterTable()))) &&
            query.next())
            state = query.value(0).toString().toUtf8();
        // The relation names are read only once the counter was, so an unreadable counter leaves
        // the state empty. They are sorted so that two calls on an unchanged classroom compare
        // equal: a counter of 7 with relations a and b gives "7 a,b".
        if (!state.isEmpty() &&
            query.exec(u"SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_catalog.pg_class "
                       u"WHERE relnamespace = current_schema()::regnamespace"_s) &&
            query.next())
            state += ' ' + query.value(0).toString().toUtf8();
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

QSqlDatabase openConnection(const QString& name, int lockWait)
{
    const std::optional<ServerConnection> server = ServerConnection::fromDataFolder();
    QSqlDatabase db = QSqlDatabase::addDatabase(server ? u"QPSQL"_s : u"QSQLITE"_s, name);
    if (server) {
        server->applyTo(db);
        // lock_timeout is a setting of the session, so it can be sent only once the connection is
        // open. A bare number means milliseconds, the same unit as SQLite's busy timeout below,
        // whose option must be set before open() instead.
        if (db.open())
            run(db, u"SET lock_timeout = %1"_s.arg(lockWait));
    } else {
        db.setDatabaseName(DataFolder::databasePath());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(lockWait));
        db.open();
    }
    return db;
}

// In SQLite, IMMEDIATE takes the write lock at BEGIN; a plain BEGIN would wait until the first
// write to ask for it.
bool beginWrite(QSqlDatabase& connection)
{
    if (!isServer(connection))
        return run(connection, u"BEGIN IMMEDIATE"_s);
    // Every writer of a classroom on the server holds this lock until its commit.
    if (!run(connection, u"BEGIN"_s))
        return false;
    if (run(connection, u"SELECT pg_catalog.pg_advisory_xact_lock(%1)"_s.arg(ServerSchema::writeLockKey())))
        return true;
    // A lock wait that times out leaves the transaction aborted, and PostgreSQL then refuses
    // further statements until it is rolled back. The lock itself belongs to the transaction, so
    // commit or rollback releases it.
    run(connection, u"ROLLBACK"_s);
    return false;
}

bool makeHistory(QSqlDatabase& connection)
{
    if (isServer(connection))
        return true;
    for (const QString& sql : Schema::historyCreateStatements()) {
        if (!run(connection, sql))
            return false;
    }
    return true;
}

// The statements must run in the order given: on the server the trigger names a function that has
// to exist first. OR REPLACE lets the function be made again when an earlier use left it behind.
QStringList refusingTrigger(const QString& table, const QString& event)
{
    const QString quoted = Schema::quotedName(table);
    if (!ServerConnection::fromDataFolder())
        return {u"CREATE TRIGGER keep BEFORE %1 ON %2 BEGIN SELECT RAISE(ABORT, 'kept'); END"_s.arg(event,
                                                                                                    quoted)};
    return {u"CREATE OR REPLACE FUNCTION keep() RETURNS trigger LANGUAGE plpgsql AS "
            u"$$ BEGIN RAISE EXCEPTION 'kept'; END $$"_s,
            u"CREATE TRIGGER keep BEFORE %1 ON %2 FOR EACH ROW EXECUTE FUNCTION keep()"_s.arg(event, quoted)};
}

// SQLite finds a trigger by its name alone, while PostgreSQL's trigger names belong to a table.
// The function keep() stays in the schema.
QString droppingTrigger(const QString& table)
{
    if (!ServerConnection::fromDataFolder())
        return u"DROP TRIGGER keep"_s;
    return u"DROP TRIGGER keep ON %1"_s.arg(Schema::quotedName(table));
}

bool holdTable(QSqlDatabase& connection, const QString& table)
{
    if (!isServer(connection))
        return run(connection, u"BEGIN EXCLUSIVE"_s);
    // LOCK TABLE works only inside a transaction and holds until that ends, so the caller's
    // rollback is what frees the table.
    if (!run(connection, u"BEGIN"_s))
        return false;
    if (run(connection, u"LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE"_s.arg(Schema::quotedName(table))))
        return true;
    run(connection, u"ROLLBACK"_s);
    return false;
}

bool holdCommits(QSqlDatabase& connection, const QString& table)
{
    const QString quoted = Schema::quotedName(table);
    if (!isServer(connection)) {
        // BEGIN by itself takes no lock in SQLite. The SELECT takes the read lock, and the open
        // transaction keeps it after this query object is gone.
        QSqlQuery read(connection);
        return run(connection, u"BEGIN"_s) && read.exec(u"SELECT count(*) FROM %1"_s.arg(quoted)) &&
               read.next();
    }
    // Checked as the commit begins, after every statement of the transaction went through.
    return run(connection, u"CREATE OR REPLACE FUNCTION held() RETURNS trigger LANGUAGE plpgsql AS "
                           u"$$ BEGIN RAISE EXCEPTION 'held'; END $$"_s) &&
           run(connection,
               u"CREATE CONSTRAINT TRIGGER held AFTER INSERT OR UPDATE OR DELETE ON %1 "
               u"DEFERRABLE INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION held()"_s.arg(quoted));
}

// Undoes holdCommits() on the same connection: the rollback ends the reader's transaction in the
// file, while on the server the trigger goes and the function held() stays for the next use to
// replace.
bool releaseCommits(QSqlDatabase& connection, const QString& table)
{
    if (!isServer(connection))
        return run(connection, u"ROLLBACK"_s);
    return run(connection, u"DROP TRIGGER held ON %1"_s.arg(Schema::quotedName(table)));
}

} // namespace TestEngine
