/*
 * Turns the six tables of an Access classroom file into an SQLite database, in the Access file's
 * own place or at another target. Both routes read everything into memory through
 * AccessReadProcess and check tables, fields and damaged texts before the new database is written.
 * PartialDatabase writes a fresh file through Insert, has Database::open check it, and removes it
 * in its destructor unless it was released. FilePlacement then puts it in place, after a file
 * already there has been kept under a second name. Failures travel as AppError, and release must
 * follow a successful placement.
 */
#include "access_import/AccessConversion.h"

#include "access_import/AccessHeader.h"
#include "access_import/AccessReadProcess.h"
#include "access_import/JetValue.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/InputFile.h"
#include "storage/Schema.h"
#include "storage/ScopedConnection.h"
#include "storage/SqliteHeader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// For messages only; the file operations go on using the path as it was given.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Jet 3, Jet 4 and ACE files are read alike; a password or encryption the reader itself refuses.
void requireAccess(const QString& accessFile)
{
    // Asked before the header is looked at, so a file that cannot be taken as input at all is
    // reported with its own reason and not as a file of the wrong kind.
    if (const std::optional<QString> why = InputFile::refusal(accessFile))
        throw AppError(ErrorNumber::CannotOpen, *why);
    if (AccessHeader::isAccess(AccessHeader::ofFile(accessFile)))
        return;
    throw AppError(
        ErrorNumber::NotADatabase,
        u"「%1」不是 Access 的資料庫檔（Access 97 到 2003 的 .mdb，或 Access 2007 以後的 .accdb）。"_s.arg(
            shown(accessFile)));
}

// Flattens the losses of all tables into one list, in table order, each with its table's name. One
// entry stands for one field of one record, so the list's size is the number of fields the
// messages give, not the number of characters.
std::vector<AccessConversion::Loss> lossesOf(const std::vector<AccessTable>& tables)
{
    std::vector<AccessConversion::Loss> losses;
    for (const AccessTable& table : tables) {
        for (const AccessTextLoss& loss : table.losses)
            losses.push_back({table.name, loss});
    }
    return losses;
}

QString lossPlaces(const std::vector<AccessConversion::Loss>& losses)
{
    // A file with thousands of them needs no list of thousands: the first few say what it is.
    constexpr std::size_t listed = 20;
    // One line for each listed loss. With 23 losses there are 20 lines and a closing line that
    // counts the other 3; with exactly 20 there is no closing line.
    QStringList lines;
    for (std::size_t i = 0; i < losses.size() && i < listed; ++i) {
        const AccessConversion::Loss& loss = losses[i];
        lines.append(u"　資料表「%1」第 %2 筆記錄的欄位「%3」：%4 個字元"_s.arg(loss.table)
                         .arg(loss.value.record)
                         .arg(loss.value.column)
                         .arg(loss.value.characters));
    }
    if (losses.size() > listed)
        lines.append(u"　……還有 %1 個欄位"_s.arg(losses.size() - listed));
    return lines.join(u'\n');
}

// A journal or WAL file left beside the place would be applied to the new file when it is first
// opened, and spoil it.
void requireNoCompanions(const QString& path)
{
    for (const QString& suffix : {u"-journal"_s, u"-wal"_s}) {
        // SQLite names these files by appending to the full file name, so lsm.mdb has
        // lsm.mdb-journal beside it; the suffix .mdb is not replaced.
        const QString companion = path + suffix;
        if (QFileInfo::exists(companion))
            throw AppError(ErrorNumber::DatabaseBusy,
                           u"「%1」旁邊有「%2」：另一個程式可能正在使用這個資料庫，或上次的寫入沒有完成。"
                           u"請先關閉使用它的程式再試。"_s.arg(shown(path), QFileInfo(companion).fileName()));
    }
}

