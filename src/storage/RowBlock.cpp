#include "storage/RowBlock.h"

#include "storage/AppError.h"
#include "storage/BlockReader.h"
#include "storage/StorageEngine.h"
#include "storage/TableAccess.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <limits>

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

void RowBlock::releaseStatements()
{
    m_reader.reset();
}

BlockReader& RowBlock::reader()
{
    if (!m_reader) {
        std::vector<QString> names;
        names.reserve(m_columns.size());
        for (const int column : m_columns)
            names.push_back(m_names[static_cast<std::size_t>(column)]);
        m_reader = m_table.engine().blockReader(m_table.table(), names, m_slotKeepsBytes);
    }
    return *m_reader;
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
    const std::size_t width = m_columns.size();
    m_rowids.reserve(std::size_t(rows));
    m_cells.reserve(std::size_t(rows) * width);
    m_unusedBytes = 0;
    try {
        reader().readBlock(rowid, direction, rows, m_rowids, m_cells, m_bytes);
    } catch (...) {
        m_rowids.clear();
        m_cells.clear();
        m_bytes.clear();
        throw;
    }
    const std::size_t count = m_rowids.size();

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
        // A row between, or a failure: the block stays stale.
        try {
            if (!reader().noRowBetween(m_high, rowid))
                return;
        } catch (const AppError&) {
            return;
        }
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
            const std::size_t bytesBefore = m_bytes.size();
            BlockReader::RowRead read = BlockReader::RowRead::Failed;
            try {
                read = reader().readRow(rowid, cells, m_bytes);
            } catch (const AppError&) {
                return;
            }
            if (read == BlockReader::RowRead::Failed) {
                m_bytes.resize(bytesBefore);
                return;
            }
            exists = read == BlockReader::RowRead::Found;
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
