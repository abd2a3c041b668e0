#include "storage/sqlite/SqliteEngine.h"

#include "storage/AppError.h"
#include "storage/FilePlacement.h"
#include "storage/OpenRefusal.h"
#include "storage/Schema.h"
#include "storage/ScopedConnection.h"
#include "storage/SqliteHeader.h"
#include "storage/sqlite/SqliteBlockReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <memory>
#include <sqlite3.h>
#include <utility>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;
using OpenRefusal::damaged;
using OpenRefusal::namingFile;

namespace {

// SQLite's primary result code (SQLITE_BUSY, ...), the low byte of the possibly extended native code.
int primaryCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xFF) : -1;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Refuses a file that is not an SQLite 3 database before SQLite sees it: SQLite would treat an
// empty file as a new database and write into it.
void checkHeader(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法讀取資料庫檔案「%1」：%2"_s.arg(shown(path), file.errorString()));
    const QByteArray head = file.read(100);
    if (SqliteHeader::matches(head))
        return;
    if (head.isEmpty())
        throw AppError(ErrorNumber::NotADatabase,
                       u"資料庫檔案「%1」是空的，不是 SQLite 3 資料庫。"_s.arg(shown(path)));
    const QByteArray jetName = head.mid(4, 15);
    if (jetName == "Standard Jet DB" || jetName == "Standard ACE DB")
        throw AppError(
            ErrorNumber::NotADatabase,
            u"資料庫檔案「%1」是 Microsoft Access 格式；本程式只能開啟 SQLite 3 格式的資料庫。"_s.arg(
                shown(path)));
    throw AppError(ErrorNumber::NotADatabase, u"資料庫檔案「%1」不是 SQLite 3 資料庫。"_s.arg(shown(path)));
}

void checkWritableOnDisk(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isWritable())
        throw AppError(
            ErrorNumber::ReadOnly,
            u"資料庫檔案「%1」是唯讀的，無法寫入。請確認檔案沒有設成唯讀，並且位在可以寫入的磁碟上。"_s.arg(
                shown(path)));
#ifndef Q_OS_WIN
    // The rollback journal is made beside the file at every save. (Windows keeps a read-only
    // attribute on folders that means nothing for writing, so it is not asked there.)
    const QFileInfo folder(file.absolutePath());
    if (!folder.isWritable())
        throw AppError(ErrorNumber::ReadOnly,
                       u"資料庫檔案「%1」所在的資料夾無法寫入，因此無法儲存變更。"_s.arg(shown(path)));
#endif
}

QString indexName(const QString& table)
{
    return table + u"_"_s + Schema::GroupNumber;
}

// Prepared once on the engine's own handle, for statements that run at every walk or write.
sqlite3_stmt* preparedOnce(sqlite3* db, sqlite3_stmt*& statement, const char* sql)
{
    if (!statement &&
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        statement = nullptr;
    }
    return statement;
}

// The one integer the statement gives, reset at once (a statement left open holds the read lock).
std::optional<qint64> singleNumber(sqlite3_stmt* statement)
{
    if (!statement)
        return std::nullopt;
    std::optional<qint64> number;
    if (sqlite3_step(statement) == SQLITE_ROW)
        number = sqlite3_column_int64(statement, 0);
    sqlite3_reset(statement);
    return number;
}

} // namespace

SqliteEngine::SqliteEngine(const QString& path)
    : m_connection(path), m_path(path), m_catalog(m_connection.db(), path)
{
}

SqliteEngine::~SqliteEngine()
{
    // The engine refuses to close a connection with a statement still prepared. The connection
    // closes with m_connection.
    for (sqlite3_stmt** statement : {&m_dataVersionQuery, &m_schemaVersionQuery, &m_replacingQuery}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
}

void SqliteEngine::refuseIfHeld(const QString& path, Database::OpenMode mode)
{
#ifdef Q_OS_WIN
    // Asked as SQLite will open it: for reading, and for writing unless read-only, letting others
    // read and write.
    const std::wstring name = shown(QFileInfo(path).absoluteFilePath()).toStdWString();
    const DWORD access = GENERIC_READ | (mode == Database::OpenMode::ReadOnly ? 0 : GENERIC_WRITE);
    const HANDLE file = CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return;
    }
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
        throw namingFile(describeError(QSqlError(QString(), QString(), QSqlError::ConnectionError,
                                                 QString::number(SQLITE_BUSY)),
                                       path),
                         path);
#else
    Q_UNUSED(path);
    Q_UNUSED(mode);
#endif
}

