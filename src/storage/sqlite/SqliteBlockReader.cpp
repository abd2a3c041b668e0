#include "storage/sqlite/SqliteBlockReader.h"

#include "storage/Schema.h"
#include "storage/sqlite/SqliteEngine.h"

#include <QByteArray>
#include <cstring>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

// The cells keep SQLite's own type codes.
static_assert(RowBlock::Cell::integer == SQLITE_INTEGER && RowBlock::Cell::real == SQLITE_FLOAT &&
              RowBlock::Cell::text == SQLITE_TEXT && RowBlock::Cell::blob == SQLITE_BLOB &&
              RowBlock::Cell::null == SQLITE_NULL);

SqliteBlockReader::SqliteBlockReader(const SqliteEngine& engine, QString table,
                                     const std::vector<QString>& columns, const std::vector<char>& keepBytes)
    : m_engine(engine), m_table(std::move(table)), m_columns(columns), m_keepBytes(keepBytes)
{
}

SqliteBlockReader::~SqliteBlockReader() = default;

void SqliteBlockReader::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

sqlite3_stmt* SqliteBlockReader::statement(Statement kind)
{
    NativeStatement& statement = kind == Statement::Forward    ? m_forwardStatement
                                 : kind == Statement::Backward ? m_backwardStatement
                                 : kind == Statement::OneRow   ? m_rowStatement
                                                               : m_betweenStatement;
    if (statement)
        return statement.get();
    // Only the names the table itself reported, quoted: never anything typed.
    QString columns = u"rowid"_s;
    for (const QString& column : m_columns)
        columns += u", "_s + Schema::quotedName(column);
    const QString table = Schema::quotedName(m_table);
    const QString sql = kind == Statement::Forward
                            ? u"SELECT %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid"_s.arg(columns, table)
                        : kind == Statement::Backward
                            ? u"SELECT %1 FROM %2 WHERE rowid <= ?1 ORDER BY rowid DESC"_s.arg(columns, table)
                        : kind == Statement::OneRow
                            ? u"SELECT %1 FROM %2 WHERE rowid = ?1"_s.arg(columns, table)
                            : u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid < ?2 LIMIT 1"_s.arg(table);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v3(m_engine.native(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(prepared);
        m_engine.failNative(rc, u"讀取資料表「%1」"_s.arg(m_table));
    }
    statement.reset(prepared);
    return prepared;
}

Q_ALWAYS_INLINE void SqliteBlockReader::readCells(sqlite3_stmt* statement, std::size_t width,
                                                  const char* keepBytes, std::vector<RowBlock::Cell>& cells,
                                                  std::vector<char>& bytes)
{
    for (std::size_t slot = 0; slot < width; ++slot) {
        // The column's value object, read without a call per property through the statement;
        // this connection is only ever used from one thread.
        sqlite3_value* value = sqlite3_column_value(statement, int(slot) + 1);
        RowBlock::Cell cell;
        cell.type = sqlite3_value_type(value);
        switch (cell.type) {
        case SQLITE_INTEGER:
            cell.number = sqlite3_value_int64(value);
            break;
        case SQLITE_FLOAT: {
            const double real = sqlite3_value_double(value);
            std::memcpy(&cell.number, &real, sizeof real);
            break;
        }
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
            if (!keepBytes[slot]) {
                // Only whether it is empty is asked: the length, without the bytes. The file
                // holds UTF-8, so the length needs no conversion of the text.
                cell.length = sqlite3_value_bytes(value);
                break;
            }
            const auto* data = cell.type == SQLITE_TEXT
                                   ? reinterpret_cast<const char*>(sqlite3_value_text(value))
                                   : static_cast<const char*>(sqlite3_value_blob(value));
            cell.length = sqlite3_value_bytes(value);
            cell.number = qint64(bytes.size());
            if (cell.length > 0)
                bytes.insert(bytes.end(), data, data + cell.length);
            break;
        }
        default:
            break;
        }
        cells.push_back(cell);
    }
}

void SqliteBlockReader::readBlock(qint64 rowid, RowBlock::Direction direction, int rows,
                                  std::vector<qint64>& rowids, std::vector<RowBlock::Cell>& cells,
                                  std::vector<char>& bytes)
{
    // No upper bound in the query (it costs a comparison per row): rows past what a record set
    // visits may come along in the last block and are passed over by its seeks. No LIMIT either
    // (a count per row in the engine): the reading stops at the rows asked for.
    sqlite3_stmt* block =
        statement(direction == RowBlock::Direction::Forward ? Statement::Forward : Statement::Backward);
    sqlite3_bind_int64(block, 1, rowid);
    const std::size_t width = m_columns.size();
    const char* keepBytes = m_keepBytes.data();
    int rc = SQLITE_DONE;
    for (int row = 0; row < rows && (rc = sqlite3_step(block)) == SQLITE_ROW; ++row) {
        rowids.push_back(sqlite3_column_int64(block, 0));
        readCells(block, width, keepBytes, cells, bytes);
    }
    if (rc == SQLITE_ROW)
        rc = SQLITE_DONE; // stopped at the rows asked for
    // Reset at once: a statement left open would hold the read lock and keep others from writing.
    sqlite3_reset(block);
    if (rc != SQLITE_DONE)
        m_engine.failNative(rc, u"讀取資料表「%1」"_s.arg(m_table));
}

BlockReader::RowRead SqliteBlockReader::readRow(qint64 rowid, std::vector<RowBlock::Cell>& cells,
                                                std::vector<char>& bytes)
{
    sqlite3_stmt* row = statement(Statement::OneRow);
    sqlite3_bind_int64(row, 1, rowid);
    bool found = false;
    int rc = sqlite3_step(row);
    if (rc == SQLITE_ROW) {
        readCells(row, m_columns.size(), m_keepBytes.data(), cells, bytes);
        found = true;
        rc = sqlite3_step(row);
    }
    sqlite3_reset(row);
    if (rc != SQLITE_DONE)
        return RowRead::Failed;
    return found ? RowRead::Found : RowRead::Missing;
}

bool SqliteBlockReader::noRowBetween(qint64 low, qint64 high)
{
    sqlite3_stmt* between = statement(Statement::Between);
    sqlite3_bind_int64(between, 1, low);
    sqlite3_bind_int64(between, 2, high);
    const int rc = sqlite3_step(between);
    sqlite3_reset(between);
    return rc == SQLITE_DONE;
}
