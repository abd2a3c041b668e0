#include "storage/RowBlock.h"

#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/TableAccess.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <limits>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// Rows fetched per block: a walk over a whole table costs one query per block, not per field. A
// walk that goes on block after block gets longer blocks (each query starts with a search for its
// first row), up to the largest; any other read starts small again.
constexpr int blockRows = 512;
constexpr int largestBlockRows = 8192;
constexpr qint64 lowestRowid = std::numeric_limits<qint64>::min();
constexpr qint64 highestRowid = std::numeric_limits<qint64>::max();

} // namespace

RowBlock::RowBlock(const TableAccess& table, const std::vector<QString>& columns)
    : m_table(table), m_names(columns), m_changes(table.changeCounter())
{
    m_slotOf.assign(columns.size(), -1);
}

RowBlock::~RowBlock() = default;

void RowBlock::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

void RowBlock::releaseStatements()
{
    m_forwardStatement.reset();
    m_backwardStatement.reset();
    m_rowStatement.reset();
    m_betweenStatement.reset();
}

sqlite3_stmt* RowBlock::blockStatement(Statement kind)
{
    NativeStatement& statement = kind == Statement::Forward    ? m_forwardStatement
                                 : kind == Statement::Backward ? m_backwardStatement
                                 : kind == Statement::OneRow   ? m_rowStatement
                                                               : m_betweenStatement;
    if (statement)
        return statement.get();
    // Only the names the table itself reported, quoted: never anything typed.
    QString columns = u"rowid"_s;
    for (const int column : m_columns)
        columns += u", "_s + Schema::quotedName(m_names[static_cast<std::size_t>(column)]);
    const QString table = Schema::quotedName(m_table.table());
    const QString sql = kind == Statement::Forward
                            ? u"SELECT %1 FROM %2 WHERE rowid >= ?1 ORDER BY rowid"_s.arg(columns, table)
                        : kind == Statement::Backward
                            ? u"SELECT %1 FROM %2 WHERE rowid <= ?1 ORDER BY rowid DESC"_s.arg(columns, table)
                        : kind == Statement::OneRow
                            ? u"SELECT %1 FROM %2 WHERE rowid = ?1"_s.arg(columns, table)
                            : u"SELECT rowid FROM %1 WHERE rowid > ?1 AND rowid < ?2 LIMIT 1"_s.arg(table);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* prepared = nullptr;
    const int rc = sqlite3_prepare_v3(m_table.nativeHandle(), utf8.constData(), int(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(prepared);
        m_table.failNative(rc, u"讀取資料表「%1」"_s.arg(m_table.table()));
    }
    statement.reset(prepared);
    return prepared;
}

Q_ALWAYS_INLINE void RowBlock::readCells(sqlite3_stmt* statement, std::size_t width, std::vector<Cell>& cells)
{
    for (std::size_t slot = 0; slot < width; ++slot) {
        // The column's value object, read without a call per property through the statement;
        // this connection is only ever used from one thread.
        sqlite3_value* value = sqlite3_column_value(statement, int(slot) + 1);
        Cell cell;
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
            if (!m_slotKeepsBytes[slot]) {
                // Only whether it is empty is asked: the length, without the bytes. The file
                // holds UTF-8, so the length needs no conversion of the text.
                cell.length = sqlite3_value_bytes(value);
                break;
            }
            const auto* bytes = cell.type == SQLITE_TEXT
                                    ? reinterpret_cast<const char*>(sqlite3_value_text(value))
                                    : static_cast<const char*>(sqlite3_value_blob(value));
            cell.length = sqlite3_value_bytes(value);
            cell.number = qint64(m_bytes.size());
            if (cell.length > 0)
                m_bytes.insert(m_bytes.end(), bytes, bytes + cell.length);
            break;
        }
        default:
            break;
        }
        cells.push_back(cell);
    }
}