std::unique_ptr<SqliteEngine> SqliteEngine::open(const QString& path, Database::OpenMode mode)
{
    const QFileInfo info(path);
    if (info.isDir())
        throw AppError(ErrorNumber::CannotOpen,
                       u"「%1」是一個資料夾，不是資料庫檔案。請把它移到別處或改名。"_s.arg(shown(path)));
    if (!info.exists())
        throw AppError(ErrorNumber::CannotOpen, u"找不到資料庫檔案「%1」。"_s.arg(shown(path)));
    // A pipe would wait for a writer, and a device may never end.
    if (!info.isFile())
        throw AppError(
            ErrorNumber::CannotOpen,
            u"「%1」不是一般的檔案（是裝置、具名管道之類的特殊檔案），不是資料庫檔案。請把它移到別處或改名。"_s
                .arg(shown(path)));
    refuseIfHeld(path, mode);
    checkHeader(path);
    const bool readOnly = mode == Database::OpenMode::ReadOnly;
    if (!readOnly)
        checkWritableOnDisk(path);
    if (readOnly && !rollBackInterruptedWrite(path) && !QFileInfo(path).isWritable())
        throw AppError(ErrorNumber::ReadOnly,
                       u"資料庫檔案「%1」旁邊有上次中斷的寫入留下的「%2」：要先把它復原才能讀取，"
                       u"但這裡沒有寫入這個檔案的權限。請用可以寫入它的使用者開啟本程式一次，"
                       u"或執行「classroom-assets-admin check」，它們會自動復原。"_s.arg(
                           shown(path), QFileInfo(path).fileName() + u"-journal"_s));

    std::unique_ptr<SqliteEngine> db(new SqliteEngine(path));
    QSqlDatabase& connection = db->connection();
    connection.setConnectOptions(readOnly ? u"QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY"_s
                                          : u"QSQLITE_BUSY_TIMEOUT=5000"_s);
    if (!connection.open())
        throw namingFile(describeError(connection.lastError(), path), path);
    db->m_native = nativeOf(connection);
    if (!db->m_native)
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法開啟資料庫檔案「%1」：資料庫驅動程式沒有提供 SQLite 連線。"_s.arg(shown(path)));
    // A quoted name that names no column must be an error, not a string: otherwise a column that
    // another program dropped would read back as its own name in every record.
    sqlite3_db_config(db->m_native, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db->m_native, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // The open's reads (the pages' check, then the tables' checks) wait for another program's
    // lock as a read transaction does: trying every millisecond, so that the short gaps of a
    // writer that commits again at once are not missed. applySettings gives the engine's own
    // wait back.
    db->m_connection.waitForLocksClosely(db->m_busyTimeout);
    db->checkPages();
    return db;
}

bool SqliteEngine::rollBackInterruptedWrite(const QString& path)
{
    const auto left = [&path] {
        const QFileInfo journal(path + u"-journal"_s);
        return journal.exists() && journal.size() > 0;
    };
    if (!left())
        return true;
    {
        // Reading the schema is enough: SQLite rolls a journal nobody holds back before it reads.
        ScopedConnection connection(path, u"QSQLITE_BUSY_TIMEOUT=5000"_s);
        if (connection.db().open())
            QSqlQuery(u"PRAGMA schema_version"_s, connection.db()).finish();
    }
    // Still there: a writer at work now (its journal is no leftover), or nobody may write here.
    return !left();
}

void SqliteEngine::checkPages()
{
    const auto refuse = [this](const QSqlError& error) {
        throw namingFile(describeError(error, m_path), m_path);
    };

    // A page damaged in the middle of the file passes every look at the header and the schema and
    // would fail much later, half way through a walk or a save. quick_check reads every page once
    // (about 0.2 s for a million records, a millisecond for a classroom) and changes nothing.
    // integrity_check also holds every index against its table: an index that names the wrong
    // rows would make a search show another device's case. It costs about four times as much, so
    // it runs where that stays under about a tenth of a second: files up to 16 MiB, some 200,000
    // records. (A search also checks each record an index names; see Recordset::FindFirst.)
    constexpr qint64 fullCheckLimit = 16 * 1024 * 1024;
    const bool full = QFileInfo(m_path).size() <= fullCheckLimit;
    QSqlQuery check(connection());
    check.setForwardOnly(true);
    if (!check.prepare(full ? u"PRAGMA integrity_check"_s : u"PRAGMA quick_check"_s) || !check.exec())
        refuse(check.lastError());
    QStringList problems;
    while (check.next())
        problems.append(check.value(0).toString());
    check.finish();
    if (problems != QStringList{u"ok"_s})
        throw damaged(m_path, problems.value(0));
}

void SqliteEngine::prepareForWriting(bool addMissing)
{
    // Taking the write lock shows whether SQLite may write the file, without writing a byte.
    // Another program holding the lock is no refusal: the file is writable, only busy now.
    execFixed(u"PRAGMA busy_timeout = 0"_s);
    QSqlError error;
    if (!execFixed(u"BEGIN IMMEDIATE"_s, &error)) {
        const int code = primaryCode(error);
        if (code == SQLITE_READONLY || code == SQLITE_CANTOPEN)
            throw AppError(ErrorNumber::ReadOnly,
                           u"資料庫檔案「%1」無法寫入：檔案或它所在的磁碟是唯讀的。"_s.arg(shown(m_path)));
        if (code != SQLITE_BUSY && code != SQLITE_LOCKED)
            throw namingFile(describeError(error, m_path), m_path);
    } else if (!addMissing) {
        execFixed(u"ROLLBACK"_s);
    } else {
        bool indexed = true;
        // Only for speed; a file without them works the same.
        for (const QString& sql : maintenanceIndexStatements())
            indexed = indexed && execFixed(sql);
        if (!indexed || !execFixed(u"COMMIT"_s))
            execFixed(u"ROLLBACK"_s);
        // The closed cases are kept beside the six tables: a file from an older version, from
        // Access or from another tool gets the table here (a tool that knows only the six never
        // looks at it). Apart from the indexes, so that a history that cannot be made now (a
        // full disk) costs none of them; a closing save makes it then, or says why not.
        if (execFixed(u"BEGIN IMMEDIATE"_s)) {
            bool made = true;
            for (const QString& sql : Schema::historyCreateStatements())
                made = made && execFixed(sql);
            if (!made || !execFixed(u"COMMIT"_s))
                execFixed(u"ROLLBACK"_s);
        }
    }
    // A rollback journal (not WAL) leaves no file behind and works on read-only media. Still
    // without waiting: a file another program keeps in WAL mode stays so until that program lets
    // go, which is just as durable and no reason to hold up the start.
    if (addMissing)
        execFixed(u"PRAGMA journal_mode = DELETE"_s);
    execFixed(u"PRAGMA busy_timeout = %1"_s.arg(m_busyTimeout));
}

void SqliteEngine::applySettings()
{
    // FULL makes a commit reach the disk before it reports success; EXTRA also syncs the folder
    // once the rollback journal is deleted. Without that, a power cut soon after a commit can
    // bring the deleted journal back, and the next open rolls the reported save back with it.
    execFixed(u"PRAGMA synchronous = EXTRA"_s);
    execFixed(u"PRAGMA busy_timeout = %1"_s.arg(m_busyTimeout));
}

void SqliteEngine::create(const QString& path)
{
    if (QFileInfo::exists(path))
        throw AppError(ErrorNumber::CannotOpen, u"資料庫檔案「%1」已經存在，不會覆蓋它。"_s.arg(shown(path)));
    const QString partial = FilePlacement::partialBeside(path);

    const auto refuse = [&](const QString& problem) {
        FilePlacement::removePartial(partial);
        throw AppError(ErrorNumber::CannotOpen, u"無法建立資料庫檔案「%1」：%2"_s.arg(shown(path), problem));
    };

    QString problem;
    {
        ScopedConnection connection(partial);
        QSqlDatabase& db = connection.db();
        if (!db.open()) {
            problem = describeError(db.lastError(), partial).description();
        } else {
            QSqlQuery query(db);
            const QStringList statements = QStringList{u"PRAGMA journal_mode = DELETE"_s,
                                                       u"PRAGMA synchronous = FULL"_s, u"BEGIN IMMEDIATE"_s} +
                                           Schema::createStatements() + QStringList{u"COMMIT"_s};
            for (const QString& sql : statements) {
                if (!query.prepare(sql) || !query.exec()) {
                    problem = describeError(query.lastError(), path).description();
                    break;
                }
                query.finish();
            }
        }
    }
    if (!problem.isEmpty())
        refuse(problem);
    if (!FilePlacement::placeNew(partial, path))
        refuse(QFileInfo::exists(path) ? u"檔案已經存在。"_s : u"無法把新檔案放到這個位置。"_s);
}

void SqliteEngine::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = milliseconds;
    execFixed(u"PRAGMA busy_timeout = %1"_s.arg(m_busyTimeout));
}

