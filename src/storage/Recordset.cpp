/*
 * Walks, searches and edits one table as a cursor that stands on a rowid. Moves and field reads go
 * through a block of rows kept in memory, while edits collect in a buffer that Update turns into
 * one INSERT or UPDATE. The set visits the rows up to the largest rowid found at the opening, plus
 * the rows it added itself, which m_added lists in ascending order. AddNew or Edit must come
 * before a field is written, and moving to another record drops an edit not yet stored. The
 * TableAccess shared with the table's other record sets hands out rowids, notices outside changes,
 * and tells the set about commits, rollbacks and a closing connection.
 */
#include "storage/Recordset.h"

#include "storage/AppError.h"
#include "storage/SchemaCatalog.h"
#include "storage/StorageEngine.h"
#include "storage/TableAccess.h"
#include "storage/ValueConversion.h"

#include <QLocale>
#include <QMetaType>
#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

// Both ends of SQLite's signed 64-bit rowid range. Searches start from them, and each step of one
// past a rowid is first checked against them, since going beyond would overflow.
constexpr qint64 lowestRowid = std::numeric_limits<qint64>::min();
constexpr qint64 highestRowid = std::numeric_limits<qint64>::max();

AppError noCurrentRecord()
{
    return AppError(ErrorNumber::NoCurrentRecord, u"目前沒有記錄。"_s);
}

AppError recordDeleted()
{
    return AppError(ErrorNumber::RecordDeleted, u"這筆記錄已經被刪除。"_s);
}

// Forward-only has to be set before the statement runs; it lets the driver hand rows over one by
// one without keeping those already passed. Callers check no result, so they count on fail() not
// coming back.
void prepareOrFail(const TableAccess& access, QSqlQuery& query, const QString& sql, const QString& doing)
{
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        access.fail(query.lastError(), doing);
}

void execOrFail(const TableAccess& access, QSqlQuery& query, const QString& doing)
{
    if (!query.exec())
        access.fail(query.lastError(), doing);
}

// The table's column names, by position.
std::vector<QString> columnNames(const TableAccess& access)
{
    QStringList reported;
    try {
        // A failure of the catalog is reported again through the access, so that it says which
        // table was being opened.
        reported = access.engine().catalog().columnsOf(access.table());
    } catch (const AppError& e) {
        access.fail(e, u"開啟資料表「%1」"_s.arg(access.table()));
    }
    std::vector<QString> names;
    names.reserve(static_cast<std::size_t>(reported.size()));
    for (const QString& name : std::as_const(reported)) {
        // The program's own field names share the constants' text, so that looking a field up by
        // one of them (as every caller does) is a comparison of two pointers.
        const QStringList& known = Schema::maintenanceFields();
        const qsizetype same = known.indexOf(name);
        names.push_back(same >= 0 ? known.at(same) : name);
    }
    return names;
}

// Only true integer types count. A double is refused even when it holds 3.0, so storedForm never
// rounds or cuts a number silently.
bool isWholeNumberType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

} // namespace

// --- Field ---

void Field::setValue(const QVariant& value)
{
    m_rs->setFieldValue(m_column, value);
}

// --- Recordset ---

Recordset::Recordset(TableAccess access)
    : m_access(std::move(access)), m_table(m_access.table()), m_isAsset(Schema::isAssetTable(m_table)),
      m_columns(columnNames(m_access)), m_block(m_access, m_columns), m_findQuery(m_access.connection()),
      m_findAddedQuery(m_access.connection()), m_holdsQuery(m_access.connection())
{
    // One type for each column, in the same order as m_columns. Asset tables are typed by
    // position, maintenance tables by field name.
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        m_types.push_back(m_isAsset ? Schema::assetFieldType(static_cast<int>(c))
                                    : Schema::maintenanceFieldType(m_columns[c]));

    const QString doing = u"開啟資料表「%1」"_s.arg(m_table);
    QSqlQuery highest(m_access.connection());
    prepareOrFail(m_access, highest, u"SELECT max(rowid) FROM %1"_s.arg(Schema::quotedName(m_table)), doing);
    execOrFail(m_access, highest, doing);
    // max(rowid) over an empty table still gives one row, holding NULL; without the null test that
    // would read as rowid 0. With rows up to 100 the limit becomes 100, and a row another record
    // set adds later as 101 is not visited here.
    if (highest.next() && !highest.value(0).isNull()) {
        m_hadRowsAtOpen = true;
        m_maxRowidAtOpen = highest.value(0).toLongLong();
        m_access.noteRowid(m_maxRowidAtOpen);
    }
    highest.finish();
    // Last, because a constructor that throws runs no destructor: attached earlier, a failed
    // opening would leave the access with a pointer to an object that is gone.
    m_access.attach(this);
}

