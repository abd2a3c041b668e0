/*
 * Moves rows between CellValue cells and a PostgreSQL table, in through COPY's text form and out
 * through a binary query fetched one row at a time. readingOf maps a column's server type to a
 * Reading, and that Reading decides both how a cell is written and how a value is cast and decoded
 * on the way back. A CopyIn takes add for each row and then finish; destroyed before that, it
 * cancels the copy. A Reader is asked for next until it answers false. Both occupy the engine's
 * one libpq connection while they run, so no other statement may use it in between.
 */
#include "storage/postgres/PostgresRows.h"

#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/postgres/NumericText.h"
#include "storage/postgres/PostgresEngine.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <QtEndian>
#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ClearResult
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// Rows go to the server in pieces of about this many bytes.
constexpr qsizetype sendSize = 1 << 20;

// Writes the digits without regard to locale. to_chars adds no terminator, so the length comes
// from the returned pointer; the longest qint64 takes 20 characters, sign included.
void appendInteger(QByteArray& out, qint64 number)
{
    char digits[24];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr - digits);
}

// The shortest text that reads back as the same real; in fixed notation with a point for a whole
// number, so that a numeric column keeps it as a real and not as an integer.
void appendReal(QByteArray& out, double number, bool wholeWithPoint)
{
    // Infinity equals its own trunc, so without this branch a numeric column would be sent
    // "inf.0". NaN does not get here: appendCell refuses it first.
    if (std::isinf(number)) {
        out.append(number < 0 ? "-Infinity" : "Infinity");
        return;
    }
    const bool whole = wholeWithPoint && number == std::trunc(number);
    // Fixed notation spells out every digit: the largest double has 309 before the point, plus a
    // sign.
    char digits[400];
    const std::to_chars_result written =
        whole ? std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed)
              : std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr - digits);
    // With wholeWithPoint, 3.0 is written by to_chars as "3" and becomes "3.0" here, while 0.5
    // stays "0.5".
    if (whole)
        out.append(".0");
}

bool isServerText(const QByteArray& bytes)
{
    // The server keeps texts in UTF-8 and no NUL in any.
    if (bytes.contains('\0'))
        return false;
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of a state kept
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() converts nothing until its result is turned into a QString, so this assignment must
    // come before hasError() is asked.
    const QString decoded = decoder.decode(bytes);
    Q_UNUSED(decoded);
    return !decoder.hasError();
}

// In COPY's text form a tab ends a column, a newline ends a row and a backslash starts an escape,
// so each of them inside a text must be escaped. Doubling the backslash also keeps a text
// consisting of a backslash and N from being read as null.
void appendCopyText(QByteArray& out, const QByteArray& bytes)
{
    for (const char c : bytes) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            out.append(c);
            break;
        }
    }
}

// The value as COPY's text form gives it to a column of the reading; false when the column cannot
// hold it as it is (it would come back another value, or another kind of value).
bool appendCell(QByteArray& out, const CellValue& cell, PostgresRows::Reading reading)
{
    using Kind = CellValue::Kind;
    using Reading = PostgresRows::Reading;
    // Null fits every reading, so it is settled before the kinds are compared. The bare \N is
    // COPY's default mark for null.
    if (cell.kind == Kind::Null) {
        out.append("\\N");
        return true;
    }
    switch (reading) {
    case Reading::Integer:
        if (cell.kind != Kind::Integer)
            return false;
        appendInteger(out, cell.integer);
        return true;
    case Reading::Real:
        if (cell.kind != Kind::Real || std::isnan(cell.real))
            return false;
        appendReal(out, cell.real, false);
        return true;
    case Reading::Numeric:
        if (cell.kind == Kind::Integer) {
            appendInteger(out, cell.integer);
            return true;
        }
        if (cell.kind != Kind::Real || std::isnan(cell.real))
            return false;
        appendReal(out, cell.real, true);
        return true;
    case Reading::Text:
        if (cell.kind != Kind::Text || !isServerText(cell.bytes))
            return false;
        appendCopyText(out, cell.bytes);
        return true;
    case Reading::Blob:
        if (cell.kind != Kind::Blob)
            return false;
        // bytea's hex form, its backslash doubled for COPY.
        out.append("\\\\x");
        // The bytes 0A FF go out as \\x0aff, which COPY unescapes to \x0aff before bytea parses
        // it.
        out.append(cell.bytes.toHex());
        return true;
    }
    return false;
}

// The casts fix the binary width that Reader::next relies on: a smallint would otherwise arrive as
// two bytes, where next decodes exactly eight. A numeric is cast to text because its own binary
// form is not digits.
QString selected(const QString& column, PostgresRows::Reading reading)
{
    using Reading = PostgresRows::Reading;
    const QString name = Schema::quotedName(column);
    switch (reading) {
    case Reading::Integer:
        return name + u"::bigint"_s;
    case Reading::Real:
        return name + u"::double precision"_s;
    case Reading::Numeric:
    case Reading::Text:
        // A numeric's text is read as SQLite reads it (NumericText).
        return name + u"::text"_s;
    case Reading::Blob:
        return name;
    }
    return name;
}

} // namespace

