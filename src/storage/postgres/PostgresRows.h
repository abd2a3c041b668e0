// The rows of one table on the server in stored order, copied in (COPY ... FROM STDIN) and read
// back (one row at a time, in the binary form) through libpq as CellValues.
#pragma once

#include "storage/CellValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class PostgresEngine;
struct pg_result;

namespace PostgresRows {

// What a server's column holds, as SQLite's kinds read it: bigint (or a smaller integer), double
// precision (or real), numeric, text (or varchar), bytea.
enum class Reading { Integer, Real, Numeric, Text, Blob };
// The reading of a type as the server names it (format_type: "bigint", "double precision",
// "character varying", ...); nothing for a type no SQLite kind holds as it is.
std::optional<Reading> readingOf(const QString& serverType);

// The rows of a table copied in, with the rowid each is given, in one COPY. The engine must be in
// a transaction: a copy left unfinished is cancelled, and with it the transaction.
class CopyIn
{
public:
    // columns and readings: the table's columns (without rowid) and what each holds. Throws
    // AppError.
    CopyIn(PostgresEngine& engine, const QString& table, const QStringList& columns,
           const std::vector<Reading>& readings);
    ~CopyIn();
    CopyIn(const CopyIn&) = delete;
    CopyIn& operator=(const CopyIn&) = delete;

    // Adds a row; nothing, or (adding nothing) the position of the first cell its column cannot
    // hold as it is: a text in a bigint column, a blob in a text column, a text with a NUL
    // character or that is no UTF-8. Throws AppError when the server fails.
    std::optional<qsizetype> add(qint64 rowid, const std::vector<CellValue>& cells);
    // Ends the copy. A row the server refused is named by its rowid and column. Throws AppError.
    void finish();

private:
    void send();
    [[noreturn]] void fail(const pg_result* result);

    PostgresEngine& m_engine;
    QString m_table;
    QStringList m_columns;
    std::vector<Reading> m_readings;
    std::vector<qint64> m_rowids; // by line of the copy, to name a refused row
    QByteArray m_pending;
    bool m_copying = false;
};

// Every row of a table in rowid order, read as the readings say.
class Reader
{
public:
    Reader(PostgresEngine& engine, const QString& table, const QStringList& columns,
           const std::vector<Reading>& readings);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // The next row: its rowid and a cell per column. False after the last. Throws AppError, also
    // for a numeric value SQLite keeps no number for (NaN).
    bool next(qint64& rowid, std::vector<CellValue>& cells);

private:
    void drain();

    PostgresEngine& m_engine;
    QString m_table;
    QStringList m_columns;
    std::vector<Reading> m_readings;
    bool m_running = false;
};

} // namespace PostgresRows