// A database another process is writing (it holds SQLite's write lock, or takes it within two
// seconds) is never replaced under it: its writes would go to the replaced file and be lost.
// Nothing is written; the lock is let go at once.
void requireNoWriter(const QString& path)
{
    // SQLite's lock means nothing for a file of another kind, such as an Access file standing at
    // the target, so there is nothing to ask.
    if (!SqliteHeader::isSqliteFile(path))
        return;
    // Kept outside the block so that the connection is closed and removed before the error is
    // judged and thrown.
    QSqlError error;
    {
        // The timeout is in milliseconds: the BEGIN below waits up to two seconds for a writer to
        // finish before it reports the database as busy.
        ScopedConnection connection(path, u"QSQLITE_BUSY_TIMEOUT=2000"_s);
        if (!connection.db().open()) {
            error = connection.db().lastError();
        } else {
            QSqlQuery begin(connection.db());
            // IMMEDIATE asks for the write lock at once. A plain BEGIN takes no lock until the
            // first statement that needs one, and would succeed beside a writer.
            if (begin.exec(u"BEGIN IMMEDIATE"_s))
                QSqlQuery(connection.db()).exec(u"ROLLBACK"_s);
            else
                error = begin.lastError();
        }
    }
    // Only a busy database stops the conversion here. Any other failure is let pass, because this
    // check answers one question, whether somebody is writing.
    if (error.type() != QSqlError::NoError &&
        Database::describe(error, path).number() == ErrorNumber::DatabaseBusy)
        throw AppError(ErrorNumber::DatabaseBusy,
                       u"另一個程式正在寫入「%1」（例如本程式正在儲存），所以沒有取代它。"
                       u"請先結束那個程式再試。"_s.arg(shown(path)));
}

// Refuses a blank name and one with a control character such as a tab or line break. Blanks inside
// a name are accepted, since the name is quoted before it goes into SQL.
bool isUsableColumnName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Gives the parameter list of an INSERT: 3 becomes "?, ?, ?".
QString placeholders(int count)
{
    QStringList marks;
    for (int i = 0; i < count; ++i)
        marks.append(u"?"_s);
    return marks.join(u", "_s);
}

