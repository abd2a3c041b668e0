#include "TestEngine.h"

#include "ServerClassroom.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/ServerConnection.h"
#include "storage/ServerSchema.h"

#include <QSqlError>
#include <QSqlQuery>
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

QSqlDatabase openConnection(const QString& name, int lockWait)
{
    const std::optional<ServerConnection> server = ServerConnection::fromDataFolder();
    QSqlDatabase db = QSqlDatabase::addDatabase(server ? u"QPSQL"_s : u"QSQLITE"_s, name);
    if (server) {
        server->applyTo(db);
        if (db.open())
            run(db, u"SET lock_timeout = %1"_s.arg(lockWait));
    } else {
        db.setDatabaseName(DataFolder::databasePath());
        db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(lockWait));
        db.open();
    }
    return db;
}

bool beginWrite(QSqlDatabase& connection)
{
    if (!isServer(connection))
        return run(connection, u"BEGIN IMMEDIATE"_s);
    // Every writer of a classroom on the server holds this lock until its commit.
    if (!run(connection, u"BEGIN"_s))
        return false;
    if (run(connection, u"SELECT pg_catalog.pg_advisory_xact_lock(%1)"_s.arg(ServerSchema::writeLockKey())))
        return true;
    run(connection, u"ROLLBACK"_s);
    return false;
}

} // namespace TestEngine
