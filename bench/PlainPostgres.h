// The engine alone on a server: a bare libpq connection, the yardstick each server measurement
// stands beside.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QtGlobal>
#include <initializer_list>
#include <optional>
#include <vector>

struct pg_conn;
struct pg_result;

// A result that is cleared when it goes, read as the program reads one: texts parsed into values.
class PlainResult
{
public:
    explicit PlainResult(pg_result* result);
    ~PlainResult();
    PlainResult(PlainResult&& other) noexcept;
    PlainResult& operator=(PlainResult&&) = delete;
    PlainResult(const PlainResult&) = delete;
    PlainResult& operator=(const PlainResult&) = delete;

    int rows() const;
    int columns() const;
    bool isNull(int row, int column) const;
    const char* text(int row, int column) const;
    int length(int row, int column) const;
    // The cell as a whole number; nullopt for Null or a text that is none.
    std::optional<qint64> number(int row, int column) const;
    // Reads every cell into a value as the program's engine reads one: whole numbers and reals
    // parsed, bytes unescaped, texts copied out. Gives a sum of what was read, to keep.
    qint64 readValues() const;

private:
    pg_result* m_result;
};

// One statement as the program's connection sent it.
struct SentStatement
{
    QString sql;                                   // with $1, $2, ... where its values go
    std::vector<std::optional<QByteArray>> values; // as text; nullopt is Null
    // Sent as a prepared statement (through libpq, or through the driver's PREPARE and EXECUTE),
    // else as a plain query of its own (BEGIN, COMMIT, a lock).
    bool prepared = false;
};

class PlainPostgres
{
public:
    // Connects with libpq's connection string; aborts the run when it cannot (a broken yardstick
    // would only give a wrong figure).
    explicit PlainPostgres(const QByteArray& conninfo);
    ~PlainPostgres();
    PlainPostgres(const PlainPostgres&) = delete;
    PlainPostgres& operator=(const PlainPostgres&) = delete;

    pg_conn* handle() const { return m_connection; }
    // Prepares a statement under a name of this connection's own, with its parameters' types left
    // to the server, as the program prepares its statements; gives the name.
    QByteArray prepare(const QString& sql, int parameters);
    // Runs a prepared statement with text parameters (nullptr is Null); aborts on an error.
    PlainResult run(const QByteArray& statement, std::initializer_list<const char*> values = {});
    PlainResult runWith(const QByteArray& statement, const std::vector<std::optional<QByteArray>>& values);
    // A statement without parameters, unprepared (BEGIN, COMMIT, VACUUM).
    PlainResult exec(const char* sql);
    // Sends the statements in their order: a prepared one with PQexecPrepared, prepared on this
    // connection at its first use, the others with PQexec; every result read with readValues().
    // Gives the sum of what was read.
    qint64 send(const std::vector<SentStatement>& statements);
    // Waits on the connection's socket, up to milliseconds, until a notification of the channel
    // (one this connection LISTENs to) is in; false when none came.
    bool waitForNotification(const QByteArray& channel, int milliseconds);
    // COPY ... FROM STDIN: begun by its statement, given the rows in COPY's text format a part at
    // a time, and ended.
    void copyBegin(const QString& sql);
    void copyPut(const QByteArray& rows);
    void copyEnd();

private:
    [[noreturn]] void die(const char* what) const;
    PlainResult checked(pg_result* result, const char* what) const;

    pg_conn* m_connection = nullptr;
    int m_statements = 0;
    QHash<QString, QByteArray> m_prepared; // the name of each statement send() prepared, by its text
};