bool SqliteEngine::beginWrite(QSqlError* error)
{
    // IMMEDIATE takes the write lock now, so a busy file fails here and not in the middle of a save.
    return execFixed(u"BEGIN IMMEDIATE"_s, error);
}

bool SqliteEngine::commit(QSqlError* error)
{
    return execFixed(u"COMMIT"_s, error);
}

void SqliteEngine::rollBack()
{
    if (connection().isOpen())
        execFixed(u"ROLLBACK"_s);
}

bool SqliteEngine::beginRead(QSqlError* error)
{
    if (!execFixed(u"BEGIN"_s, error))
        return false;
    // BEGIN takes no lock; the first read does, and from it on every read sees the same file. It
    // is taken here, so that the moment is now. A writer that commits again at once leaves only
    // short gaps between its commits, which SQLite's own wait (longer and longer sleeps) can miss
    // every time: this one wait tries every millisecond, then the engine's own wait is back.
    m_connection.waitForLocksClosely(m_busyTimeout);
    const bool locked = execFixed(u"SELECT count(*) FROM sqlite_master"_s, error);
    execFixed(u"PRAGMA busy_timeout = %1"_s.arg(m_busyTimeout));
    if (!locked) {
        execFixed(u"ROLLBACK"_s);
        return false;
    }
    return true;
}