namespace PostgresRows {

// The names are compared exactly, so a type with a modifier, such as numeric(10,2), gives nullopt
// just as an unknown type does.
std::optional<Reading> readingOf(const QString& serverType)
{
    if (serverType == u"bigint"_s || serverType == u"integer"_s || serverType == u"smallint"_s)
        return Reading::Integer;
    if (serverType == u"double precision"_s || serverType == u"real"_s)
        return Reading::Real;
    if (serverType == u"numeric"_s)
        return Reading::Numeric;
    if (serverType == u"text"_s || serverType == u"character varying"_s)
        return Reading::Text;
    if (serverType == u"bytea"_s)
        return Reading::Blob;
    return std::nullopt;
}

// Puts the connection into copy mode, or throws if the server refuses. The readings must match the
// columns one for one, as add looks them up by a cell's position.
CopyIn::CopyIn(PostgresEngine& engine, const QString& table, const QStringList& columns,
               const std::vector<Reading>& readings)
    : m_engine(engine), m_table(table), m_columns(columns), m_readings(readings)
{
    QStringList names;
    for (const QString& column : columns)
        names.append(Schema::quotedName(column));
    // The rowid comes last in the column list because add writes it after the cells.
    names.append(u"rowid"_s);
    const QByteArray sql =
        u"COPY %1 (%2) FROM STDIN"_s.arg(Schema::quotedName(table), names.join(u", "_s)).toUtf8();
    Result result(PQexec(m_engine.native(), sql.constData()));
    if (!result || PQresultStatus(result.get()) != PGRES_COPY_IN)
        m_engine.failResult(result.get(), u"寫入資料表「%1」"_s.arg(m_table));
    // Set only once the server has accepted the COPY; from here on the copy must be ended, by
    // finish or by the destructor.
    m_copying = true;
}

CopyIn::~CopyIn()
{
    if (!m_copying)
        return;
    // Given up: the server abandons the copy, and the transaction with it.
    PGconn* connection = m_engine.native();
    PQputCopyEnd(connection, "cancelled");
    // libpq takes no new command until PQgetResult has returned null.
    while (PGresult* result = PQgetResult(connection))
        PQclear(result);
}

// Queues one row, or returns the index of the first cell its column cannot hold. The cells 5 and
// null with rowid 7 become "5", tab, "\N", tab, "7", newline.
std::optional<qsizetype> CopyIn::add(qint64 rowid, const std::vector<CellValue>& cells)
{
    const qsizetype rowStart = m_pending.size();
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (!appendCell(m_pending, cells[i], m_readings[i])) {
            // Drops the cells of this row already written, so a refused row leaves no trace and
            // the copy can go on with the next one.
            m_pending.truncate(rowStart);
            return qsizetype(i);
        }
        m_pending.append('\t');
    }
    appendInteger(m_pending, rowid);
    m_pending.append('\n');
    // Kept for the whole copy, not just for the piece pending, because the server counts lines
    // from the start of the COPY and fail looks the rowid up by that count.
    m_rowids.push_back(rowid);
    if (m_pending.size() >= sendSize)
        send();
    return std::nullopt;
}

void CopyIn::send()
{
    if (m_pending.isEmpty())
        return;
    // A result of 1 means only that libpq took the data; the server's verdict on the rows is read
    // in finish.
    if (PQputCopyData(m_engine.native(), m_pending.constData(), int(m_pending.size())) != 1)
        fail(nullptr);
    m_pending.clear();
}

// Sends what is left, ends the copy and waits for the server's answer. Rows count as stored only
// when this returns without throwing.
void CopyIn::finish()
{
    send();
    PGconn* connection = m_engine.native();
    if (PQputCopyEnd(connection, nullptr) != 1)
        fail(nullptr);
    // Cleared before the result is judged, so that the destructor does not end the copy a second
    // time when fail throws.
    m_copying = false;
    Result result(PQgetResult(connection));
    const bool stored = result && PQresultStatus(result.get()) == PGRES_COMMAND_OK;
    // The refusal is kept aside while the remaining results are read off, since fail still needs
    // its fields.
    Result failed = stored ? nullptr : std::move(result);
    while (PGresult* more = PQgetResult(connection))
        PQclear(more);
    if (!stored)
        fail(failed.get());
}

// Throws through failResult in every case. A null result means libpq itself failed, and then the
// connection's own message is used.
void CopyIn::fail(const pg_result* result)
{
    // The server names the line of the copy it refused, and the column: the line is a row, by
    // its rowid.
    QString doing = u"寫入資料表「%1」"_s.arg(m_table);
    if (const char* context = result ? PQresultErrorField(result, PG_DIAG_CONTEXT) : nullptr) {
        // A trigger's words may come before the copy's own line.
        static const QRegularExpression line(u"^COPY [^,\\n]*, \\D*(\\d+)"_s,
                                             QRegularExpression::MultilineOption);
        const QRegularExpressionMatch found = line.match(QString::fromUtf8(context));
        const qsizetype index = found.hasMatch() ? found.captured(1).toLongLong() - 1 : -1;
        if (index >= 0 && index < qsizetype(m_rowids.size()))
            doing += u"的 rowid %1"_s.arg(m_rowids[std::size_t(index)]);
    }
    m_engine.failResult(result, doing);
}