// An orphaned set has already been told that its database is closing, and no longer calls back
// into the access to detach.
Recordset::~Recordset()
{
    m_block.releaseStatements();
    if (!m_orphaned)
        m_access.detach(this);
}

// Qt wants no query left on a connection that is being removed, so each one is replaced by an
// empty query that belongs to no connection. From then on the destructor skips the detaching.
void Recordset::databaseClosing()
{
    m_block.releaseStatements();
    for (QSqlQuery* query : {&m_findQuery, &m_findAddedQuery, &m_holdsQuery})
        *query = QSqlQuery();
    m_orphaned = true;
}

// Statements prepared on the old connection are of no use on the new one. Setting m_findColumn to
// -1 makes the next search prepare its three statements again.
void Recordset::connectionRenewed()
{
    m_block.releaseStatements();
    for (QSqlQuery* query : {&m_findQuery, &m_findAddedQuery, &m_holdsQuery})
        *query = QSqlQuery(m_access.connection());
    m_findColumn = -1;
}

QString Recordset::fieldName(int position) const
{
    if (position >= 0 && position < fieldCount())
        return m_columns[static_cast<std::size_t>(position)];
    return {};
}

Field Recordset::Fields(const QString& name)
{
    // First by address: a name that shares its text with the column's is found without comparing
    // characters. A name built at run time misses here and is compared by content below, where
    // upper and lower case differ.
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].constData() == name.constData() && m_columns[c].size() == name.size())
            return Field(this, static_cast<int>(c));
    }
    const auto it = std::find(m_columns.begin(), m_columns.end(), name);
    if (it == m_columns.end())
        throw AppError(ErrorNumber::FieldMissing, u"資料表「%1」沒有欄位「%2」。"_s.arg(m_table, name));
    return Field(this, static_cast<int>(it - m_columns.begin()));
}

Field Recordset::Fields(int position)
{
    // An asset table made by another tool may have fewer columns: the missing ones read as Null.
    const int positions = m_isAsset ? std::max(fieldCount(), Schema::assetColumnCount) : fieldCount();
    if (position < 0 || position >= positions)
        throw AppError(ErrorNumber::FieldMissing,
                       u"資料表「%1」沒有位置 %2 的欄位。"_s.arg(m_table).arg(position));
    return Field(this, position);
}

// --- moving ---

void Recordset::positionOn(qint64 rowid)
{
    m_deleteUncommitted = false;
    m_onRecord = true;
    m_bof = false;
    m_eof = false;
    m_rowid = rowid;
}

bool Recordset::isEmpty()
{
    // A current block that holds a record of this set answers without a read.
    if (m_block.isCurrent()) {
        // A row in the block may belong to another record set, so it counts only when it was there
        // at the opening or is in m_added. Finding none proves nothing about the rows outside the
        // block, hence the search below.
        for (const qint64 rowid : m_block.rowids()) {
            if ((m_hadRowsAtOpen && rowid <= m_maxRowidAtOpen) ||
                std::binary_search(m_added.begin(), m_added.end(), rowid))
                return false;
        }
    }
    return !seekForward(lowestRowid).has_value();
}

