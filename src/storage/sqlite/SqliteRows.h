// The rows of one table of an SQLite file in stored order, read and written through the engine's
// own API as CellValues: every value as the file keeps it, the rowid with it.
#pragma once

#include "storage/CellValue.h"

#include <QString>
#include <QStringList>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace SqliteRows {

// A column of a table as the file declares it.
struct DeclaredColumn
{
    QString name;
    QString type; // as written in CREATE TABLE; empty for none
};
// The table's columns in their order (generated ones left out: no row can be given a value for
// them). shownPath names the file in an error. Throws AppError.
std::vector<DeclaredColumn> declaredColumns(sqlite3* db, const QString& table, const QString& shownPath);
qint64 rowCount(sqlite3* db, const QString& table, const QString& shownPath);

// Every row of the table in rowid order, with the columns given (names the table reported).
class Reader
{
public:
    Reader(sqlite3* db, const QString& table, const QStringList& columns, const QString& shownPath);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next row: its rowid and a cell per column. False after the last. Throws AppError.
    bool next(qint64& rowid, std::vector<CellValue>& cells);

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_table;
    QString m_path;
    int m_columns = 0;
};

// Rows inserted with the rowid each is given, every value bound as the kind it is (the column's
// affinity then applies, as to any row a program inserts).
class Writer
{
public:
    Writer(sqlite3* db, const QString& table, const QStringList& columns, const QString& shownPath);
    ~Writer();
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Throws AppError.
    void insert(qint64 rowid, const std::vector<CellValue>& cells);

private:
    sqlite3* m_db;
    sqlite3_stmt* m_statement = nullptr;
    QString m_table;
    QString m_path;
};

} // namespace SqliteRows