// Sends the query without waiting for its rows. rowid is selected first, so the value for
// m_columns[i] arrives in result column i + 1.
Reader::Reader(PostgresEngine& engine, const QString& table, const QStringList& columns,
               const std::vector<Reading>& readings)
    : m_engine(engine), m_table(table), m_columns(columns), m_readings(readings)
{
    QStringList names{u"rowid"_s};
    for (qsizetype i = 0; i < columns.size(); ++i)
        names.append(selected(columns.at(i), readings[std::size_t(i)]));
    const QByteArray sql =
        u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(names.join(u", "_s), Schema::quotedName(table)).toUtf8();
    PGconn* connection = m_engine.native();
    // One row at a time, each value in its binary form: a real as its bits, a blob as its bytes.
    if (PQsendQueryParams(connection, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 1) != 1)
        m_engine.failResult(nullptr, u"讀取資料表「%1」"_s.arg(m_table));
    m_running = true;
    // Without it the whole table would come as one result, which next() takes for the end.
    if (PQsetSingleRowMode(connection) != 1) {
        // A constructor that throws gets no destructor call, so the query has to be drained here.
        drain();
        throw AppError(ErrorNumber::EngineFailure,
                       u"無法讀取資料表「%1」：伺服器的連線不能一次讀一筆。"_s.arg(m_table));
    }
}

Reader::~Reader()
{
    drain();
}

// Reads and discards whatever is still to come, which frees the connection when a reading is given
// up halfway. Calling it again does nothing.
void Reader::drain()
{
    if (!m_running)
        return;
    m_running = false;
    while (PGresult* result = PQgetResult(m_engine.native()))
        PQclear(result);
}

// Fills rowid and cells with the next row and returns true, or returns false at the end and on
// every call after it. A failure can still be thrown after some rows were delivered, so those rows
// alone do not make a complete table.
bool Reader::next(qint64& rowid, std::vector<CellValue>& cells)
{
    if (!m_running)
        return false;
    const QString doing = u"讀取資料表「%1」"_s.arg(m_table);
    Result result(PQgetResult(m_engine.native()));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_TUPLES_OK && PQntuples(result.get()) == 0) {
        // The end: an empty result, then none.
        drain();
        return false;
    }
    if (status != PGRES_SINGLE_TUPLE) {
        // Held past drain, because failResult reads the error from it.
        const Result failed = std::move(result);
        drain();
        m_engine.failResult(failed.get(), doing);
    }
    const PGresult* row = result.get();
    // Binary integers and reals arrive with the highest byte first: the bytes 00 00 00 00 00 00 01
    // 02 give 258. A value of any other length than eight bytes gives 0.
    const auto bigEndian64 = [row](int column) {
        quint64 bits = 0;
        if (PQgetlength(row, 0, column) == int(sizeof bits))
            bits = qFromBigEndian<quint64>(PQgetvalue(row, 0, column));
        return bits;
    };
    rowid = qint64(bigEndian64(0));
    cells.clear();
    for (int column = 1; column <= int(m_readings.size()); ++column) {
        if (PQgetisnull(row, 0, column)) {
            // A null still takes its place, so that cells stay in step with the columns.
            cells.emplace_back();
            continue;
        }
        const char* data = PQgetvalue(row, 0, column);
        const int length = PQgetlength(row, 0, column);
        switch (m_readings[std::size_t(column - 1)]) {
        case Reading::Integer:
            cells.push_back(CellValue::ofInteger(qint64(bigEndian64(column))));
            break;
        case Reading::Real: {
            const quint64 bits = bigEndian64(column);
            double real = 0;
            // Copies the bit pattern as it is; a cast from quint64 would convert the number
            // instead.
            std::memcpy(&real, &bits, sizeof real);
            cells.push_back(CellValue::ofReal(real));
            break;
        }
        case Reading::Numeric: {
            const NumericText::Reading number = NumericText::read(data, length);
            if (number.kind == NumericText::Reading::Kind::None) {
                const qint64 at = qint64(bigEndian64(0));
                // Only the results after this one are discarded; data points into the row still
                // held by result, so the message can quote it.
                drain();
                throw AppError(
                    ErrorNumber::TypeMismatch,
                    u"資料表「%1」rowid %2 的欄位「%3」是「%4」，不是 SQLite 存得下的數字。"_s.arg(m_table)
                        .arg(at)
                        .arg(m_columns.at(column - 1), QString::fromUtf8(data, length)));
            }
            cells.push_back(number.kind == NumericText::Reading::Kind::Integer
                                ? CellValue::ofInteger(number.integer)
                                : CellValue::ofReal(number.real));
            break;
        }
        case Reading::Text:
            cells.push_back(CellValue::ofText(QByteArray(data, length)));
            break;
        case Reading::Blob:
            cells.push_back(CellValue::ofBlob(QByteArray(data, length)));
            break;
        }
    }
    return true;
}

} // namespace PostgresRows
