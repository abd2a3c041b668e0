// Checks a database file against the file contract of docs/database.md and SQLite's own integrity
// check, and says what it found.
#pragma once

#include <QString>
#include <QStringList>

namespace DatabaseCheck {

struct Report
{
    QStringList passed;   // what is as it should be
    QStringList problems; // what stops the program or means damage
    QStringList warnings; // values other tools stored outside the contract; the program copes
    bool sound() const { return problems.isEmpty(); }
    // For the console: a line for each finding, what it quotes of the file as
    // ConsoleText::oneLine shows it.
    QString text(const QString& path) const;
};

// Only reads the file.
Report check(const QString& path);

} // namespace DatabaseCheck
