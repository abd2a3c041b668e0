// An open view of one whole table with its own current record, in the order the records were stored.
#pragma once

#include "storage/DatabaseObserver.h"
#include "storage/RowBlock.h"
#include "storage/Schema.h"
#include "storage/TableAccess.h"

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

class Recordset;

// One field of the current record (or of the record begun by AddNew or Edit), by name or position.
class Field
{
public:
    // Null is an invalid QVariant. Integers come as qlonglong, reals as double, a valid date of a
    // date field as QDate (QDateTime when it carries a time), anything else as QString.
    QVariant Value() const;
    // True for Null and for a zero-length text or blob, as Value() would show them. Made for walks
    // that only ask whether a field holds anything: the text itself is not read for it.
    bool isEmpty() const;
    // Only between AddNew/Edit and Update. Takes a text or Null (an invalid QVariant) and
    // converts it to the field's type; a text that does not convert fails with an AppError naming
    // the field and the text, and the record keeps what it had. The empty text stores Null, so the
    // zero-length text is never stored; any other text of a note is stored as it is.
    void setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(Recordset* rs, int column) : m_rs(rs), m_column(column) {}
    Recordset* m_rs;
    int m_column;
};

// What it visits: the records the table held when it was opened, in stored order (ascending
// rowid), then the records added through this record set, each last. A record deleted through any
// record set of the program is never visited again; records others added later are not visited.
// Field values are read when asked for, so a change stored through another record set is seen.
// Every move, and a FindFirst that finds, gives up a record begun by AddNew or Edit and not yet
// stored. MoveNext on EOF and MovePrevious on BOF change nothing and do not fail. Reading the
// current record after another record set deleted it fails (RecordDeleted); the next move goes on.
class Recordset final : private DatabaseObserver
{
public:
    // Made by Database::OpenRecordset, the only maker of a TableAccess.
    explicit Recordset(TableAccess access);
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // True past the last record, and at once when the record set holds none. (Not "EOF": that
    // name is a macro of the C library.)
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    // 1 when the record set holds a record, 0 when it holds none; not a total.
    long RecordCount();

    // Positions on the first record, in record-set order, whose field equals value; when none
    // does, NoMatch() is true and the current record stays where it was.
    // A record the table's index names is taken only when the record itself holds the value: a
    // damaged index can name another row. Then this and every later search reads the table row
    // by row, and indexFoundWrongRecord() is true from then on.
    void FindFirst(const QString& field, qint64 value);
    bool NoMatch() const { return m_noMatch; }
    bool indexFoundWrongRecord() const { return m_scanWithoutIndex; }

    Field Fields(const QString& name);
    Field Fields(int position);
    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    QString fieldName(int position) const;

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();

    // A walk over every record, first to last, that reads the same few fields of each (the map's
    // rescan): scan() calls visit(record) once per record, as a loop of MoveFirst, the fields'
    // reads and MoveNext until Eof would, and leaves the record set on Eof. visit must not use the
    // record set itself. Where the block holds the fields, the records it holds are visited
    // straight from it, without a look at the record set's state per record or per field.
    struct ScanField
    {
        Field field;
        // Value, or Emptiness for a field only asked whether it is empty.
        RowBlock::ColumnUse use;
    };
    class ScannedRecord
    {
    public:
        // The field at that place of scan()'s list, as Field::Value() and Field::isEmpty() give it.
        // value() and wholeNumber() only for a field listed for its Value: one listed for its
        // emptiness reads as Null there (its texts are not read).
        QVariant value(std::size_t field) const;
        bool isEmpty(std::size_t field) const
        {
            return m_row ? cell(field).isEmpty() : m_fields[field].field.isEmpty();
        }
        // The value when it is stored as a whole number; nullopt for any other, which value() gives.
        std::optional<qint64> wholeNumber(std::size_t field) const;

    private:
        friend class Recordset;
        ScannedRecord(Recordset& rs, const std::vector<ScanField>& fields) : m_rs(rs), m_fields(fields) {}
        const RowBlock::Cell& cell(std::size_t field) const { return m_row[m_slots[field]]; }
        Recordset& m_rs;
        const std::vector<ScanField>& m_fields;
        // The record's cells in the block, and each field's place among them, when the block
        // holds every field for its use; null when the fields are read through the record set.
        const RowBlock::Cell* m_row = nullptr;
        std::vector<int> m_slots;
    };
    template <typename Visit> void scan(const std::vector<ScanField>& fields, Visit&& visit);