// Outside changes are looked for before the search, so that it does not answer from an outdated
// block. In an empty set both m_bof and m_eof become true.
void Recordset::MoveFirst()
{
    m_deleteUncommitted = false;
    m_access.checkExternalChanges();
    abandonEdit();
    if (const std::optional<qint64> first = seekForward(lowestRowid)) {
        positionOn(*first);
    } else {
        m_onRecord = false;
        m_bof = m_eof = true;
    }
}

void Recordset::MoveLast()
{
    m_deleteUncommitted = false;
    m_access.checkExternalChanges();
    abandonEdit();
    if (const std::optional<qint64> last = seekBackward(upperRowid())) {
        positionOn(*last);
    } else {
        m_onRecord = false;
        m_bof = m_eof = true;
    }
}

// Goes on from m_rowid even when that record was deleted, since the place is kept: after deleting
// 7 the search starts at 8. At the end already, it does nothing, and an edit in progress survives.
void Recordset::moveNextElsewhere()
{
    m_deleteUncommitted = false;
    if (m_eof)
        return;
    abandonEdit();
    // Known to hold a record without asking again: the one we stand on is still there.
    const bool stoodOnRecord = m_onRecord && m_block.covers(m_rowid) && m_block.indexOf(m_rowid) >= 0;
    std::optional<qint64> next;
    if (m_bof)
        next = seekForward(lowestRowid);
    else if (m_rowid != highestRowid)
        next = seekForward(m_rowid + 1);
    if (next) {
        positionOn(*next);
        return;
    }
    m_onRecord = false;
    m_eof = true;
    // m_bof and m_eof are both true only for an empty set. Having just stood on a record proves
    // that it is not empty and saves the search.
    m_bof = !stoodOnRecord && isEmpty();
}

// The mirror of moving forward: from the end it starts at upperRowid(), otherwise one below
// m_rowid, except at the lowest rowid, where subtracting would overflow.
void Recordset::MovePrevious()
{
    m_deleteUncommitted = false;
    if (m_bof)
        return;
    abandonEdit();
    const bool stoodOnRecord = m_onRecord && m_block.covers(m_rowid) && m_block.indexOf(m_rowid) >= 0;
    std::optional<qint64> previous;
    if (m_eof)
        previous = seekBackward(upperRowid());
    else if (m_rowid != lowestRowid)
        previous = seekBackward(m_rowid - 1);
    if (previous) {
        positionOn(*previous);
        return;
    }
    m_onRecord = false;
    m_bof = true;
    m_eof = !stoodOnRecord && isEmpty();
}

QVariant Recordset::ScannedRecord::value(std::size_t field) const
{
    // A field asked only whether it is empty keeps no texts in the block.
    if (m_fields[field].use != RowBlock::ColumnUse::Value)
        return {};
    // Without a row of the block at hand the value is read the ordinary way, through the field;
    // otherwise straight from the cell, with the same conversion of dates.
    if (!m_row)
        return m_fields[field].field.Value();
    return m_rs.readForm(m_fields[field].field.m_column, m_rs.m_block.valueOf(cell(field)));
}

bool Recordset::hasCurrentRecord() const
{
    return m_onRecord;
}

// Puts back a saved position without checking that the record is still there; reading a field
// afterwards throws recordDeleted() if it has gone.
void Recordset::restore(const Position& position)
{
    abandonEdit();
    m_deleteUncommitted = false;
    m_bof = position.bof;
    m_eof = position.eof;
    m_onRecord = position.onRecord;
    m_rowid = position.rowid;
}

// Forgetting the count makes the additions so far permanent: a rollback of a later transaction no
// longer cuts them from m_added.
void Recordset::committed()
{
    m_deleteUncommitted = false;
    m_addedInTransaction = 0;
}

long Recordset::RecordCount()
{
    // Whether it holds a record, not a total: counting would walk the whole table again after
    // every change, and the first record's block is the one MoveFirst reads next anyway.
    m_access.checkExternalChanges();
    return isEmpty() ? 0 : 1;
}

