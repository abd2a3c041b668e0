// Checks a database file against the file contract of docs/database.md and SQLite's own integrity
// check, and says what it found.
#pragma once

#include <QString>
#include <QStringList>

class ServerConnection;

namespace DatabaseCheck {

struct Report
{
    QString server;       // the server's description when it is a server's classroom that was checked
    QStringList passed;   // what is as it should be
    QStringList problems; // what stops the program or means damage
    QStringList warnings; // values other tools stored outside the contract; the program copes
    bool sound() const { return problems.isEmpty(); }
    // For the console: a line for each finding, what it quotes of the file as
    // ConsoleText::oneLine shows it. path names the file checked (not used for a server).
    QString text(const QString& path) const;
};

// Only reads the file.
Report check(const QString& path);
// The classroom on a server: what the program checks at the open (the six tables with their
// stored order, the maintenance columns, the history), then the same findings as of a file but
// SQLite's own: the columns, the values other tools stored, the history's kinds and endings. Only
// reads, as of one moment.
Report check(const ServerConnection& server);

} // namespace DatabaseCheck