    QString table() const { return m_table; }
    bool hasCurrentRecord() const;

    // Where the record set stands (on a record, before the first, past the last), to come back
    // to it after a change that was given up.
    struct Position
    {
        bool bof = true;
        bool eof = true;
        bool onRecord = false;
        qint64 rowid = 0;
    };
    Position position() const { return {m_bof, m_eof, m_onRecord, m_rowid}; }
    // Stands where position() said, giving up a record begun; a record that has gone since is
    // not current (reading it fails, the next move goes on from its place).
    void restore(const Position& position);

private:
    friend class Field;

    enum class EditMode { None, AddNew, Edit };
    using Direction = RowBlock::Direction;
    using ColumnUse = RowBlock::ColumnUse;

    // Inline for the walk's case (see hintedCell); every other case goes to the Elsewhere form.
    QVariant fieldValue(int column);
    bool fieldIsEmpty(int column);
    QVariant fieldValueElsewhere(int column);
    bool fieldIsEmptyElsewhere(int column);
    void setFieldValue(int column, const QVariant& value);
    Schema::FieldType fieldType(int column) const;
    QVariant storedForm(int column, const QVariant& value) const;
    QVariant readForm(int column, QVariant stored) const;
    void checkWritable() const;
    void abandonEdit();
    void moveNextElsewhere();
    // The record begun is given up, and a record deleted in the transaction is there again, so
    // the record set stands on it as before the Delete.
    void rolledBack() override;
    void committed() override;
    // Lets go of everything of the database, so that the record set can still be destroyed (and
    // is good for nothing else).
    void databaseClosing() override;
    void connectionRenewed() override;
    void positionOn(qint64 rowid);
    bool isEmpty();
    // After the write of one row that began at changesBefore: the table counts as changed, and
    // the block takes the row in when nothing else changed.
    void storedRow(qint64 rowid, qint64 changesBefore, bool removed);

    // Visiting order is ascending rowid over the visible rows: every row up to m_maxRowidAtOpen,
    // and the rows this record set added (all above it, ascending).
    qint64 upperRowid() const;
    std::optional<qint64> seekForward(qint64 from);
    std::optional<qint64> seekBackward(qint64 to);

    // The index of the current record in the block, refetching the block when a column not yet
    // in it (or not yet for this use) is asked for (none for -1); throws when no record is
    // current or it was deleted.
    qsizetype currentIndex(int column, ColumnUse use = ColumnUse::Value);
    qsizetype currentIndexWithAll();
    // The walk's case, answered without a search: the current record is the block's hinted row
    // and the block holds the column for the use. Null in every other case.
    const RowBlock::Cell* hintedCell(int column, ColumnUse use) const;
    // The current record is the block's hinted row, with no record begun: the walk's case.
    bool onHintedRow() const;
    // The walk's case, and the block holds every field for its use.
    bool blockHolds(const std::vector<ScanField>& fields) const;

    TableAccess m_access;
    QString m_table;
    bool m_isAsset = false;
    // Before m_block, which reads the names.
    std::vector<QString> m_columns;
    std::vector<Schema::FieldType> m_types;
    bool m_noMatch = false;

    bool m_hadRowsAtOpen = false;
    qint64 m_maxRowidAtOpen = 0;
    std::vector<qint64> m_added;
    // How many of the last rows of m_added were added inside the open transaction: a roll-back
    // takes them back, so that a row another program stores later under the same rowid is never
    // taken for one of ours.
    std::size_t m_addedInTransaction = 0;

    // No record is current when on BOF, on EOF or right after Delete (m_rowid then keeps the
    // deleted record's place for the next move).
    bool m_bof = true;
    bool m_eof = true;
    bool m_onRecord = false;
    qint64 m_rowid = 0;
    // Set by a Delete inside the open transaction; any move or the commit clears it.
    bool m_deleteUncommitted = false;

    EditMode m_editMode = EditMode::None;
    qint64 m_editRowid = 0;
    std::vector<QVariant> m_buffer;
    std::vector<bool> m_changed;

    // The rows around the current record, with the fields read so far.
    RowBlock m_block;

    bool m_orphaned = false;
    int m_findColumn = -1;
    bool m_scanWithoutIndex = false;
    QSqlQuery m_findQuery;
    QSqlQuery m_findAddedQuery;
    QSqlQuery m_holdsQuery;