// Without a match only m_noMatch changes: the position and an edit in progress stay as they were.
// The field is looked up first, so an unknown name throws before anything is searched.
void Recordset::FindFirst(const QString& field, qint64 value)
{
    const int column = Fields(field).m_column;
    m_access.checkExternalChanges();
    std::optional<qint64> found = findRowid(column, value);
    // The hit may come from an index that disagrees with the table, so the row itself is asked
    // whether it holds the value. If not, the search is repeated without indexes, and the flag
    // keeps later searches off them too.
    if (found && !m_scanWithoutIndex && !rowHolds(*found, value)) {
        m_scanWithoutIndex = true;
        m_findColumn = -1;
        found = findRowid(column, value);
    }
    m_noMatch = !found;
    if (found) {
        abandonEdit();
        positionOn(*found);
    }
}

std::optional<qint64> Recordset::findRowid(int column, qint64 value)
{
    const QString doing = u"搜尋資料表「%1」"_s.arg(m_table);
    // The statements are kept for the column last searched, so repeated searches of one field
    // prepare nothing.
    if (m_findColumn != column) {
        const QString table = m_scanWithoutIndex
                                  ? m_access.engine().tableWithoutIndex(Schema::quotedName(m_table))
                                  : Schema::quotedName(m_table);
        const QString name = Schema::quotedName(m_columns[static_cast<std::size_t>(column)]);
        // Cleared until all three are prepared. If one fails, the next search starts over and does
        // not use a mixture of statements for two columns.
        m_findColumn = -1;
        prepareOrFail(
            m_access, m_findQuery,
            u"SELECT rowid FROM %1 WHERE %2 = ? AND rowid <= ? ORDER BY rowid LIMIT 1"_s.arg(table, name),
            doing);
        prepareOrFail(m_access, m_findAddedQuery,
                      u"SELECT rowid FROM %1 WHERE %2 = ? AND rowid >= ? AND rowid <= ? ORDER BY rowid"_s.arg(
                          table, name),
                      doing);
        prepareOrFail(m_access, m_holdsQuery,
                      u"SELECT 1 FROM %1 WHERE rowid = ? AND %2 = ?"_s.arg(
                          m_access.engine().tableWithoutIndex(Schema::quotedName(m_table)), name),
                      doing);
        m_findColumn = column;
    }

    std::optional<qint64> found;
    // Rows of the opening come first, so among several matches the one with the lowest rowid among
    // them wins. The own additions are asked only when none of these matches.
    if (m_hadRowsAtOpen) {
        m_findQuery.addBindValue(value);
        m_findQuery.addBindValue(m_maxRowidAtOpen);
        execOrFail(m_access, m_findQuery, doing);
        if (m_findQuery.next())
            found = m_findQuery.value(0).toLongLong();
        m_findQuery.finish();
    }
    if (!found && !m_added.empty()) {
        m_findAddedQuery.addBindValue(value);
        m_findAddedQuery.addBindValue(m_added.front());
        m_findAddedQuery.addBindValue(m_added.back());
        execOrFail(m_access, m_findAddedQuery, doing);
        // The range from first to last addition can hold rows of others. With m_added 105 and 108,
        // a match at 106 is passed over and one at 108 is taken.
        while (m_findAddedQuery.next()) {
            const qint64 rowid = m_findAddedQuery.value(0).toLongLong();
            if (std::binary_search(m_added.begin(), m_added.end(), rowid)) {
                found = rowid;
                break;
            }
        }
        m_findAddedQuery.finish();
    }
    return found;
}

// Read from the table itself, by rowid, never from an index.
bool Recordset::rowHolds(qint64 rowid, qint64 value)
{
    m_holdsQuery.addBindValue(rowid);
    m_holdsQuery.addBindValue(value);
    execOrFail(m_access, m_holdsQuery, u"搜尋資料表「%1」"_s.arg(m_table));
    const bool holds = m_holdsQuery.next();
    m_holdsQuery.finish();
    return holds;
}

// --- what is visited ---

qint64 Recordset::upperRowid() const
{
    qint64 upper = m_hadRowsAtOpen ? m_maxRowidAtOpen : lowestRowid;
    if (!m_added.empty())
        upper = std::max(upper, m_added.back());
    return upper;
}

