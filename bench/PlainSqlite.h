// The engine alone: a bare sqlite3 connection, the yardstick each measurement of the program stands beside.
#pragma once

#include <QString>

struct sqlite3;
struct sqlite3_stmt;

class PlainSqlite
{
public:
    // Opens the file as the program's connection is opened: no mutex, journal DELETE, synchronous
    // EXTRA.
    explicit PlainSqlite(const QString& path, bool readOnly = false);
    ~PlainSqlite();
    PlainSqlite(const PlainSqlite&) = delete;
    PlainSqlite& operator=(const PlainSqlite&) = delete;

    sqlite3* handle() const { return m_db; }
    // Prepares a statement the caller finalizes; aborts the run on an error (a broken yardstick
    // would only give a wrong figure).
    sqlite3_stmt* prepare(const char* sql) const;
    void exec(const char* sql) const;

private:
    sqlite3* m_db = nullptr;
};

// Finalizes on scope exit.
class Statement
{
public:
    Statement(const PlainSqlite& db, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return m_stmt; }
    // One step that must succeed; true while it gives a row.
    bool step();
    void reset();

private:
    sqlite3_stmt* m_stmt;
};
