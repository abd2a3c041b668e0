/*
 * Gives a test a classroom on one PostgreSQL server shared by the whole process. make() builds on
 * makeEmpty(), which gets the server, creates a database and role on it, keeps the account and
 * writes the connection file; make() then runs the server set-up in that database. The connection
 * text is built from the stored account and the server's port, so it names a database only after
 * makeEmpty() has stored one.
 */
#include "ServerClassroom.h"

#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/ServerSetup.h"

#include <QFile>
#include <memory>

using namespace Qt::Literals::StringLiterals;

PostgresServer* ServerClassroom::server(QString* why)
{
    static std::unique_ptr<PostgresServer> running;
    static QString failure;
    // A failed start is remembered in failure, so later calls give the same reason at once and do
    // not try again.
    if (!running && failure.isEmpty()) {
        auto started = std::make_unique<PostgresServer>();
        if (started->start(&failure))
            running = std::move(started);
        else if (failure.isEmpty())
            failure = u"the test server did not start"_s;
    }
    if (!running && why)
        *why = failure;
    return running.get();
}

bool ServerClassroom::makeEmpty(QString* why)
{
    PostgresServer* postgres = server(why);
    if (!postgres)
        return false;
    const std::optional<PostgresServer::Account> account = postgres->createDatabase(why);
    if (!account)
        return false;
    // Stored before the file is written, because connectionText() reads the account from here.
    m_account = *account;
    if (!writeConnectionFile()) {
        *why = u"cannot write %1"_s.arg(ServerConnection::filePath());
        return false;
    }
    return true;
}

bool ServerClassroom::make(QString* why)
{
    if (!makeEmpty(why))
        return false;
    try {
        ServerSetup::init(connection(), m_account.user);
    } catch (const AppError& e) {
        *why = e.description();
        return false;
    }
    return true;
}

QString ServerClassroom::connectionText() const
{
    PostgresServer* postgres = server(nullptr);
    return u"host=127.0.0.1 port=%1 dbname=%2 user=%3\n"_s.arg(postgres ? postgres->port() : 0)
        .arg(m_account.database, m_account.user);
}

ServerConnection ServerClassroom::connection() const
{
    return ServerConnection::parse(connectionText().toUtf8(), ServerConnection::filePath());
}

bool ServerClassroom::writeConnectionFile() const
{
    if (!DataFolder::ensureExists())
        return false;
    QFile file(ServerConnection::filePath());
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(connectionText().toUtf8()) == connectionText().toUtf8().size() && file.flush();
}