void RowBlock::fill(qint64 rowid, Direction direction)
{
    const bool forward = direction == Direction::Forward;
    const bool goingOn = forward && m_valid && m_fillDirection == Direction::Forward &&
                         m_high != highestRowid && rowid == m_high + 1;
    const int rows = goingOn ? std::min(largestBlockRows, m_rowsAsked * 2) : blockRows;
    m_valid = false;
    m_rowids.clear();
    m_cells.clear();
    m_bytes.clear();
    m_hint = 0;
    // No upper bound in the query (it costs a comparison per row): rows past what a record set
    // visits may come along in the last block and are passed over by its seeks. No LIMIT either
    // (a count per row in the engine): the reading stops at the rows asked for.
    sqlite3_stmt* statement = blockStatement(forward ? Statement::Forward : Statement::Backward);
    sqlite3_bind_int64(statement, 1, rowid);

    const std::size_t width = m_columns.size();
    m_rowids.reserve(std::size_t(rows));
    m_cells.reserve(std::size_t(rows) * width);
    m_unusedBytes = 0;
    int rc = SQLITE_DONE;
    for (int row = 0; row < rows && (rc = sqlite3_step(statement)) == SQLITE_ROW; ++row) {
        m_rowids.push_back(sqlite3_column_int64(statement, 0));
        readCells(statement, width, m_cells);
    }
    if (rc == SQLITE_ROW)
        rc = SQLITE_DONE; // stopped at the rows asked for
    const std::size_t count = m_rowids.size();
    // Reset at once: a statement left open would hold the read lock and keep others from writing.
    sqlite3_reset(statement);
    if (rc != SQLITE_DONE) {
        m_rowids.clear();
        m_cells.clear();
        m_bytes.clear();
        m_table.failNative(rc, u"讀取資料表「%1」"_s.arg(m_table.table()));
    }

    const bool full = m_rowids.size() == static_cast<std::size_t>(rows);
    if (forward) {
        m_low = rowid;
        m_high = full ? m_rowids.back() : highestRowid;
    } else {
        std::reverse(m_rowids.begin(), m_rowids.end());
        if (width > 0) {
            for (std::size_t r = 0; r < count / 2; ++r)
                std::swap_ranges(m_cells.begin() + static_cast<std::ptrdiff_t>(r * width),
                                 m_cells.begin() + static_cast<std::ptrdiff_t>((r + 1) * width),
                                 m_cells.begin() + static_cast<std::ptrdiff_t>((count - 1 - r) * width));
        }
        m_high = rowid;
        m_low = full ? m_rowids.front() : lowestRowid;
    }
    m_fillFrom = rowid;
    m_fillDirection = direction;
    m_rowsAsked = rows;
    m_filledAt = *m_changes;
    m_valid = true;
}

void RowBlock::include(const std::vector<int>& columns, ColumnUse use)
{
    const char keepBytes = use == ColumnUse::Value ? 1 : 0;
    bool added = false;
    bool widened = false;
    for (const int column : columns) {
        const int slot = m_slotOf[static_cast<std::size_t>(column)];
        if (slot < 0) {
            m_slotOf[static_cast<std::size_t>(column)] = static_cast<int>(m_columns.size());
            m_columns.push_back(column);
            m_slotKeepsBytes.push_back(keepBytes);
            added = true;
        } else if (keepBytes && !m_slotKeepsBytes[static_cast<std::size_t>(slot)]) {
            // Asked so far only whether it is empty, now for its value: the same query, read whole.
            m_slotKeepsBytes[static_cast<std::size_t>(slot)] = 1;
            widened = true;
        }
    }
    if (added)
        releaseStatements();
    if ((added || widened) && m_valid)
        fill(m_fillFrom, m_fillDirection);
}

qsizetype RowBlock::indexOf(qint64 rowid)
{
    const qsizetype n = static_cast<qsizetype>(m_rowids.size());
    if (m_hint >= 0 && m_hint < n && m_rowids[static_cast<std::size_t>(m_hint)] == rowid)
        return m_hint;
    const auto it = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
    if (it == m_rowids.end() || *it != rowid)
        return -1;
    m_hint = it - m_rowids.begin();
    return m_hint;
}

qsizetype RowBlock::firstFrom(qint64 rowid) const
{
    // A walk asks for the row after the one it stands on: the hint's neighbour.
    const auto hint = static_cast<std::size_t>(m_hint);
    if (hint + 1 < m_rowids.size() && m_rowids[hint] < rowid && m_rowids[hint + 1] >= rowid)
        return static_cast<qsizetype>(hint + 1);
    return std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin();
}

qsizetype RowBlock::lastUpTo(qint64 rowid) const
{
    return (std::upper_bound(m_rowids.begin(), m_rowids.end(), rowid) - m_rowids.begin()) - 1;
}

