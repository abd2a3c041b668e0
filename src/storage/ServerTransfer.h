// A whole classroom copied between an SQLite file and a PostgreSQL server, each way checked cell by
// cell before anything is kept: what server push and server pull do.
#pragma once

#include "storage/ServerConnection.h"
#include "storage/ServerSetup.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <vector>

namespace ServerTransfer {

// Told a line now and then while a copy takes longer than a second.
using Progress = std::function<void(const QString& line)>;

struct Table
{
    QString name;
    qint64 records = 0; // copied, and found the same on the other side
};

struct Pushed
{
    std::vector<Table> tables; // the seven, in the order of the file's schema
    ServerSetup::Initialised made;
};

// Copies the SQLite file (one the program opens) into the server's database, which must hold none
// of the classroom's tables, in one transaction: the six tables and the history (made with the
// program's columns when the file has none), each with the file's own columns in their order and
// the server's type for each declared type (ServerSchema::typeForDeclared), every row with its
// rowid and every value as it is; then the counter, the triggers, the indexes and the rights of
// role (as ServerSetup::init takes it). Before the commit every table is read back and compared
// with the file cell by cell. Throws AppError (naming the table, the rowid and the column of a
// value the server cannot hold as it is, or of a difference); nothing is then left on the server.
Pushed push(const QString& file, const ServerConnection& server, const QString& role,
            const Progress& progress);

struct Pulled
{
    std::vector<Table> tables; // the seven
};

// Writes the server's classroom, read as of one moment, into a new SQLite file at file: the seven
// tables with the server's columns (the rowid the file's own), the types back in SQLite's words,
// every row with its rowid and value; the indexes the program makes. The file is written beside
// file, compared with the server cell by cell and opened as the program opens it before it is put
// in place (over an existing file only when replaceExisting). Throws AppError; then nothing is
// left at file or beside it.
Pulled pull(const ServerConnection& server, const QString& file, bool replaceExisting,
            const Progress& progress);

} // namespace ServerTransfer
