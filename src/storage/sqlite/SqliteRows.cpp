/*
 * Turns SQLite rows into CellValues and back through prepared statements, without a conversion to
 * the column's declared type on reading. A Reader yields a rowid and cells in the shape
 * Writer::insert takes, so rows can go from one to the other when both were given the same columns
 * in the same order. Each of the two keeps one statement from construction to destruction, and the
 * borrowed connection must stay open that long. Failed prepares and steps end in
 * SqliteEngine::failNative, which throws.
 */
#include "storage/sqlite/SqliteRows.h"

#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/sqlite/SqliteEngine.h"

#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The caller owns the statement returned and must finalize it. On failure nothing is left to
// release, so a constructor that throws here needs no destructor run.
sqlite3_stmt* prepared(sqlite3* db, const QString& sql, const QString& shownPath, const QString& doing)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    // The length is in UTF-8 bytes, not characters: a table name of six Chinese characters takes
    // 18.
    const int result = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, nullptr);
    if (result != SQLITE_OK) {
        sqlite3_finalize(statement);
        SqliteEngine::failNative(db, result, shownPath, doing);
    }
    return statement;
}

} // namespace

namespace SqliteRows {

// The table name is bound as a value, so it needs no quoting. A table that does not exist gives no
// rows and thus an empty list, not an error.
std::vector<DeclaredColumn> declaredColumns(sqlite3* db, const QString& table, const QString& shownPath)
{
    const QString doing = u"讀取資料表「%1」的欄位"_s.arg(table);
    sqlite3_stmt* statement =
        prepared(db, u"SELECT name, type FROM pragma_table_info(?1)"_s, shownPath, doing);
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    std::vector<DeclaredColumn> columns;
    int result = SQLITE_ROW;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        const auto textAt = [statement](int column) {
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                                     sqlite3_column_bytes(statement, column));
        };
        columns.push_back({textAt(0), textAt(1)});
    }
    // Finalized before the check because failNative does not return; the statement would leak
    // otherwise.
    sqlite3_finalize(statement);
    if (result != SQLITE_DONE)
        SqliteEngine::failNative(db, result, shownPath, doing);
    return columns;
}

qint64 rowCount(sqlite3* db, const QString& table, const QString& shownPath)
{
    const QString doing = u"讀取資料表「%1」"_s.arg(table);
    sqlite3_stmt* statement =
        prepared(db, u"SELECT count(*) FROM %1"_s.arg(Schema::quotedName(table)), shownPath, doing);
    // count(*) gives one row even for an empty table, so any result but SQLITE_ROW is a failure.
    const int result = sqlite3_step(statement);
    const qint64 rows = result == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    if (result != SQLITE_ROW)
        SqliteEngine::failNative(db, result, shownPath, doing);
    return rows;
}

Reader::Reader(sqlite3* db, const QString& table, const QStringList& columns, const QString& shownPath)
    : m_db(db), m_table(table), m_path(shownPath), m_columns(int(columns.size()))
{
    QStringList selected{u"rowid"_s};
    for (const QString& column : columns)
        selected.append(Schema::quotedName(column));
    // Names cannot be bound as parameters, hence the quoting. The rowid is result column 0, which
    // puts the first requested column at 1.
    m_statement = prepared(
        db, u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(selected.join(u", "_s), Schema::quotedName(table)),
        shownPath, u"讀取資料表「%1」"_s.arg(table));
}

Reader::~Reader()
{
    sqlite3_finalize(m_statement);
}

// At the end rowid and cells keep the last row's values. Stop at false: another call would make
// SQLite run the query again from the first row.
bool Reader::next(qint64& rowid, std::vector<CellValue>& cells)
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_DONE)
        return false;
    if (result != SQLITE_ROW)
        SqliteEngine::failNative(m_db, result, m_path, u"讀取資料表「%1」"_s.arg(m_table));
    rowid = sqlite3_column_int64(m_statement, 0);
    cells.clear();
    for (int column = 1; column <= m_columns; ++column) {
        // The pointer is fetched before the size is asked, since fetching text may convert it and
        // change its length. The bytes are copied because SQLite's buffer lasts only until the
        // next step.
        const auto bytes = [this, column](const void* data) {
            const int size = sqlite3_column_bytes(m_statement, column);
            return size > 0 ? QByteArray(static_cast<const char*>(data), size) : QByteArray("");
        };
        // SQLite types each value, not the column, so the kind may differ from row to row.
        switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            cells.push_back(CellValue::ofInteger(sqlite3_column_int64(m_statement, column)));
            break;
        case SQLITE_FLOAT:
            cells.push_back(CellValue::ofReal(sqlite3_column_double(m_statement, column)));
            break;
        case SQLITE_TEXT:
            // The bytes as stored: a text another tool wrote in no valid UTF-8 stays as it is.
            cells.push_back(CellValue::ofText(bytes(sqlite3_column_text(m_statement, column))));
            break;
        case SQLITE_BLOB:
            cells.push_back(CellValue::ofBlob(bytes(sqlite3_column_blob(m_statement, column))));
            break;
        default:
            cells.emplace_back();
            break;
        }
    }
    return true;
}

Writer::Writer(sqlite3* db, const QString& table, const QStringList& columns, const QString& shownPath)
    : m_db(db), m_table(table), m_path(shownPath)
{
    QStringList names{u"rowid"_s};
    QStringList marks{u"?"_s};
    for (const QString& column : columns) {
        names.append(Schema::quotedName(column));
        marks.append(u"?"_s);
    }
    // Two columns give three marks: the rowid in slot 1, the columns in slots 2 and 3.
    m_statement = prepared(db,
                           u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(Schema::quotedName(table),
                                                                    names.join(u", "_s), marks.join(u", "_s)),
                           shownPath, u"寫入資料表「%1」"_s.arg(table));
}

Writer::~Writer()
{
    sqlite3_finalize(m_statement);
}

// Needs one cell per column, in the constructor's order: bindings outlive a reset, so a slot left
// out would repeat the previous row's value. No transaction is opened here; without one from the
// caller, each row commits by itself.
void Writer::insert(qint64 rowid, const std::vector<CellValue>& cells)
{
    sqlite3_bind_int64(m_statement, 1, rowid);
    int slot = 2;
    for (const CellValue& cell : cells) {
        // A text or blob of no bytes is bound with a pointer all the same: a null one would bind
        // NULL, and an empty text is no NULL.
        static const char none = 0;
        const char* data = cell.bytes.isEmpty() ? &none : cell.bytes.constData();
        switch (cell.kind) {
        case CellValue::Kind::Null:
            sqlite3_bind_null(m_statement, slot);
            break;
        case CellValue::Kind::Integer:
            sqlite3_bind_int64(m_statement, slot, cell.integer);
            break;
        case CellValue::Kind::Real:
            sqlite3_bind_double(m_statement, slot, cell.real);
            break;
        case CellValue::Kind::Text:
            sqlite3_bind_text(m_statement, slot, data, int(cell.bytes.size()), SQLITE_TRANSIENT);
            break;
        case CellValue::Kind::Blob:
            sqlite3_bind_blob(m_statement, slot, data, int(cell.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        ++slot;
    }
    const int result = sqlite3_step(m_statement);
    // Reset on failure too, so the statement can take another row after the error; the step's
    // result is already saved.
    sqlite3_reset(m_statement);
    if (result != SQLITE_DONE)
        SqliteEngine::failNative(m_db, result, m_path, u"寫入資料表「%1」"_s.arg(m_table));
}

} // namespace SqliteRows
