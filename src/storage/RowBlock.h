// The rows of one block of a table, with the cells of the columns asked for, as the engine gave them.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class BlockReader;
class TableAccess;

// Every existing row with a rowid in [low(), high()], as of the table's change counter when the
// block was filled, with the cells of the columns asked for so far: a walk that reads three fields
// fetches and converts three, not all of them. A change stored in the table since makes the block
// stale (isCurrent() false), and the next cover() fills it again; a change of one row that the
// block's own record set stored is taken into the block instead (rowWritten).
class RowBlock
{
public:
    enum class Direction { Forward, Backward };
    // What a read needs of a column: its value, or only whether it is empty (its type and length;
    // the bytes of its texts are then not copied out of the engine).
    enum class ColumnUse { Value, Emptiness };

    // A value of the block as the engine gave it; made a QVariant only when it is asked for, so a
    // walk pays the conversion of a text only for the texts it reads. The same for every engine:
    // each fills the cells of a block in its own way (BlockReader).
    struct Cell
    {
        // The kinds of value (SQLite's type codes are the same numbers).
        static constexpr int integer = 1, real = 2, text = 3, blob = 4, null = 5;
        qint64 number = 0; // the integer, the bits of the real, or the offset of the text's bytes
        int length = 0;    // bytes of a text or blob
        int type = 0;      // one of the kinds above; 0 before any

        // Null, or a text or blob of no bytes.
        bool isEmpty() const { return type != integer && type != real && length == 0; }
    };

    // columns: the table's column names by position, read when a block statement is prepared.
    // Both must outlive the block.
    RowBlock(const TableAccess& table, const std::vector<QString>& columns);
    ~RowBlock();
    RowBlock(const RowBlock&) = delete;
    RowBlock& operator=(const RowBlock&) = delete;

    // Filled, and no change stored in the table since.
    bool isCurrent() const { return m_valid && m_filledAt == *m_changes; }
    bool covers(qint64 rowid) const { return isCurrent() && m_low <= rowid && rowid <= m_high; }
    // Unless it covers rowid already, fills the block with the rows from rowid on (Forward) or up
    // to it (Backward). A forward fill that goes on where the last one ended reads a longer block.
    void cover(qint64 rowid, Direction direction)
    {
        if (!covers(rowid))
            fill(rowid, direction);
    }
    qint64 low() const { return m_low; }
    qint64 high() const { return m_high; }
    // Ascending. Rows past what a record set visits may be among them.
    const std::vector<qint64>& rowids() const { return m_rowids; }

    // The row a walk stands on, so that it is found again (and its neighbour) without a search.
    qsizetype hint() const { return m_hint; }
    void setHint(qsizetype index) { m_hint = index; }
    // The block is current and rowid is its hinted row: the walk's case.
    bool isHintedRow(qint64 rowid) const
    {
        const auto hint = static_cast<std::size_t>(m_hint);
        return isCurrent() && hint < m_rowids.size() && m_rowids[hint] == rowid;
    }
    // The index of rowid in the block, which becomes the hint; -1 when the block does not hold it.
    qsizetype indexOf(qint64 rowid);
    // The index of the first row at or after rowid, the hint's neighbour tried first; the number
    // of rows when none is.
    qsizetype firstFrom(qint64 rowid) const;
    // The index of the last row at or before rowid; -1 when none is.
    qsizetype lastUpTo(qint64 rowid) const;

    // Whether the block holds the column for the use.
    bool holds(int column, ColumnUse use) const
    {
        const int slot = m_slotOf[static_cast<std::size_t>(column)];
        return slot >= 0 && (use == ColumnUse::Emptiness || m_slotKeepsBytes[static_cast<std::size_t>(slot)]);
    }
    // Adds the columns for the use; when that changes the block, the same rows are read again at
    // once, so that every value of a block comes from one read.
    void include(const std::vector<int>& columns, ColumnUse use);
    // The cell of a column the block holds.
    const Cell& cell(qsizetype index, int column) const
    {
        return m_cells[static_cast<std::size_t>(index) * m_columns.size() +
                       static_cast<std::size_t>(m_slotOf[static_cast<std::size_t>(column)])];
    }
    // The place of a column the block holds in a row's cells, and the cells of a row.
    int slotOf(int column) const { return m_slotOf[static_cast<std::size_t>(column)]; }
    const Cell* rowCells(qsizetype index) const
    {
        return m_cells.data() + static_cast<std::size_t>(index) * m_columns.size();
    }
    // The hinted row's cell of the column when the block holds it for the use (and the column
    // exists); null otherwise. Says nothing of whether the hinted row is the one wanted.
    const Cell* hintedCell(int column, ColumnUse use) const
    {
        if (static_cast<std::size_t>(column) >= m_slotOf.size())
            return nullptr;
        const int slot = m_slotOf[static_cast<std::size_t>(column)];
        if (slot < 0 || (use == ColumnUse::Value && !m_slotKeepsBytes[static_cast<std::size_t>(slot)]))
            return nullptr;
        return &m_cells[static_cast<std::size_t>(m_hint) * m_columns.size() + static_cast<std::size_t>(slot)];
    }
    // The value as the Qt driver would give it, Null as an invalid QVariant.
    QVariant valueOf(const Cell& cell) const;

    // After the record set stored a change of the one row rowid (and the engine says nothing else
    // in the file changed): a block that was current right before it reads that row again, as a
    // fill would, when it lies in the block's range (removed: it is gone), and stays current. Any
    // other block stays stale. A new row just past the block's end joins it when no row lies
    // between. A failure of the read leaves the block stale, for the next read to report.
    void rowWritten(qint64 rowid, bool removed);

    // Before the connection closes: the engine refuses to close with statements still open.
    void releaseStatements();

private:
    void fill(qint64 rowid, Direction direction);
    // The engine's reader of the block's columns, made when first needed.
    BlockReader& reader();

    const TableAccess& m_table;
    const std::vector<QString>& m_names;
    const quint64* m_changes;

    std::vector<qint64> m_rowids;
    std::vector<Cell> m_cells;          // m_columns.size() cells per row
    std::vector<char> m_bytes;          // the texts and blobs of the cells
    std::vector<int> m_columns;         // the columns the block holds, in slot order
    std::vector<int> m_slotOf;          // per column its slot in a row of the block, or -1
    std::vector<char> m_slotKeepsBytes; // per slot: its texts and blobs are copied into the block
    qint64 m_fillFrom = 0;
    Direction m_fillDirection = Direction::Forward;
    int m_rowsAsked = 0; // by the last fill
    qint64 m_low = 0;
    qint64 m_high = -1;
    quint64 m_filledAt = 0; // the change counter at the last fill
    bool m_valid = false;
    qsizetype m_hint = 0;
    std::size_t m_unusedBytes = 0; // of m_bytes: those of cells that rowWritten replaced or removed

    std::unique_ptr<BlockReader> m_reader;
};
