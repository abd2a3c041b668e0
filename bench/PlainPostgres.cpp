/*
 * Wraps one libpq connection and its results, so that a statement is sent, checked and read back
 * with little work around the library calls. Results that return rows or a command status pass
 * through checked(), which ends the process on an error and otherwise hands the result to a
 * PlainResult that frees it. send() replays a list of statements in order, keeping the server-side
 * name of each prepared text in m_prepared. A COPY runs as copyBegin(), any number of copyPut()
 * calls, then copyEnd(), with no other statement in between.
 */
#include "PlainPostgres.h"

#include <QElapsedTimer>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <utility>

namespace {

// The server's type numbers (pg_type's oids, fixed since the first releases).
constexpr unsigned int BoolType = 16, ByteaType = 17, Int8Type = 20, Int2Type = 21, Int4Type = 23,
                       Float4Type = 700, Float8Type = 701, NumericType = 1700;

} // namespace

PlainResult::PlainResult(pg_result* result) : m_result(result) {}

PlainResult::~PlainResult()
{
    PQclear(m_result);
}

// The moved-from object is left with a null pointer, which PQclear accepts, so the result is freed
// once.
PlainResult::PlainResult(PlainResult&& other) noexcept : m_result(std::exchange(other.m_result, nullptr)) {}

int PlainResult::rows() const
{
    return PQntuples(m_result);
}

int PlainResult::columns() const
{
    return PQnfields(m_result);
}

// libpq gives an empty string for a Null cell, so only this call tells Null from an empty text.
bool PlainResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result, row, column) != 0;
}

// The pointer belongs to the result and dies with this object; copy the text to keep it longer.
const char* PlainResult::text(int row, int column) const
{
    return PQgetvalue(m_result, row, column);
}

int PlainResult::length(int row, int column) const
{
    return PQgetlength(m_result, row, column);
}

std::optional<qint64> PlainResult::number(int row, int column) const
{
    if (isNull(row, column))
        return std::nullopt;
    const char* begin = text(row, column);
    const char* end = begin + length(row, column);
    qint64 value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value);
    // The whole cell has to be digits with an optional minus: "12" gives 12, while "12.5", an
    // empty text or a number beyond 64 bits gives nullopt.
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// The sum adds numbers by value, true as 1, and texts and bytes by length: cells 7, true and "abc"
// give 7 + 1 + 3 = 11. Null cells add nothing.
qint64 PlainResult::readValues() const
{
    // The texts go where the engine's block keeps them: into one buffer, used again.
    static std::vector<char> bytes;
    // Clearing keeps the capacity, so later results rarely need a new allocation.
    bytes.clear();
    qint64 sum = 0;
    const int width = columns();
    for (int column = 0; column < width; ++column) {
        const unsigned int type = PQftype(m_result, column);
        for (int row = 0, count = rows(); row < count; ++row) {
            if (isNull(row, column))
                continue;
            const char* cell = text(row, column);
            const int size = length(row, column);
            switch (type) {
            case Int2Type:
            case Int4Type:
            case Int8Type: {
                qint64 value = 0;
                std::from_chars(cell, cell + size, value);
                sum += value;
                break;
            }
            case BoolType:
                sum += cell[0] == 't';
                break;
            case Float4Type:
            case Float8Type:
                sum += qint64(std::strtod(cell, nullptr));
                break;
            case NumericType: {
                qint64 value = 0;
                const auto [end, error] = std::from_chars(cell, cell + size, value);
                // A whole number stays exact through the integer parse. For "12.50" that parse
                // stops at the point, so the text is read again as a real and adds 12.
                sum +=
                    error == std::errc() && end == cell + size ? value : qint64(std::strtod(cell, nullptr));
                break;
            }
            case ByteaType: {
                std::size_t unescaped = 0;
                unsigned char* raw =
                    PQunescapeBytea(reinterpret_cast<const unsigned char*>(cell), &unescaped);
                // libpq allocates the unescaped copy, so it is copied into the buffer before
                // PQfreemem releases it.
                bytes.insert(bytes.end(), raw, raw + unescaped);
                PQfreemem(raw);
                break;
            }
            default:
                bytes.insert(bytes.end(), cell, cell + size);
                break;
            }
        }
    }
    return sum + qint64(bytes.size());
}

PlainPostgres::PlainPostgres(const QByteArray& conninfo) : m_connection(PQconnectdb(conninfo.constData()))
{
    if (PQstatus(m_connection) != CONNECTION_OK)
        die("connect");
    // As the program's connection: a commit is reported once the server has it on disk.
    exec("SET synchronous_commit = on");
}

PlainPostgres::~PlainPostgres()
{
    PQfinish(m_connection);
}