// Returns the first visited rowid at or after from. Rows of the opening are searched block by
// block, then the own additions one by one. With a limit of 100 and additions 105 and 108, a
// search from 101 goes straight to 105, and to 108 if 105 was deleted.
std::optional<qint64> Recordset::seekForward(qint64 from)
{
    qint64 s = from;
    for (;;) {
        if (m_hadRowsAtOpen && s <= m_maxRowidAtOpen) {
            m_block.cover(s, Direction::Forward);
            const std::vector<qint64>& rowids = m_block.rowids();
            const qsizetype at = m_block.firstFrom(s);
            if (static_cast<std::size_t>(at) < rowids.size() &&
                rowids[static_cast<std::size_t>(at)] <= m_maxRowidAtOpen) {
                m_block.setHint(at);
                return rowids[static_cast<std::size_t>(at)];
            }
            // The block shows nothing up to its upper end, so the search goes on just after it:
            // with a block ending at 60 and a limit of 100, at 61. Taking the smaller of the two
            // keeps the step from passing over additions beyond the limit.
            const qint64 searched = std::min(m_block.high(), m_maxRowidAtOpen);
            if (searched == highestRowid)
                return std::nullopt;
            s = searched + 1;
            continue;
        }
        // Past the rows of the opening: only this record set's own additions, skipping those of
        // others that lie in between.
        const auto added = std::lower_bound(m_added.begin(), m_added.end(), s);
        if (added == m_added.end())
            return std::nullopt;
        s = *added;
        m_block.cover(s, Direction::Forward);
        if (m_block.indexOf(s) >= 0)
            return s;
        if (s == highestRowid)
            return std::nullopt;
        ++s;
    }
}

// The same order reversed: additions from the last down, then the rows of the opening. With a
// limit of 100 and additions 105 and 108, a search from 107 tries 105, and if that is gone
// continues at 100, leaving out what others added between.
std::optional<qint64> Recordset::seekBackward(qint64 to)
{
    qint64 e = to;
    for (;;) {
        if (!m_hadRowsAtOpen || e > m_maxRowidAtOpen) {
            const auto added = std::upper_bound(m_added.begin(), m_added.end(), e);
            if (added != m_added.begin()) {
                const qint64 rowid = *(added - 1);
                m_block.cover(rowid, Direction::Backward);
                if (m_block.indexOf(rowid) >= 0)
                    return rowid;
                if (rowid == lowestRowid)
                    return std::nullopt;
                e = rowid - 1;
                continue;
            }
            if (!m_hadRowsAtOpen)
                return std::nullopt;
            e = m_maxRowidAtOpen;
        }
        m_block.cover(e, Direction::Backward);
        if (const qsizetype at = m_block.lastUpTo(e); at >= 0) {
            m_block.setHint(at);
            return m_block.rowids()[static_cast<std::size_t>(at)];
        }
        // A block reaching down to the lowest rowid leaves nothing to search, and one less would
        // overflow.
        if (m_block.low() == lowestRowid)
            return std::nullopt;
        e = m_block.low() - 1;
    }
}

// --- the current record in the block ---

qsizetype Recordset::currentIndex(int column, ColumnUse use)
{
    if (!m_onRecord)
        throw noCurrentRecord();
    if (column >= 0 && !m_block.holds(column, use)) {
        m_block.cover(m_rowid, Direction::Forward);
        m_block.include({column}, use);
    }
    m_block.cover(m_rowid, Direction::Forward);
    const qsizetype index = m_block.indexOf(m_rowid);
    if (index < 0)
        throw recordDeleted();
    return index;
}

// Edit copies the whole row, so all columns are asked for in one go, not one by one as fields are
// read.
qsizetype Recordset::currentIndexWithAll()
{
    if (!m_onRecord)
        throw noCurrentRecord();
    std::vector<int> all(m_columns.size());
    for (std::size_t c = 0; c < all.size(); ++c)
        all[c] = static_cast<int>(c);
    m_block.cover(m_rowid, Direction::Forward);
    m_block.include(all, ColumnUse::Value);
    m_block.cover(m_rowid, Direction::Forward);
    const qsizetype index = m_block.indexOf(m_rowid);
    if (index < 0)
        throw recordDeleted();
    return index;
}

