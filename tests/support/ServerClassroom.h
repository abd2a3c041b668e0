// A classroom on the tests' own PostgreSQL server: a fresh database made by server init, named by
// the connection file of the test's data folder.
#pragma once

#include "PostgresServer.h"
#include "storage/ServerConnection.h"

#include <QString>
#include <optional>

class ServerClassroom
{
public:
    // The server of this test program, started at the first call and stopped as the program
    // ends; nothing when it cannot be started (why says so).
    static PostgresServer* server(QString* why);

    // A new database and login role, set up by server init with that role as the program's, and
    // server.conf written into the data folder now set (a TemporaryDataHome's). False with why.
    [[nodiscard]] bool make(QString* why);
    // The same database without the classroom's tables.
    [[nodiscard]] bool makeEmpty(QString* why);

    const PostgresServer::Account& account() const { return m_account; }
    ServerConnection connection() const;
    // The connection file's text.
    QString connectionText() const;
    // Writes the connection file into the data folder; false when it cannot.
    [[nodiscard]] bool writeConnectionFile() const;

private:
    PostgresServer::Account m_account;
};
