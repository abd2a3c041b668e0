/*
 * Reads the rows of one table in rowid order and packs them into flat vectors: one cell per
 * column, with text and blob contents appended to a shared byte buffer. Each read asks for its
 * statement by kind, which is prepared on first use and again when the engine's connection
 * generation changes, then runs it and hands the rows to one decoder. The decoder depends on the
 * column types, taken from the first good result, so these must be filled before it runs. The
 * output vectors are only appended to, never cleared.
 */
#include "storage/postgres/PostgresBlockReader.h"

#include "storage/Schema.h"
#include "storage/postgres/NumericText.h"
#include "storage/postgres/PostgresEngine.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <libpq-fe.h>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Frees the result when its owner leaves scope, also when an exception passes through.
struct ClearResult
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

// The server's type numbers (pg_type's oids, fixed since the first releases).
constexpr unsigned int BoolType = 16, ByteaType = 17, Int8Type = 20, Int2Type = 21, Int4Type = 23,
                       Float4Type = 700, Float8Type = 701, NumericType = 1700;

// True only when the whole text is one number in the 64-bit range: "12" gives true, "12x" false.
bool parseInteger(const char* text, int length, qint64& number)
{
    const auto [end, error] = std::from_chars(text, text + length, number);
    return error == std::errc() && end == text + length;
}

// The bits of the real go into the cell's integer field, so number means nothing until type has
// been looked at: it holds an integer, the bits of a double, or an offset into the bytes.
void storeReal(RowBlock::Cell& cell, double real)
{
    cell.type = RowBlock::Cell::real;
    std::memcpy(&cell.number, &real, sizeof real);
}

} // namespace

// Prepares nothing yet. The engine and keepBytes are held by reference and must outlive the
// reader, while the columns are copied; keepBytes needs one entry per column, in the same order.
PostgresBlockReader::PostgresBlockReader(PostgresEngine& engine, QString table,
                                         const std::vector<QString>& columns,
                                         const std::vector<char>& keepBytes)
    : m_engine(engine), m_table(std::move(table)), m_columns(columns), m_keepBytes(keepBytes)
{
}

PostgresBlockReader::~PostgresBlockReader()
{
    // Only on the connection they were prepared on, and never where the failure of a statement
    // would end a transaction: a statement left prepared goes with its connection anyway.
    PGconn* connection = m_engine.native();
    for (const QByteArray& name : m_statements) {
        if (!name.isEmpty() && connection && m_generation == m_engine.generation() &&
            PQstatus(connection) == CONNECTION_OK && PQtransactionStatus(connection) == PQTRANS_IDLE)
            PQclear(PQexec(connection, QByteArray("DEALLOCATE " + name).constData()));
    }
}

// The reference returned points into m_statements. A failure to prepare throws an AppError from
// here, also through readRow and noRowBetween, which tell a failed run by their return value
// instead.
const QByteArray& PostgresBlockReader::statement(Statement kind)
{
    // A new connection knows none of the old names, so all four are dropped together and each is
    // prepared again when next asked for.
    if (m_generation != m_engine.generation()) {
        for (QByteArray& prepared : m_statements)
            prepared.clear();
        m_generation = m_engine.generation();
    }
    QByteArray& name = m_statements[static_cast<int>(kind)];
    if (!name.isEmpty())
        return name;
    // Only the names the table itself reported, quoted: never anything typed.
    QString columns = u"rowid"_s;
    // The rowid is column 0 of the result, so the field at slot 0 is result column 1; readCells
    // and the type lookups count on this shift.
    for (const QString& column : m_columns)
        columns += u", "_s + Schema::quotedName(column);
    const QString table = Schema::quotedName(m_table);
    // A block is one result: the server sends every row it selects, so the rows are limited here.
    const QString sql =
        kind == Statement::Forward
            ? u"SELECT %1 FROM %2 WHERE rowid >= $1 ORDER BY rowid LIMIT $2"_s.arg(columns, table)
        : kind == Statement::Backward
            ? u"SELECT %1 FROM %2 WHERE rowid <= $1 ORDER BY rowid DESC LIMIT $2"_s.arg(columns, table)
        : kind == Statement::OneRow
            ? u"SELECT %1 FROM %2 WHERE rowid = $1"_s.arg(columns, table)
            : u"SELECT rowid FROM %1 WHERE rowid > $1 AND rowid < $2 LIMIT 1"_s.arg(table);
    try {
        // The parameter count must match the placeholders in the SQL and the count given to
        // PQexecPrepared. When this throws, name stays empty and the next call tries again.
        name = m_engine.prepareNamed(sql, kind == Statement::OneRow ? 1 : 2);
    } catch (const AppError& e) {
        QString description = e.description();
        throw AppError(e.number(),
                       description.replace(u"準備讀取資料"_s, u"讀取資料表「%1」"_s.arg(m_table)));
    }
    return name;
}