void RowBlock::rowWritten(qint64 rowid, bool removed)
{
    // Current right before this one change: every other row of the block still holds.
    if (!m_valid || m_filledAt + 1 != *m_changes)
        return;
    // The bytes of replaced cells stay behind in m_bytes until the next fill: a long run of
    // changes is read again at some point instead.
    constexpr std::size_t mostUnusedBytes = 1 << 20;
    if (m_unusedBytes > mostUnusedBytes)
        return;
    // A new row past the block's last (a new row gets a rowid above all, and a save goes on to
    // it): the block reaches to it when no row lies between.
    if (!removed && rowid > m_high && m_high != highestRowid) {
        sqlite3_stmt* between = nullptr;
        try {
            between = blockStatement(Statement::Between);
        } catch (const AppError&) {
            return;
        }
        sqlite3_bind_int64(between, 1, m_high);
        sqlite3_bind_int64(between, 2, rowid);
        const int rc = sqlite3_step(between);
        sqlite3_reset(between);
        if (rc != SQLITE_DONE)
            return; // a row between, or a failure: the block stays stale
        m_high = rowid;
    }
    if (rowid >= m_low && rowid <= m_high) {
        const std::size_t width = m_columns.size();
        const auto at = std::lower_bound(m_rowids.begin(), m_rowids.end(), rowid);
        const auto index = static_cast<std::size_t>(at - m_rowids.begin());
        const bool held = at != m_rowids.end() && *at == rowid;
        // The row as the engine now holds it, read as a fill reads it (the column's type may make
        // a number of a text, a trigger may have set a field), and nothing else.
        std::vector<Cell> cells;
        cells.reserve(width);
        bool exists = false;
        if (!removed) {
            sqlite3_stmt* statement = nullptr;
            try {
                statement = blockStatement(Statement::OneRow);
            } catch (const AppError&) {
                return;
            }
            sqlite3_bind_int64(statement, 1, rowid);
            const std::size_t bytesBefore = m_bytes.size();
            int rc = sqlite3_step(statement);
            if (rc == SQLITE_ROW) {
                readCells(statement, width, cells);
                exists = true;
                rc = sqlite3_step(statement);
            }
            sqlite3_reset(statement);
            if (rc != SQLITE_DONE) {
                m_bytes.resize(bytesBefore);
                return;
            }
        }
        const auto cellsAt = m_cells.begin() + static_cast<std::ptrdiff_t>(index * width);
        if (held) {
            for (std::size_t slot = 0; slot < width; ++slot) {
                const Cell& old = cellsAt[static_cast<std::ptrdiff_t>(slot)];
                if (m_slotKeepsBytes[slot] && (old.type == Cell::text || old.type == Cell::blob))
                    m_unusedBytes += static_cast<std::size_t>(old.length);
            }
        }
        if (held && exists) {
            std::copy(cells.begin(), cells.end(), cellsAt);
        } else if (held) {
            m_cells.erase(cellsAt, cellsAt + static_cast<std::ptrdiff_t>(width));
            m_rowids.erase(at);
            if (static_cast<std::size_t>(m_hint) > index)
                --m_hint;
        } else if (exists) {
            const bool hintHeld = static_cast<std::size_t>(m_hint) < m_rowids.size();
            m_cells.insert(cellsAt, cells.begin(), cells.end());
            m_rowids.insert(at, rowid);
            if (hintHeld && static_cast<std::size_t>(m_hint) >= index)
                ++m_hint;
        }
    }
    m_filledAt = *m_changes;
}

QVariant RowBlock::valueOf(const Cell& cell) const
{
    static_assert(Cell::integer == SQLITE_INTEGER && Cell::real == SQLITE_FLOAT &&
                  Cell::text == SQLITE_TEXT && Cell::blob == SQLITE_BLOB && Cell::null == SQLITE_NULL);
    switch (cell.type) {
    case Cell::integer:
        return QVariant(qlonglong(cell.number));
    case Cell::real: {
        double real;
        std::memcpy(&real, &cell.number, sizeof real);
        return QVariant(real);
    }
    case Cell::text:
        return QVariant(QString::fromUtf8(m_bytes.data() + cell.number, cell.length));
    case Cell::blob:
        return QVariant(QByteArray(m_bytes.data() + cell.number, cell.length));
    default:
        return {};
    }
}