void PlainPostgres::die(const char* what) const
{
    std::fprintf(stderr, "classroom-bench: the server: %s: %s\n", what, PQerrorMessage(m_connection));
    std::exit(2);
}

PlainResult PlainPostgres::checked(pg_result* result, const char* what) const
{
    // libpq gives a null result when it could not even build one, for instance out of memory; that
    // counts as a fatal error, and the message then comes from the connection.
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "classroom-bench: the server: %s: %s\n", what,
                     result ? PQresultErrorMessage(result) : PQerrorMessage(m_connection));
        std::exit(2);
    }
    return PlainResult(result);
}

QByteArray PlainPostgres::prepare(const QString& sql, int parameters)
{
    // The counter goes up before use, so the names run plain_1, plain_2 and so on and do not
    // collide within the session.
    const QByteArray name = "plain_" + QByteArray::number(++m_statements);
    const QByteArray text = sql.toUtf8();
    checked(PQprepare(m_connection, name.constData(), text.constData(), parameters, nullptr),
            text.constData());
    return name;
}

PlainResult PlainPostgres::run(const QByteArray& statement, std::initializer_list<const char*> values)
{
    const std::vector<const char*> parameters(values);
    return checked(PQexecPrepared(m_connection, statement.constData(), int(parameters.size()),
                                  parameters.data(), nullptr, nullptr, 0),
                   statement.constData());
}

PlainResult PlainPostgres::runWith(const QByteArray& statement,
                                   const std::vector<std::optional<QByteArray>>& values)
{
    std::vector<const char*> parameters;
    parameters.reserve(values.size());
    // The pointers borrow from values, which outlives the call. An empty QByteArray still gives a
    // non-null pointer, so it is sent as an empty text and not as Null.
    for (const std::optional<QByteArray>& value : values)
        parameters.push_back(value ? value->constData() : nullptr);
    return checked(PQexecPrepared(m_connection, statement.constData(), int(parameters.size()),
                                  parameters.data(), nullptr, nullptr, 0),
                   statement.constData());
}

qint64 PlainPostgres::send(const std::vector<SentStatement>& statements)
{
    qint64 sum = 0;
    for (const SentStatement& statement : statements) {
        if (!statement.prepared) {
            sum += exec(statement.sql.toUtf8().constData()).readValues();
            continue;
        }
        // The SQL text is the key, and the parameter count is fixed by the first use; later
        // statements with the same text must bring as many values.
        auto name = m_prepared.constFind(statement.sql);
        if (name == m_prepared.constEnd())
            name = m_prepared.insert(statement.sql, prepare(statement.sql, int(statement.values.size())));
        sum += runWith(*name, statement.values).readValues();
    }
    return sum;
}

PlainResult PlainPostgres::exec(const char* sql)
{
    return checked(PQexec(m_connection, sql), sql);
}

bool PlainPostgres::waitForNotification(const QByteArray& channel, int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        // Input is taken in before any waiting: a notification libpq has already read off the
        // socket would not wake poll().
        if (PQconsumeInput(m_connection) != 1)
            die("LISTEN");
        while (PGnotify* notification = PQnotifies(m_connection)) {
            // The name is compared before the notification is freed. Those of other channels are
            // dropped, while any queued behind a match stay for the next call.
            const bool ours = channel == notification->relname;
            PQfreemem(notification);
            if (ours)
                return true;
        }
        // The wait shrinks with each wake-up: of 500 ms, 380 remain after 120. When poll() times
        // out, the loop still looks once more before giving up.
        const qint64 left = milliseconds - clock.elapsed();
        if (left <= 0)
            return false;
        pollfd socket{PQsocket(m_connection), POLLIN, 0};
        ::poll(&socket, 1, int(left));
    }
}

void PlainPostgres::copyBegin(const QString& sql)
{
    const QByteArray text = sql.toUtf8();
    PGresult* started = PQexec(m_connection, text.constData());
    // A started COPY reports PGRES_COPY_IN, which checked() would take for an error, so the status
    // is tested here.
    const bool ok = started && PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!ok)
        die(text.constData());
}

void PlainPostgres::copyPut(const QByteArray& rows)
{
    if (!rows.isEmpty() && PQputCopyData(m_connection, rows.constData(), int(rows.size())) != 1)
        die("COPY");
}

void PlainPostgres::copyEnd()
{
    if (PQputCopyEnd(m_connection, nullptr) != 1)
        die("COPY");
    // Errors in the rows themselves show up in this result. libpq then wants results read until it
    // returns null before the connection takes another command.
    checked(PQgetResult(m_connection), "COPY");
    // The end of the copy's results.
    while (PGresult* more = PQgetResult(m_connection))
        PQclear(more);
}