std::optional<qint64> SqliteEngine::commitToken()
{
    // PRAGMA data_version changes when another connection commits.
    return singleNumber(preparedOnce(m_native, m_dataVersionQuery, "PRAGMA data_version"));
}

void SqliteEngine::watchCommits(QObject* context, std::function<void()> maybeChanged)
{
    // A commit of another program writes the file: its size or time changes. Looking at those
    // opens nothing, so the watch never holds a lock a writer waits for, nor looks for a journal
    // while a writer deletes it (which a Windows writer must then retry). Every few seconds the
    // engine itself is asked as well, for a file system whose times are coarse.
    auto* timer = new QTimer(context);
    struct Seen
    {
        qint64 size = -1;
        QDateTime modified;
        int looks = 0;
    };
    auto seen = std::make_shared<Seen>();
    const QString path = m_path;
    QObject::connect(timer, &QTimer::timeout, context, [path, seen, changed = std::move(maybeChanged)] {
        const QFileInfo file(path);
        const qint64 size = file.size();
        const QDateTime modified = file.fileTime(QFileDevice::FileModificationTime);
        const bool differs = size != seen->size || modified != seen->modified;
        seen->size = size;
        seen->modified = modified;
        if (differs || ++seen->looks % 12 == 0)
            changed();
    });
    timer->start(250);
}

qint64 SqliteEngine::changesSoFar()
{
    return sqlite3_total_changes64(m_native);
}