    std::optional<qint64> findRowid(int column, qint64 value);
    bool rowHolds(qint64 rowid, qint64 value);
};

inline QVariant Field::Value() const
{
    return m_rs->fieldValue(m_column);
}

inline bool Field::isEmpty() const
{
    return m_rs->fieldIsEmpty(m_column);
}

inline bool Recordset::onHintedRow() const
{
    return m_onRecord && m_editMode == EditMode::None && m_block.isHintedRow(m_rowid);
}

inline const RowBlock::Cell* Recordset::hintedCell(int column, ColumnUse use) const
{
    return onHintedRow() ? m_block.hintedCell(column, use) : nullptr;
}

inline QVariant Recordset::fieldValue(int column)
{
    // Only a date field's text may need reading as a date.
    if (const RowBlock::Cell* cell = hintedCell(column, ColumnUse::Value);
        cell && m_types[static_cast<std::size_t>(column)] != Schema::FieldType::Date)
        return m_block.valueOf(*cell);
    return fieldValueElsewhere(column);
}

inline bool Recordset::fieldIsEmpty(int column)
{
    if (const RowBlock::Cell* cell = hintedCell(column, ColumnUse::Emptiness))
        return cell->isEmpty();
    return fieldIsEmptyElsewhere(column);
}

inline void Recordset::MoveNext()
{
    // A walk through the rows of the opening, with nothing begun: the next one is the neighbour
    // in the block. Every other case goes the long way.
    const auto hint = static_cast<std::size_t>(m_block.hint());
    const std::vector<qint64>& rowids = m_block.rowids();
    if (onHintedRow() && !m_bof && !m_eof && m_buffer.empty() && hint + 1 < rowids.size() &&
        m_hadRowsAtOpen && rowids[hint + 1] <= m_maxRowidAtOpen) {
        m_deleteUncommitted = false;
        m_block.setHint(static_cast<qsizetype>(hint + 1));
        m_rowid = rowids[hint + 1];
        return;
    }
    moveNextElsewhere();
}

inline bool Recordset::blockHolds(const std::vector<ScanField>& fields) const
{
    if (!onHintedRow())
        return false;
    for (const ScanField& f : fields) {
        if (static_cast<std::size_t>(f.field.m_column) >= m_columns.size() ||
            !m_block.holds(f.field.m_column, f.use))
            return false;
    }
    return true;
}

template <typename Visit> void Recordset::scan(const std::vector<ScanField>& fields, Visit&& visit)
{
    MoveFirst();
    ScannedRecord record(*this, fields);
    while (!m_eof) {
        if (!blockHolds(fields)) {
            visit(std::as_const(record));
            MoveNext();
            continue;
        }
        // From the current record on, the block's rows of the opening are the records MoveNext
        // goes to one by one (a visit changes nothing): visited in a row, and the record set then
        // stands on the last of them.
        const std::vector<qint64>& rowids = m_block.rowids();
        const auto first = static_cast<std::size_t>(m_block.hint());
        std::size_t end = first + 1;
        if (m_hadRowsAtOpen && rowids[first] <= m_maxRowidAtOpen)
            end =
                static_cast<std::size_t>(std::upper_bound(rowids.begin() + static_cast<std::ptrdiff_t>(first),
                                                          rowids.end(), m_maxRowidAtOpen) -
                                         rowids.begin());
        record.m_slots.clear();
        for (const ScanField& f : fields)
            record.m_slots.push_back(m_block.slotOf(f.field.m_column));
        for (std::size_t index = first; index < end; ++index) {
            record.m_row = m_block.rowCells(static_cast<qsizetype>(index));
            visit(std::as_const(record));
        }
        record.m_row = nullptr;
        if (end - 1 > first) {
            m_deleteUncommitted = false;
            m_block.setHint(static_cast<qsizetype>(end - 1));
            m_rowid = rowids[end - 1];
        }
        MoveNext();
    }
}

inline std::optional<qint64> Recordset::ScannedRecord::wholeNumber(std::size_t field) const
{
    if (m_fields[field].use != RowBlock::ColumnUse::Value)
        return std::nullopt;
    if (!m_row) {
        const QVariant v = value(field);
        if (v.typeId() == QMetaType::LongLong)
            return v.toLongLong();
        return std::nullopt;
    }
    const RowBlock::Cell& c = cell(field);
    if (c.type == RowBlock::Cell::integer)
        return c.number;
    return std::nullopt;
}
