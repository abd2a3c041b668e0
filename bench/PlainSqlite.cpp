/*
 * Runs SQL straight on the sqlite3 library, with RAII owners for the connection and its
 * statements. A Statement prepares through the PlainSqlite it is given, then is stepped and reset.
 * A failed open, prepare, exec or step ends the process with status 2.
 */
#include "PlainSqlite.h"

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <sqlite3.h>

namespace {

[[noreturn]] void die(sqlite3* db, const char* what)
{
    std::fprintf(stderr, "classroom-bench: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no connection");
    std::exit(2);
}

} // namespace

PlainSqlite::PlainSqlite(const QString& path, bool readOnly)
{
    // No mutex, as Qt's driver opens the program's connection.
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    // SQLite normally hands back a handle even when opening fails, so die() can read its message;
    // a null one prints "no connection".
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
        die(m_db, "open");
    if (!readOnly)
        exec("PRAGMA journal_mode = DELETE");
    exec("PRAGMA synchronous = EXTRA");
}

PlainSqlite::~PlainSqlite()
{
    // Closing this way tolerates statements a prepare() caller has not finalized yet.
    sqlite3_close_v2(m_db);
}

sqlite3_stmt* PlainSqlite::prepare(const char* sql) const
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        die(m_db, sql);
    return stmt;
}

void PlainSqlite::exec(const char* sql) const
{
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        die(m_db, sql);
}

Statement::Statement(const PlainSqlite& db, const char* sql) : m_stmt(db.prepare(sql)) {}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

bool Statement::step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        die(sqlite3_db_handle(m_stmt), "step");
    return false;
}

void Statement::reset()
{
    // Bound values survive a reset; only the row position is lost.
    sqlite3_reset(m_stmt);
}