bool SqliteEngine::mayReplaceRows(const QString& table)
{
    // Read again whenever the schema changed, by this program or another.
    const std::optional<qint64> schema =
        singleNumber(preparedOnce(m_native, m_schemaVersionQuery, "PRAGMA schema_version"));
    if (!schema)
        return true;
    if (*schema != m_replacingSchema) {
        m_mayReplace.clear();
        m_replacingSchema = *schema;
    }
    if (const auto known = m_mayReplace.constFind(table); known != m_mayReplace.constEnd())
        return *known;
    // An index the engine made for a UNIQUE or PRIMARY KEY constraint ('u', 'pk'), or a primary
    // key column (an INTEGER PRIMARY KEY is the rowid itself).
    sqlite3_stmt* statement =
        preparedOnce(m_native, m_replacingQuery,
                     "SELECT (SELECT count(*) FROM pragma_index_list(?1) WHERE origin <> 'c') + "
                     "(SELECT count(*) FROM pragma_table_info(?1) WHERE pk > 0)");
    if (!statement)
        return true;
    const QByteArray name = table.toUtf8();
    sqlite3_bind_text(statement, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    const std::optional<qint64> constraints = singleNumber(statement);
    if (!constraints)
        return true;
    const bool replaces = *constraints > 0;
    m_mayReplace.insert(table, replaces);
    return replaces;
}

std::unique_ptr<BlockReader> SqliteEngine::blockReader(const QString& table,
                                                       const std::vector<QString>& columns,
                                                       const std::vector<char>& keepBytes)
{
    return std::make_unique<SqliteBlockReader>(*this, table, columns, keepBytes);
}

QString SqliteEngine::tableWithoutIndex(const QString& quotedTable) const
{
    // NOT INDEXED still finds rows by rowid, but never through an index.
    return quotedTable + u" NOT INDEXED"_s;
}

AppError SqliteEngine::describe(const QSqlError& error, const QString& shownPath) const
{
    return describeError(error, shownPath);
}

bool SqliteEngine::execFixed(const QString& sql, QSqlError* error)
{
    QSqlQuery query(connection());
    const bool ok = query.prepare(sql) && query.exec();
    if (!ok && error)
        *error = query.lastError();
    query.finish();
    return ok;
}

void SqliteEngine::failNative(int resultCode, const QString& doing) const
{
    failNative(m_native, resultCode, m_path, doing);
}

void SqliteEngine::failNative(sqlite3* db, int resultCode, const QString& shownPath, const QString& doing)
{
    const QString message = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode));
    const AppError e = describeError(
        QSqlError(QString(), message, QSqlError::StatementError, QString::number(resultCode)), shownPath);
    throw AppError(e.number(), u"無法%1：%2"_s.arg(doing, e.description()));
}

AppError SqliteEngine::refusedAsDamaged(const QString& finding) const
{
    return damaged(m_path, finding);
}

QStringList SqliteEngine::historyCreateStatements()
{
    return Schema::historyCreateStatements();
}

sqlite3* SqliteEngine::nativeOf(const QSqlDatabase& connection)
{
    const QVariant handle = connection.driver() ? connection.driver()->handle() : QVariant();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(handle.constData());
    return nullptr;
}

QStringList SqliteEngine::maintenanceIndexStatements()
{
    QStringList statements;
    for (DeviceKind kind : allDeviceKinds) {
        const QString table = Schema::maintenanceTable(kind);
        statements.append(u"CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)"_s.arg(
            Schema::quotedName(indexName(table)), Schema::quotedName(table),
            Schema::quotedName(Schema::GroupNumber)));
    }
    return statements;
}

AppError SqliteEngine::describeError(const QSqlError& error, const QString& path)
{
    const QString file = shown(path);
    switch (primaryCode(error)) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return AppError(ErrorNumber::DatabaseBusy, u"資料庫正被其他程式使用中，請稍後再試。"_s);
    case SQLITE_READONLY:
        return AppError(ErrorNumber::ReadOnly, u"資料庫檔案「%1」是唯讀的，無法寫入。"_s.arg(file));
    case SQLITE_FULL:
        return AppError(ErrorNumber::DiskFull, u"磁碟已滿，無法寫入資料庫檔案「%1」。"_s.arg(file));
    case SQLITE_IOERR:
        return AppError(ErrorNumber::EngineFailure,
                        u"讀寫資料庫檔案「%1」時發生磁碟錯誤，請檢查磁碟或網路連線。"_s.arg(file));
    case SQLITE_CANTOPEN:
        return AppError(ErrorNumber::CannotOpen,
                        u"無法開啟資料庫檔案「%1」或它旁邊的暫存檔，請確認資料夾可以寫入。"_s.arg(file));
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return AppError(ErrorNumber::NotADatabase, u"資料庫檔案「%1」已損壞。"_s.arg(file));
    case SQLITE_CONSTRAINT:
        return AppError(ErrorNumber::EngineFailure,
                        u"資料不符合資料表的限制，無法儲存（%1）。"_s.arg(error.databaseText()));
    default:
        // Another program changed the tables under the program: say so by the numbers the
        // callers know (the engine's text for these two has been the same for decades).
        if (error.databaseText().startsWith(u"no such column"_s))
            return AppError(ErrorNumber::FieldMissing,
                            u"資料庫檔案「%1」的資料表少了欄位（%2）。"_s.arg(file, error.databaseText()));
        if (error.databaseText().startsWith(u"no such table"_s))
            return AppError(ErrorNumber::TableMissing,
                            u"資料庫檔案「%1」少了資料表（%2）。"_s.arg(file, error.databaseText()));
        return AppError(ErrorNumber::EngineFailure, u"資料庫作業失敗：%1"_s.arg(error.databaseText()));
    }
}
