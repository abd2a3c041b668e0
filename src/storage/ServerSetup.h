// Setting a classroom up on a PostgreSQL server, and what a server holds: for the admin tool.
#pragma once

#include "storage/ServerConnection.h"

#include <QString>
#include <QtGlobal>
#include <vector>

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
