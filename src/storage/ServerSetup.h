// Setting a classroom up on a PostgreSQL server, and what a server holds: for the admin tool.
#pragma once

#include "storage/AppError.h"
#include "storage/ServerConnection.h"
#include "storage/ServerSchema.h"

#include <QString>
#include <QtGlobal>
#include <vector>

class PostgresEngine;

namespace ServerSetup {

// Makes the classroom's seven tables, the commit counter with its triggers, and the program's role
// with its rights, in one transaction, in the connection's database, which must hold none of them.
// role: the role the program's users log in as or are members of; empty gives
// "<database>_program". A role that does not exist is made (without login: a user logs in as a
// member of it); that needs the right to make roles. Throws AppError naming the server; then
// nothing was made.
struct Initialised
{
    QString role;
    bool roleMade = false;
};
Initialised init(const ServerConnection& server, const QString& role);

// A commit whose answer the connection lost: the server may have stored everything or nothing.
class CommitUncertain : public AppError
{
public:
    using AppError::AppError;
};

// What init and server push share: a classroom made in the engine's database, in one write
// transaction that is rolled back unless commit() is reached, whatever is thrown.
class NewClassroom
{
public:
    // Checks, without writing, that the database may take a classroom: a current schema to make
    // the tables in, none of the seven tables nor the counter, a plain role name (wanted, or
    // "<database>_program" when empty). command ("server init") is named in the refusal. Throws
    // AppError naming the server.
    NewClassroom(PostgresEngine& engine, const QString& wanted, const QString& command);
    ~NewClassroom();
    NewClassroom(const NewClassroom&) = delete;
    NewClassroom& operator=(const NewClassroom&) = delete;

    // Begins the transaction (holding the classroom's write lock), makes the role when it does not
    // exist, and creates the tables without their indexes and triggers.
    void createTables(const std::vector<ServerSchema::Table>& tables);
    // The indexes, the counter with its functions and triggers, and the role's rights, for the
    // tables createTables made.
    void completeTables();
    // Throws AppError, and CommitUncertain when the connection went before the server answered.
    void commit();

    const Initialised& made() const { return m_made; }

private:
    PostgresEngine& m_engine;
    QString m_schema;
    std::vector<ServerSchema::Table> m_tables;
    Initialised m_made;
    bool m_open = false;
};

// Whether a name may be a role: letters, digits and _, not starting with a digit, at most 63.
bool isPlainRoleName(const QString& role);

// What the server holds, for server status. Throws AppError naming the server.
struct Status
{
    QString server;  // ServerConnection::description()
    QString user;    // the role connected as
    QString version; // the server's version
    bool tls = false;
    qint64 commits = 0; // the counter of commits
    struct Table
    {
        QString name;
        qint64 rows = 0;
    };
    std::vector<Table> tables; // those of the seven the database holds, in their order
};
Status status(const ServerConnection& server);

} // namespace ServerSetup