// Appends exactly one cell per column, nulls included, so cells stay aligned: with 3 columns and
// vectors that began empty, row 2 of a block starts at cell 6.
void PostgresBlockReader::readCells(const pg_result* result, int row, std::vector<RowBlock::Cell>& cells,
                                    std::vector<char>& bytes) const
{
    const std::size_t width = m_columns.size();
    for (std::size_t slot = 0; slot < width; ++slot) {
        const int column = int(slot) + 1;
        RowBlock::Cell cell;
        // Must come before the value is read, since libpq gives an empty string for a null and the
        // two could not be told apart afterwards.
        if (PQgetisnull(result, row, column)) {
            cell.type = RowBlock::Cell::null;
            cells.push_back(cell);
            continue;
        }
        const char* text = PQgetvalue(result, row, column);
        const int length = PQgetlength(result, row, column);
        switch (m_types[slot]) {
        case Int2Type:
        case Int4Type:
        case Int8Type:
            cell.type = RowBlock::Cell::integer;
            parseInteger(text, length, cell.number);
            break;
        case BoolType:
            cell.type = RowBlock::Cell::integer;
            // The server writes a boolean as "t" or "f" in text format.
            cell.number = text[0] == 't' ? 1 : 0;
            break;
        case Float4Type:
        case Float8Type:
            storeReal(cell, std::strtod(text, nullptr));
            break;
        case NumericType: {
            // As SQLite's NUMERIC keeps a value: a whole number as an integer, else a real.
            const NumericText::Reading reading = NumericText::read(text, length);
            if (reading.kind == NumericText::Reading::Kind::Integer) {
                cell.type = RowBlock::Cell::integer;
                cell.number = reading.integer;
            } else {
                // NaN and numbers beyond a double's range come back as neither kind; strtod then
                // turns "NaN" into a real NaN.
                storeReal(cell, reading.kind == NumericText::Reading::Kind::Real
                                    ? reading.real
                                    : std::strtod(text, nullptr));
            }
            break;
        }
        case ByteaType: {
            cell.type = RowBlock::Cell::blob;
            std::size_t size = 0;
            // The value arrives escaped as text, so its length is not the blob's: the six
            // characters \x0102 unescape to two bytes. libpq allocates the buffer, which is freed
            // below once the bytes are copied.
            unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
            cell.length = int(size);
            // The length is recorded even when the bytes are not kept, so the size of a blob is
            // known without its contents.
            if (m_keepBytes[slot] && size > 0) {
                cell.number = qint64(bytes.size());
                bytes.insert(bytes.end(), raw, raw + size);
            }
            PQfreemem(raw);
            break;
        }
        // Every type not named above is kept as the server writes it. The length counts bytes, not
        // characters. With 10 bytes already in the buffer, a text of 5 gets number 10 and length
        // 5.
        default:
            cell.type = RowBlock::Cell::text;
            cell.length = length;
            if (m_keepBytes[slot]) {
                cell.number = qint64(bytes.size());
                if (length > 0)
                    bytes.insert(bytes.end(), text, text + length);
            }
            break;
        }
        cells.push_back(cell);
    }
}

// The start rowid is included, and Backward delivers the rows in descending order. With rowids 1,
// 2, 5, 9, a start of 5 and 2 rows, Forward gives 5, 9 and Backward 5, 2.
void PostgresBlockReader::readBlock(qint64 rowid, RowBlock::Direction direction, int rows,
                                    std::vector<qint64>& rowids, std::vector<RowBlock::Cell>& cells,
                                    std::vector<char>& bytes)
{
    const QByteArray& name =
        statement(direction == RowBlock::Direction::Forward ? Statement::Forward : Statement::Backward);
    const QByteArray from = QByteArray::number(rowid);
    // The server refuses a negative LIMIT, so a negative count asks for no rows.
    const QByteArray limit = QByteArray::number(std::max(rows, 0));
    const char* values[] = {from.constData(), limit.constData()};
    // Parameters go as text, and the final 0 asks for the result in text format, which readCells
    // needs.
    Result result(PQexecPrepared(m_engine.native(), name.constData(), 2, values, nullptr, nullptr, 0));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        m_engine.failResult(result.get(), u"讀取資料表「%1」"_s.arg(m_table));
    // A result describes its columns even when it has no rows, so an empty block is enough to
    // learn the types.
    if (m_types.empty()) {
        for (std::size_t slot = 0; slot < m_columns.size(); ++slot)
            m_types.push_back(PQftype(result.get(), int(slot) + 1));
    }
    const int found = PQntuples(result.get());
    for (int row = 0; row < found; ++row) {
        qint64 id = 0;
        parseInteger(PQgetvalue(result.get(), row, 0), PQgetlength(result.get(), row, 0), id);
        rowids.push_back(id);
        readCells(result.get(), row, cells, bytes);
    }
}

// Failed means the statement did not run, Missing that it ran and no row has this rowid; cells and
// bytes are untouched in both cases.
BlockReader::RowRead PostgresBlockReader::readRow(qint64 rowid, std::vector<RowBlock::Cell>& cells,
                                                  std::vector<char>& bytes)
{
    const QByteArray& name = statement(Statement::OneRow);
    const QByteArray id = QByteArray::number(rowid);
    const char* values[] = {id.constData()};
    Result result(PQexecPrepared(m_engine.native(), name.constData(), 1, values, nullptr, nullptr, 0));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        return RowRead::Failed;
    if (m_types.empty()) {
        for (std::size_t slot = 0; slot < m_columns.size(); ++slot)
            m_types.push_back(PQftype(result.get(), int(slot) + 1));
    }
    if (PQntuples(result.get()) == 0)
        return RowRead::Missing;
    readCells(result.get(), 0, cells, bytes);
    return RowRead::Found;
}

// Both ends are excluded: between 5 and 6 there is never a row, between 5 and 7 only 6 counts. A
// failed run gives false, so true is returned only when the server has confirmed the gap.
bool PostgresBlockReader::noRowBetween(qint64 low, qint64 high)
{
    const QByteArray& name = statement(Statement::Between);
    const QByteArray from = QByteArray::number(low);
    const QByteArray to = QByteArray::number(high);
    const char* values[] = {from.constData(), to.constData()};
    Result result(PQexecPrepared(m_engine.native(), name.constData(), 2, values, nullptr, nullptr, 0));
    return result && PQresultStatus(result.get()) == PGRES_TUPLES_OK && PQntuples(result.get()) == 0;
}