// --- field values ---

Schema::FieldType Recordset::fieldType(int column) const
{
    if (column >= 0 && static_cast<std::size_t>(column) < m_types.size())
        return m_types[static_cast<std::size_t>(column)];
    return m_isAsset ? Schema::assetFieldType(column) : Schema::FieldType::Any;
}

// During an edit the buffer answers, not the table: a field just set reads back as it will be
// stored, and after AddNew an untouched one reads as Null. The buffer holds stored forms, so dates
// are converted on the way out in both cases.
QVariant Recordset::fieldValueElsewhere(int column)
{
    const bool present = static_cast<std::size_t>(column) < m_columns.size();
    if (m_editMode != EditMode::None)
        return present ? readForm(column, m_buffer[static_cast<std::size_t>(column)]) : QVariant();
    if (!present) {
        // Still a failure when no record is current, as for any other field.
        currentIndex(-1);
        return {};
    }
    const qsizetype index = currentIndex(column);
    return readForm(column, m_block.valueOf(m_block.cell(index, column)));
}

// Empty means Null, an empty text or empty bytes; the number 0 and a text of one space are not
// empty. Outside an edit the block is asked for emptiness only, so the value need not be loaded.
bool Recordset::fieldIsEmptyElsewhere(int column)
{
    const bool present = static_cast<std::size_t>(column) < m_columns.size();
    if (m_editMode != EditMode::None) {
        if (!present)
            return true;
        const QVariant& value = m_buffer[static_cast<std::size_t>(column)];
        if (!value.isValid() || value.isNull())
            return true;
        if (value.typeId() == QMetaType::QString)
            return value.toString().isEmpty();
        if (value.typeId() == QMetaType::QByteArray)
            return value.toByteArray().isEmpty();
        return false;
    }
    if (!present) {
        currentIndex(-1);
        return true;
    }
    return m_block.cell(currentIndex(column, ColumnUse::Emptiness), column).isEmpty();
}

QVariant Recordset::readForm(int column, QVariant stored) const
{
    if (fieldType(column) == Schema::FieldType::Date)
        return ValueConversion::storedDateValue(stored);
    return stored;
}

// Turns a value into what the table keeps, or throws if the field's type cannot take it. Null and
// empty text both become Null, whatever the type.
QVariant Recordset::storedForm(int column, const QVariant& value) const
{
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    if (isText && value.toString().isEmpty())
        return {};
    const QString field = fieldName(column);
    const QString text = value.toString();
    switch (fieldType(column)) {
    case Schema::FieldType::Integer: {
        if (isText) {
            if (const ValueConversion::WholeNumber number = ValueConversion::readWholeNumber(text);
                number.ok())
                return QVariant(qlonglong(number.value));
        } else if (isWholeNumberType(value.typeId())) {
            bool ok = false;
            const qlonglong number = value.toLongLong(&ok);
            // Numbers outside 32 bits are refused although SQLite could hold them: 2147483647
            // passes, 2147483648 does not.
            if (ok && number >= std::numeric_limits<qint32>::min() &&
                number <= std::numeric_limits<qint32>::max())
                return QVariant(number);
        }
        throw ValueConversion::refusedText(field, text, Schema::FieldType::Integer);
    }
    case Schema::FieldType::Date: {
        if (isText) {
            if (const std::optional<QDateTime> date = ValueConversion::readDate(text, QLocale()))
                return ValueConversion::storedDateText(*date);
        } else if (value.typeId() == QMetaType::QDate && value.toDate().isValid()) {
            // A date without a time is stored as yyyy-MM-dd, with no time of day added.
            return value.toDate().toString(Qt::ISODate);
        } else if (value.typeId() == QMetaType::QDateTime && value.toDateTime().isValid()) {
            return ValueConversion::storedDateText(value.toDateTime());
        }
        throw ValueConversion::refusedText(field, text, Schema::FieldType::Date);
    }
    case Schema::FieldType::Note:
        return text;
    case Schema::FieldType::Any:
        break;
    }
    return value;
}