// One INSERT prepared on the engine's own handle of the connection, its values bound as they are
// (texts as the UTF-16 they are held in): a hundred thousand records through QSqlQuery's binding
// by position cost three times the engine's own work.
class Insert
{
public:
    // The fail callback has to throw, as both callers' lambdas do through failNative: after a
    // failed check the code below goes on with no test of its own. If it throws in here the
    // destructor does not run, but a failed prepare leaves no statement behind to finalize.
    Insert(QSqlDatabase& db, const QString& sql, const std::function<void(int, const QString&)>& fail)
        : m_fail(fail)
    {
        // The driver hands its handle over as a variant. The type name is compared before the
        // cast, since another driver would hold a different pointer type there. The connection
        // still belongs to the driver and is not closed here.
        const QVariant handle = db.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            m_db = *static_cast<sqlite3* const*>(handle.constData());
        if (!m_db)
            fail(SQLITE_MISUSE, u"資料庫驅動程式沒有提供 SQLite 連線。"_s);
        const QByteArray text = sql.toUtf8();
        const int result =
            sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &m_statement, nullptr);
        if (result != SQLITE_OK)
            failed(result);
    }
    // The statement has to be finalized before its connection closes. Both users keep the Insert
    // as a local of the table's function, so it is gone before the COMMIT.
    ~Insert() { sqlite3_finalize(m_statement); }
    // A copy would finalize the same statement a second time.
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    // The index counts from 1, as SQLite's parameters do. A QString in the value is bound without
    // a copy, so the caller must keep the value alive and unchanged until step() has run.
    void bind(int index, const QVariant& value)
    {
        int result = SQLITE_OK;
        // A missing value becomes NULL. An empty text held in the variant is not missing: it goes
        // on to the text case and is stored as zero-length text.
        if (!value.isValid() || value.isNull()) {
            result = sqlite3_bind_null(m_statement, index);
        } else {
            switch (value.typeId()) {
            case QMetaType::LongLong:
            case QMetaType::Int:
                result = sqlite3_bind_int64(m_statement, index, value.toLongLong());
                break;
            case QMetaType::Double:
                result = sqlite3_bind_double(m_statement, index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                // A reference into the variant avoids one copy; SQLITE_TRANSIENT then makes SQLite
                // take its own, so the bytes need not outlive this call.
                const QByteArray& data = *static_cast<const QByteArray*>(value.constData());
                result = sqlite3_bind_blob64(m_statement, index, data.constData(),
                                             sqlite3_uint64(data.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                // The value outlives the step: the row is held until the next one is bound.
                const QString* text = value.typeId() == QMetaType::QString
                                          ? static_cast<const QString*>(value.constData())
                                          : nullptr;
                // Types without a case of their own are stored as the text the variant converts
                // to. That text is a local which ends with this block, hence SQLITE_TRANSIENT for
                // it below and SQLITE_STATIC for a text owned by the row.
                const QString converted = text ? QString() : value.toString();
                const QString& bound = text ? *text : converted;
                // The length is given in bytes, two for each UTF-16 unit: a text of 5 units passes
                // 10.
                result = sqlite3_bind_text16(m_statement, index, bound.utf16(), int(bound.size() * 2),
                                             text ? SQLITE_STATIC : SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (result != SQLITE_OK)
            failed(result);
    }
    void step()
    {
        const int result = sqlite3_step(m_statement);
        // Reset comes before the result is judged, so the statement is ready for the next row. It
        // keeps the old bindings, so a row must bind every parameter or it would repeat a value of
        // the row before. The error message stays readable after it.
        sqlite3_reset(m_statement);
        // An INSERT returns no rows, so SQLITE_DONE is the one result that means success.
        if (result != SQLITE_DONE)
            failed(result);
    }

private:
    void failed(int result) { m_fail(result, QString::fromUtf8(sqlite3_errmsg(m_db))); }

    std::function<void(int, const QString&)> m_fail;
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
};

// Writes the six tables into a fresh file beside target and checks it as the program will open
// it. Returns the file's name; on failure removes it and throws.
class PartialDatabase
{
public:
    explicit PartialDatabase(const QString& target)
        : m_target(target), m_path(FilePlacement::partialBeside(target))
    {
    }
    // Runs on each way out of the converting functions, so a failed write, check or placement
    // leaves no half-made file behind.
    ~PartialDatabase()
    {
        if (!m_released)
            FilePlacement::removePartial(m_path);
    }

    void write(const std::vector<AccessTable>& tables);
    const QString& path() const { return m_path; }
    // To be called once the file has been placed. Called earlier, it would leave the partial file
    // lying there after a failure.
    void release() { m_released = true; }

private:
    void writeAssetTable(QSqlDatabase& db, const QString& table, const AccessTable& source);
    void writeMaintenanceTable(QSqlDatabase& db, const QString& table, const AccessTable& source);
    void exec(QSqlQuery& query, const QString& sql);
    [[noreturn]] void fail(const QSqlError& error) const;
    [[noreturn]] void failNative(int result, const QString& message) const;

    // Used for messages only: the user knows the target's name, not that of the temporary file the
    // work is done on.
    QString m_target;
    QString m_path;
    bool m_released = false;
};

// Keeps the error number that Database::describe finds and wraps its description in a sentence
// that names the target.
void PartialDatabase::fail(const QSqlError& error) const
{
    const AppError e = Database::describe(error, m_target);
    throw AppError(e.number(), u"無法寫入新的資料庫「%1」：%2"_s.arg(shown(m_target), e.description()));
}

// Dresses a result of the direct SQLite calls as a driver error, with the code as text (5 becomes
// "5"), so failures from Insert and from QSqlQuery are described by the same code.
void PartialDatabase::failNative(int result, const QString& message) const
{
    fail(QSqlError(QString(), message, QSqlError::StatementError, QString::number(result)));
}

void PartialDatabase::exec(QSqlQuery& query, const QString& sql)
{
    if (!query.prepare(sql) || !query.exec())
        fail(query.lastError());
    query.finish();
}

// The tables must come in the order of Schema::allTables(), because they are matched to the names
// by position. The check below catches a wrong number of tables, not a wrong order.
void PartialDatabase::write(const std::vector<AccessTable>& tables)
{
    const QStringList names = Schema::allTables();
    if (tables.size() != std::size_t(names.size()))
        throw AppError(ErrorNumber::TableMissing, u"要寫入的資料表不是六個。"_s);
    {
        // Closed and removed on every way out, before the file is checked or removed.
        ScopedConnection connection(m_path);
        QSqlDatabase& db = connection.db();
        if (!db.open())
            fail(db.lastError());
        QSqlQuery query(db);
        // Both settings come before the BEGIN, since SQLite does not change them inside a
        // transaction. DELETE mode also means the finished file has no WAL file that would have to
        // move with it.
        exec(query, u"PRAGMA journal_mode = DELETE"_s);
        exec(query, u"PRAGMA synchronous = FULL"_s);
        // One transaction holds all six tables. Otherwise each INSERT would commit, and wait for
        // the disk, by itself.
        exec(query, u"BEGIN IMMEDIATE"_s);
        for (qsizetype i = 0; i < names.size(); ++i) {
            if (Schema::isAssetTable(names.at(i)))
                writeAssetTable(db, names.at(i), tables[std::size_t(i)]);
            else
                writeMaintenanceTable(db, names.at(i), tables[std::size_t(i)]);
        }
        exec(query, u"COMMIT"_s);
    }

    // The program's own check of the file, before anybody can open it.
    try {
        // The opened database is dropped at once; what counts is whether opening it throws.
        // Read-only keeps the check from changing the file.
        Database::open(m_path, Database::OpenMode::ReadOnly);
    } catch (const AppError& e) {
        throw AppError(e.number(),
                       u"新的資料庫沒有通過檢查，沒有放到「%1」：%2"_s.arg(shown(m_target), e.description()));
    }
}

void PartialDatabase::writeAssetTable(QSqlDatabase& db, const QString& table, const AccessTable& source)
{
    // The program reads the first eight columns by position and nothing after them.
    const int kept = int(std::min<std::size_t>(source.columns.size(), Schema::assetColumnCount));
    // SQLite has no table without columns, so this is refused here with a message that names the
    // table.
    if (kept == 0)
        throw AppError(ErrorNumber::FieldMissing, u"資料表「%1」沒有欄位。"_s.arg(table));
    QStringList columns;
    for (int i = 0; i < kept; ++i) {
        const AccessColumn& column = source.columns[std::size_t(i)];
        if (!isUsableColumnName(column.name))
            throw AppError(ErrorNumber::FieldMissing,
                           u"資料表「%1」第 %2 欄的名稱無法使用。"_s.arg(table).arg(i + 1));
        // The names come from the file: quoted as identifiers, never read as SQL.
        columns.append(Schema::quotedName(column.name) + u' ' + JetValue::sqlType(column.type));
    }
    QSqlQuery query(db);
    // Both texts go into a single arg call, which fills the places in one pass. A column name from
    // the file that contains %1 or %2 therefore stays as it is.
    exec(query, u"CREATE TABLE %1 (%2)"_s.arg(Schema::quotedName(table), columns.join(u", "_s)));

    // Prepared after the CREATE TABLE, because preparing needs the table to exist. Without a
    // column list the values follow the order in which the columns were just created.
    Insert insert(db, u"INSERT INTO %1 VALUES (%2)"_s.arg(Schema::quotedName(table), placeholders(kept)),
                  [this](int result, const QString& message) { failNative(result, message); });
    for (const QVariantList& row : source.rows) {
        for (int i = 0; i < kept; ++i)
            insert.bind(i + 1, row.at(i));
        insert.step();
    }
}

// Here the columns are found by name and written in the schema's order, whatever their order in
// the source; columns the schema does not know are left out.
void PartialDatabase::writeMaintenanceTable(QSqlDatabase& db, const QString& table, const AccessTable& source)
{
    const QStringList& fields = Schema::maintenanceFields();
    QStringList columns;
    QStringList names;
    std::vector<int> from;
    for (const QString& field : fields) {
        const int index = source.columnIndex(field);
        // classroomTables makes the same check earlier, but writeDatabase can be handed tables
        // that did not pass through it.
        if (index < 0)
            throw AppError(ErrorNumber::FieldMissing, u"資料表「%1」缺少欄位「%2」。"_s.arg(table, field));
        // Maps the new column's position to the source's. If the first field is the source's
        // column 4, from[0] is 4 and row.at(4) is bound to parameter 1.
        from.push_back(index);
        names.append(Schema::quotedName(field));
        // The column type comes from the schema and not from the Access column, so fields other
        // than the integer ones, dates among them, are declared TEXT.
        const bool integer = Schema::maintenanceFieldType(field) == Schema::FieldType::Integer;
        columns.append(Schema::quotedName(field) + (integer ? u" INTEGER"_s : u" TEXT"_s));
    }
    QSqlQuery query(db);
    exec(query, u"CREATE TABLE %1 (%2)"_s.arg(Schema::quotedName(table), columns.join(u", "_s)));

    Insert insert(db,
                  u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(Schema::quotedName(table), names.join(u", "_s),
                                                           placeholders(int(fields.size()))),
                  [this](int result, const QString& message) { failNative(result, message); });
    for (const QVariantList& row : source.rows) {
        for (std::size_t i = 0; i < from.size(); ++i)
            insert.bind(int(i) + 1, row.at(from[i]));
        insert.step();
    }
}

// Pairs each table with its name in the schema by position, so the tables must be in the order of
// Schema::allTables().
std::vector<AccessConversion::TableCount> countsOf(const std::vector<AccessTable>& tables)
{
    std::vector<AccessConversion::TableCount> counts;
    const QStringList names = Schema::allTables();
    for (std::size_t i = 0; i < tables.size(); ++i)
        counts.push_back({names.at(qsizetype(i)), tables[i].rows.size()});
    return counts;
}

void report(const AccessConversion::Progress& progress, const QString& line)
{
    // The callback may be empty when the caller wants no progress; calling an empty one would
    // throw.
    if (progress)
        progress(line);
}

std::vector<AccessTable> readClassroom(const QString& accessFile, const AccessConversion::Progress& progress,
                                       AccessConversion::TextLosses textLosses)
{
    report(progress, u"正在讀取 Access 檔「%1」…"_s.arg(shown(accessFile)));
    // The tables are asked for in the order of Schema::allTables(), and the positions in the
    // output are read back against that same order.
    const ReaderOutput output = AccessReadProcess::read(accessFile, Schema::allTables());
    std::vector<AccessTable> tables = AccessConversion::classroomTables(output, accessFile);
    const std::vector<AccessConversion::Loss> losses = lossesOf(tables);
    // Stops before anything is written. With the other setting the losses stay in the tables, and
    // the converting functions hand them on in their result.
    if (!losses.empty() && textLosses == AccessConversion::TextLosses::Refuse)
        throw AppError(
            ErrorNumber::TypeMismatch,
            u"「%1」有 %2 個欄位的文字含有無法轉換的字元（不成對的 UTF-16 代理字元，或已損壞的文字），"
            u"沒有轉入任何記錄：\n%3\n要讓這些字元以替代字元「\uFFFD」或「?」轉入，請用 "
            u"classroom-assets-admin import-access --lossy。"_s.arg(shown(accessFile))
                .arg(losses.size())
                .arg(lossPlaces(losses)));
    return tables;
}

} // namespace

// Appends to the whole name: lsm.mdb is kept as lsm.mdb.access.
QString AccessConversion::keptOriginalPath(const QString& path)
{
    return path + u".access"_s;
}

std::vector<AccessTable> AccessConversion::classroomTables(const ReaderOutput& output,
                                                           const QString& accessFile)
{
    const QStringList names = Schema::allTables();
    QStringList missing;
    std::vector<AccessTable> tables;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A table counts as missing when its entry is empty and also when the list ends before its
        // position.
        if (std::size_t(i) < output.tables.size() && output.tables[std::size_t(i)])
            tables.push_back(*output.tables[std::size_t(i)]);
        else
            missing.append(u"「%1」"_s.arg(names.at(i)));
    }
    // All missing tables are named in one message. This has to throw before the field check:
    // tables holds only those found, so with a gap its positions would no longer match those of
    // names.
    if (!missing.isEmpty()) {
        const QString present = output.tableNames.isEmpty()
                                    ? u"（沒有資料表）"_s
                                    : u"「%1」"_s.arg(output.tableNames.join(u"」、「"_s));
        throw AppError(ErrorNumber::TableMissing,
                       u"「%1」不是教室設備的資料庫：缺少資料表%2。\n檔案裡的資料表：%3"_s.arg(
                           shown(accessFile), missing.join(u"、"_s), present));
    }
    for (std::size_t i = 0; i < tables.size(); ++i) {
        // Asset tables are passed over because their columns are taken by position; only the
        // maintenance tables need fields of certain names.
        if (!Schema::isMaintenanceTable(names.at(qsizetype(i))))
            continue;
        for (const QString& field : Schema::maintenanceFields()) {
            if (tables[i].columnIndex(field) < 0)
                throw AppError(ErrorNumber::FieldMissing,
                               u"「%1」的資料表「%2」缺少欄位「%3」，無法轉入。"_s.arg(
                                   shown(accessFile), names.at(qsizetype(i)), field));
        }
    }
    return tables;
}

std::vector<AccessConversion::TableCount>
AccessConversion::writeDatabase(const std::vector<AccessTable>& tables, const QString& path)
{
    // Asked first to save the work of writing a database that has no place to go.
    if (QFileInfo::exists(path))
        throw AppError(ErrorNumber::CannotOpen, u"「%1」已經存在，不會覆蓋它。"_s.arg(shown(path)));
    PartialDatabase partial(path);
    partial.write(tables);
    if (!FilePlacement::placeNew(partial.path(), path))
        throw AppError(ErrorNumber::CannotOpen, u"無法把新的資料庫放到「%1」。"_s.arg(shown(path)));
    // The file now belongs to path. Without this the destructor would still try to remove the
    // partial file.
    partial.release();
    FilePlacement::syncToDisk(path);
    return countsOf(tables);
}

// Nothing at path changes until the reading, the writing and the check of the new file have
// succeeded. The last steps must keep their order: original under its second name, new file over
// path, release, then both files synced to disk.
AccessConversion::Result AccessConversion::convertInPlace(const QString& path, const Progress& progress,
                                                          TextLosses textLosses)
{
    requireAccess(path);
    const QString keep = keptOriginalPath(path);
    // An original kept by an earlier conversion may be the only copy of its records, so it is not
    // written over.
    if (QFileInfo::exists(keep))
        throw AppError(ErrorNumber::CannotOpen,
                       u"「%1」旁邊已經有「%2」，不會覆蓋它。請先把那個檔案移到別處，再重新開始。"_s.arg(
                           shown(path), QFileInfo(keep).fileName()));
    requireNoCompanions(path);

    const std::vector<AccessTable> tables = readClassroom(path, progress, textLosses);
    // Before anything is written: the file is a classroom, but one that cannot be replaced.
    if (QString why; !FilePlacement::replaceable(path, &why))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把新的資料庫放到「%1」，沒有轉換。"_s.arg(shown(path)) + why);
    report(progress, u"正在寫入新的資料庫…"_s);
    PartialDatabase partial(path);
    partial.write(tables);
    // The original takes its second name first, so that path holds the original or the finished
    // new file at every moment.
    if (!FilePlacement::keepAs(path, keep))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把原來的 Access 檔保留為「%1」，沒有轉換。"_s.arg(shown(keep)));
    QString why;
    if (!FilePlacement::replace(partial.path(), path, &why)) {
        // The original is still at path when the replacement fails, so its second name is taken
        // away again. Left there, it would make the next attempt stop at the check above.
        QFile::remove(keep);
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把新的資料庫放到「%1」，沒有轉換。"_s.arg(shown(path)) + why);
    }
    partial.release();
    FilePlacement::syncToDisk(keep);
    FilePlacement::syncToDisk(path);
    return Result{countsOf(tables), path, keep, {}, lossesOf(tables)};
}

AccessConversion::Result AccessConversion::convertInto(const QString& accessFile, const QString& target,
                                                       bool replaceExisting, const Progress& progress,
                                                       TextLosses textLosses)
{
    const QFileInfo source(accessFile);
    const QFileInfo place(target);
    // Canonical paths show that two spellings or a symbolic link mean the same file. Both must
    // exist, because a missing file has an empty canonical path and two missing ones would compare
    // equal. On this way replaceExisting is not asked.
    if (place.exists() && source.exists() && source.canonicalFilePath() == place.canonicalFilePath())
        return convertInPlace(target, progress, textLosses);
    requireAccess(accessFile);
    // Decided once, here; the steps below follow this answer and do not look at the target's
    // existence again.
    const bool replacing = place.exists();
    if (replacing && !replaceExisting)
        throw AppError(ErrorNumber::CannotOpen, u"「%1」已經存在，不會覆蓋它。"_s.arg(shown(target)));
    // First: a journal a killed writer left is rolled back there, and only a live writer's stays.
    if (replacing)
        requireNoWriter(target);
    requireNoCompanions(target);
    // What a conversion killed half way left beside the same target.
    FilePlacement::removeLeftoverPartials(target);

    const std::vector<AccessTable> tables = readClassroom(accessFile, progress, textLosses);
    // Asked after the reading but before the new file is written, so a target that cannot be
    // replaced costs no writing.
    if (QString why; replacing && !FilePlacement::replaceable(target, &why))
        throw AppError(ErrorNumber::CannotOpen, u"無法把新的資料庫放到「%1」。"_s.arg(shown(target)) + why);
    if (!replacing) {
        // Only now: a file refused above leaves no trace, not even an empty folder.
        if (!QDir().mkpath(place.absolutePath()))
            throw AppError(ErrorNumber::CannotOpen,
                           u"無法建立資料夾「%1」。"_s.arg(shown(place.absolutePath())));
        report(progress, u"正在寫入新的資料庫…"_s);
        Result result{writeDatabase(tables, target), target, {}, {}, lossesOf(tables)};
        return result;
    }

    report(progress, u"正在寫入新的資料庫…"_s);
    PartialDatabase partial(target);
    partial.write(tables);
    // Again at the last moment: a writer may have begun while the Access file was read.
    requireNoWriter(target);
    requireNoCompanions(target);
    // The time goes into the name, as in .backup-20261218-143005, and freeName is asked for the
    // name to use, so earlier backups can stay beside the new one.
    const QString backup = FilePlacement::freeName(
        target, u".backup-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
    if (!FilePlacement::keepAs(target, backup))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把原來的資料庫保留為「%1」，沒有取代它。"_s.arg(shown(backup)));
    QString why;
    if (!FilePlacement::replace(partial.path(), target, &why)) {
        // The target still holds the old database, so the extra name is removed and the folder
        // looks as it did before the attempt.
        QFile::remove(backup);
        throw AppError(ErrorNumber::CannotOpen, u"無法把新的資料庫放到「%1」。"_s.arg(shown(target)) + why);
    }
    partial.release();
    FilePlacement::syncToDisk(backup);
    FilePlacement::syncToDisk(target);
    return Result{countsOf(tables), target, {}, backup, lossesOf(tables)};
}

// The lines after the counts depend on which fields the conversion filled: an in-place one has a
// kept original, a replacement has a backup, and a new target has neither.
QString AccessConversion::reportText(const Result& result)
{
    QStringList lines{u"已把 Access 資料庫的記錄轉入新的資料庫「%1」："_s.arg(shown(result.database))};
    for (const TableCount& count : result.counts)
        lines.append(u"　%1：%2 筆"_s.arg(count.table).arg(count.records));
    if (!result.keptOriginal.isEmpty())
        lines.append(u"原來的 Access 檔保留為「%1」，沒有被更改。"_s.arg(shown(result.keptOriginal)));
    if (!result.backup.isEmpty())
        lines.append(u"原來的資料庫保留為「%1」。"_s.arg(shown(result.backup)));
    // Losses can appear here only when the caller allowed them, since readClassroom otherwise
    // throws before there is a result.
    if (!result.losses.empty())
        lines.append(u"注意：%1 個欄位的文字含有無法轉換的字元，已用替代字元（「\uFFFD」或「?」）轉入：\n%2"_s
                         .arg(result.losses.size())
                         .arg(lossPlaces(result.losses)));
    return lines.join(u'\n');
}
