// The classroom's tables on a PostgreSQL server: how they are made, what keeps their stored order
// and tells every computer of a commit, and the rights of the program's role.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace ServerSchema {

// One table as the server keeps it: the columns in their order with the server's types, and
// after them the column rowid (bigint, the primary key), which keeps the stored order and the
// identity a record has in the SQLite file. It comes last so that a reading by position (SELECT *)
// sees the columns the file has, in the same places.
struct Table
{
    QString name;
    QStringList columns;
    QStringList types; // bigint, text, numeric, double precision or bytea, one per column
};

// The seven tables the program makes in a new SQLite file, with its own columns.
std::vector<Table> classroomTables();

// The server's type for a column an SQLite file declares as declaredType, by SQLite's own rules
// of affinity: INT… is bigint; CHAR, CLOB and TEXT are text; REAL, FLOA and DOUB are double
// precision; BLOB or no type is bytea; anything else is numeric.
QString typeForDeclared(const QString& declaredType);

// The table that counts commits ("變更序號", one row), the channel every commit notifies, and
// the key of the advisory lock every writer holds until it commits.
QString counterTable();
QString notifyChannel(); // classroom_changed
qint64 writeLockKey();

// The statements, in order, that make the tables (and the history's and the maintenance tables'
// indexes), the counter, its functions and triggers in schema (the current one, quoted by the
// caller's driver rules: a plain identifier as the server reports it) of an empty database:
// tableStatements, then completingStatements.
QStringList createStatements(const std::vector<Table>& tables, const QString& schema);
// The tables alone, without an index or a trigger: rows copied in between the two go in fast.
QStringList tableStatements(const std::vector<Table>& tables, const QString& schema);
// Everything else: the indexes, the counter, its functions, the triggers, the rights taken from
// PUBLIC.
QStringList completingStatements(const std::vector<Table>& tables, const QString& schema);

// The statements that make the history table again, as createStatements makes it with its index
// and triggers, in schema of a classroom that lacks it (another program dropped it): for a role
// that may create tables there and use the classroom's trigger functions.
QStringList historyCreateStatements(const QString& schema);

// The statements that give role (an existing role) what the program needs and nothing more:
// reading and writing the rows of the seven tables, reading the counter.
QStringList grantStatements(const std::vector<Table>& tables, const QString& schema, const QString& role);

// A number that changes with every commit other connections make: the counter less this
// session's own bumps (which the triggers keep in a setting of the session that rolls back with
// its transaction), and with the columns the schema's tables hold. Constant while nobody else
// commits or changes the schema, whatever this session writes.
QString commitTokenQuery();

// A name as an SQL identifier (the same quoting as Schema::quotedName).
QString quoted(const QString& name);

} // namespace ServerSchema