void Recordset::setFieldValue(int column, const QVariant& value)
{
    if (m_editMode == EditMode::None) {
        if (!m_onRecord)
            throw noCurrentRecord();
        throw AppError(ErrorNumber::UpdateWithoutAddNewOrEdit,
                       u"要先用 AddNew 或 Edit 開始編輯記錄，才能寫入欄位。"_s);
    }
    if (static_cast<std::size_t>(column) >= m_columns.size())
        throw AppError(ErrorNumber::FieldMissing,
                       u"資料表「%1」沒有位置 %2 的欄位。"_s.arg(m_table).arg(column));
    // Converted before anything changes: a refused text leaves the field as it was.
    QVariant stored = storedForm(column, value);
    m_buffer[static_cast<std::size_t>(column)] = std::move(stored);
    m_changed[static_cast<std::size_t>(column)] = true;
}

// --- editing ---

void Recordset::checkWritable() const
{
    if (m_isAsset)
        throw AppError(ErrorNumber::ReadOnly,
                       u"無法寫入：「%1」是資產資料表，本程式只讀取它。"_s.arg(m_table));
    if (m_access.isReadOnly())
        throw AppError(ErrorNumber::ReadOnly, u"無法寫入：%1是以唯讀方式開啟的。"_s.arg(m_access.named()));
}

// Drops the buffer without storing anything. Moves call it too, so values set but not stored with
// Update are lost.
void Recordset::abandonEdit()
{
    if (m_editMode == EditMode::None && m_buffer.empty())
        return;
    m_editMode = EditMode::None;
    m_buffer.clear();
    m_changed.clear();
}

void Recordset::rolledBack()
{
    abandonEdit();
    // The rollback brought the deleted row back, and m_rowid still names it, so it is the current
    // record again.
    if (m_deleteUncommitted)
        m_onRecord = true;
    m_deleteUncommitted = false;
    // Additions are appended, so those of the transaction are the last ones: with 105, 108 and 109
    // listed and two added in it, 105 remains. Leaving them would let the set claim a row that
    // another record set may store under such a rowid.
    m_added.resize(m_added.size() - m_addedInTransaction);
    m_addedInTransaction = 0;
}

// Needs no current record and leaves the position alone. An edit already begun is replaced without
// being stored.
void Recordset::AddNew()
{
    checkWritable();
    m_editMode = EditMode::AddNew;
    m_buffer.assign(m_columns.size(), QVariant());
    m_changed.assign(m_columns.size(), false);
}

void Recordset::Edit()
{
    checkWritable();
    // Comes before the buffer is touched, because it throws when no record is current or the
    // record was deleted.
    const qsizetype index = currentIndexWithAll();
    m_buffer.clear();
    for (std::size_t c = 0; c < m_columns.size(); ++c)
        m_buffer.push_back(m_block.valueOf(m_block.cell(index, static_cast<int>(c))));
    m_changed.assign(m_columns.size(), false);
    m_editMode = EditMode::Edit;
    // Update writes to this rowid, the one whose values were copied.
    m_editRowid = m_rowid;
}

void Recordset::Update()
{
    if (m_editMode == EditMode::None)
        throw AppError(ErrorNumber::UpdateWithoutAddNewOrEdit,
                       u"沒有以 AddNew 或 Edit 開始的記錄可以儲存。"_s);
    const QString doing = u"儲存記錄"_s;
    QStringList names;
    QVariantList values;
    // Only fields that were set are written. In a new row the others get the table's defaults; in
    // an existing row, a change made elsewhere to another field meanwhile is kept.
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_changed[c]) {
            names.append(Schema::quotedName(m_columns[c]));
            values.append(m_buffer[c]);
        }
    }
    const QString table = Schema::quotedName(m_table);
    QSqlQuery query(m_access.connection());

    if (m_editMode == EditMode::AddNew) {
        // An explicit rowid above all seen in this run: SQLite would hand out the largest again
        // after it was deleted, and a record set that saw it go would take the new row for it.
        const qint64 rowid = m_access.nextRowid();
        // One mark more than names, for the rowid: two fields a and b give (rowid, a, b) VALUES
        // (?, ?, ?). The values must be bound in that order.
        QStringList marks(names.size() + 1, u"?"_s);
        prepareOrFail(
            m_access, query,
            u"INSERT INTO %1 (rowid%2) VALUES (%3)"_s.arg(
                table, names.isEmpty() ? QString() : u", "_s + names.join(u", "_s), marks.join(u", "_s)),
            doing);
        query.addBindValue(rowid);
        for (const QVariant& v : values)
            query.addBindValue(v);
        // Taken right before the statement runs, so that storedRow can tell whether anything
        // besides this row was changed.
        const qint64 changesBefore = m_access.changesSoFar();
        execOrFail(m_access, query, doing);
        // Appending keeps m_added sorted, as the binary searches need, because nextRowid() goes
        // only upward. The position does not move to the new record.
        m_added.push_back(rowid);
        if (m_access.inTransaction())
            ++m_addedInTransaction;
        storedRow(rowid, changesBefore, false);
        abandonEdit();
        return;
    }

    // An edit that set no field ends without a statement, so no other record set has to read
    // again.
    if (names.isEmpty()) {
        abandonEdit();
        return;
    }
    QStringList assignments;
    for (const QString& name : names)
        assignments.append(name + u" = ?"_s);
    prepareOrFail(m_access, query,
                  u"UPDATE %1 SET %2 WHERE rowid = ?"_s.arg(table, assignments.join(u", "_s)), doing);
    for (const QVariant& v : values)
        query.addBindValue(v);
    query.addBindValue(m_editRowid);
    const qint64 changesBefore = m_access.changesSoFar();
    execOrFail(m_access, query, doing);
    // SQLite counts a matched row even if its values stay the same, so 0 means that the row is
    // gone. The edit stays open then, until it is cancelled or a move drops it.
    if (query.numRowsAffected() == 0)
        throw recordDeleted();
    storedRow(m_editRowid, changesBefore, false);
    abandonEdit();
}

void Recordset::CancelUpdate()
{
    if (m_editMode == EditMode::None)
        throw AppError(ErrorNumber::UpdateWithoutAddNewOrEdit,
                       u"沒有以 AddNew 或 Edit 開始的記錄可以取消。"_s);
    abandonEdit();
}

void Recordset::Delete()
{
    checkWritable();
    if (!m_onRecord)
        throw noCurrentRecord();
    abandonEdit();
    const QString doing = u"刪除記錄"_s;
    QSqlQuery query(m_access.connection());
    prepareOrFail(m_access, query, u"DELETE FROM %1 WHERE rowid = ?"_s.arg(Schema::quotedName(m_table)),
                  doing);
    query.addBindValue(m_rowid);
    const qint64 changesBefore = m_access.changesSoFar();
    execOrFail(m_access, query, doing);
    // Either way the record is gone; m_rowid keeps its place so MoveNext goes on after it.
    m_onRecord = false;
    if (query.numRowsAffected() == 0)
        throw recordDeleted();
    // Outside a transaction the deletion is final at once. Inside one it is remembered, so that
    // rolledBack can make the record current again.
    m_deleteUncommitted = m_access.inTransaction();
    storedRow(m_rowid, changesBefore, true);
}

void Recordset::storedRow(qint64 rowid, qint64 changesBefore, bool removed)
{
    // Every record set of the table reads it again, but this one needs only the row it wrote
    // when that is all that changed: a save reads no block again for its own change.
    m_access.touch();
    // If anything else changed since changesBefore, the block is not told of the write and is not
    // kept as up to date.
    if (m_access.writeChangedOnlyItsRow(changesBefore))
        m_block.rowWritten(rowid, removed);
}
