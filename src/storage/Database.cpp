#include "storage/Database.h"

#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseObserver.h"
#include "storage/OpenRefusal.h"
#include "storage/Recordset.h"
#include "storage/SchemaCatalog.h"
#include "storage/ServerConnection.h"
#include "storage/StorageEngine.h"
#include "storage/TableAccess.h"
#include "storage/postgres/PostgresEngine.h"
#include "storage/sqlite/SqliteEngine.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

Database::Database(std::unique_ptr<StorageEngine> engine, QString path, QString named, bool readOnly)
    : m_engine(std::move(engine)), m_path(std::move(path)), m_named(std::move(named)), m_readOnly(readOnly)
{
}

Database::~Database()
{
    // A record set that outlives the database (a test's, a window's torn down later) must not
    // reach back into it.
    for (DatabaseObserver* observer : m_observers)
        observer->databaseClosing();
    m_observers.clear();
    // Anything not committed is given up, as when the program ends. The connection closes with
    // the engine.
    if (m_inTransaction)
        m_engine->rollBack();
}

void Database::refuseIfHeld(const QString& path, OpenMode mode)
{
    SqliteEngine::refuseIfHeld(path, mode);
}

std::unique_ptr<Database> Database::open(const QString& path, OpenMode mode)
{
    return opened(SqliteEngine::open(path, mode), path, u"資料庫檔案「%1」"_s.arg(shown(path)), mode);
}

std::unique_ptr<Database> Database::open(const ServerConnection& server, OpenMode mode)
{
    return opened(PostgresEngine::open(server, mode), server.description(), server.description(), mode);
}

std::unique_ptr<Database> Database::openClassroom(OpenMode mode)
{
    // The one place where the engine is chosen.
    if (const std::optional<ServerConnection> server = ServerConnection::fromDataFolder())
        return open(*server, mode);
    return open(DataFolder::databasePath(), mode);
}

std::unique_ptr<Database> Database::opened(std::unique_ptr<StorageEngine> engine, QString shown,
                                           QString named, OpenMode mode)
{
    const bool readOnly = mode == OpenMode::ReadOnly;
    std::unique_ptr<Database> db(
        new Database(std::move(engine), std::move(shown), std::move(named), readOnly));
    // Everything up to here only reads: a database that is refused stays exactly as it was.
    db->validate();
    if (!readOnly)
        db->m_engine->prepareForWriting(mode == OpenMode::ReadWrite);
    db->m_engine->applySettings();
    db->checkExternalChanges();
    return db;
}

bool Database::rollBackInterruptedWrite(const QString& path)
{
    return SqliteEngine::rollBackInterruptedWrite(path);
}

void Database::validate()
{
    // A failure of the catalog that does not name the database yet says which it was.
    const auto naming = [this](const AppError& e) {
        if (e.description().contains(shown(m_path)))
            return e;
        return AppError(e.number(), u"無法開啟%1：%2"_s.arg(m_named, e.description()));
    };
    const SchemaCatalog& catalog = m_engine->catalog();
    try {
        const QSet<QString> present = catalog.tableNames();
        for (const QString& table : Schema::allTables()) {
            if (!present.contains(table))
                throw AppError(ErrorNumber::TableMissing, u"%1缺少資料表「%2」。"_s.arg(m_named, table));
            // Record order and identity are the rowid: a WITHOUT ROWID table cannot serve.
            if (!catalog.hasRowOrder(table))
                throw AppError(ErrorNumber::CannotOpen,
                               u"%1的資料表「%2」沒有 rowid，無法依儲存順序讀取。"_s.arg(m_named, table));
        }
        for (DeviceKind kind : allDeviceKinds) {
            const QString table = Schema::maintenanceTable(kind);
            const QStringList names = catalog.columnsOf(table);
            for (const QString& field : Schema::maintenanceFields()) {
                if (!names.contains(field))
                    throw AppError(ErrorNumber::FieldMissing,
                                   u"%1的資料表「%2」缺少欄位「%3」。"_s.arg(m_named, table, field));
            }
        }
    } catch (const AppError& e) {
        throw naming(e);
    }

    // Something else under the history's names fails every closing save and delete, or the lists
    // of closed cases, long after the start: refused now, as damage is.
    std::optional<QString> historyFault;
    try {
        historyFault = Schema::historyFault(catalog);
    } catch (const AppError& e) {
        throw naming(e);
    }
    if (historyFault) {
        QString finding = *historyFault;
        if (finding.endsWith(u'。'))
            finding.chop(1);
        throw m_engine->refusedAsDamaged(finding);
    }
}

void Database::create(const QString& path)
{
    SqliteEngine::create(path);
}

QSqlDatabase& Database::connection()
{
    return m_engine->connection();
}

void Database::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = std::max(0, milliseconds);
    m_engine->setBusyTimeout(m_busyTimeout);
}

bool Database::ensureConnected(int wait)
{
    if (m_inTransaction || m_inReadTransaction || !m_engine->isConnectionLost())
        return false;
    QSqlError error;
    if (!m_engine->answersAgain(wait))
        throw AppError(ErrorNumber::ConnectionLost,
                       u"還是無法連線到%1，請確認伺服器和網路，稍後再試。"_s.arg(m_path));
    if (!m_engine->reconnect(&error)) {
        const AppError e = m_engine->describe(error, m_path);
        throw AppError(
            ErrorNumber::ConnectionLost,
            u"還是無法連線到%1，請確認伺服器和網路，稍後再試。（%2）"_s.arg(m_path, e.description()));
    }
    for (DatabaseObserver* observer : m_observers)
        observer->connectionRenewed();
    touchAll();
    // Whatever others committed meanwhile counts as one change seen now.
    m_commitToken = -1;
    if (const std::optional<qint64> token = m_engine->commitToken())
        m_commitToken = *token;
    ++m_externalChanges;
    return true;
}

void Database::BeginTrans()
{
    if (m_inTransaction || m_inReadTransaction)
        throw AppError(ErrorNumber::TransactionAlreadyOpen, u"交易已經開始，不能再開始另一個交易。"_s);
    ensureConnected();
    if (m_readOnly)
        throw AppError(ErrorNumber::ReadOnly, u"無法寫入：%1是以唯讀方式開啟的。"_s.arg(m_named));
    QSqlError error;
    if (!m_engine->beginWrite(&error))
        fail(error, u"開始交易"_s);
    m_inTransaction = true;
}

void Database::CommitTrans()
{
    if (!m_inTransaction)
        throw AppError(ErrorNumber::NoTransaction, u"目前沒有進行中的交易，無法確認儲存。"_s);
    if (m_beforeCommit) {
        // A copy runs: the hook may set another (or none) while it runs.
        const std::function<void()> hook = m_beforeCommit;
        hook();
    }
    QSqlError error;
    if (m_engine->commit(&error)) {
        m_inTransaction = false;
        for (DatabaseObserver* observer : m_observers)
            observer->committed();
        return;
    }
    // A commit that fails (busy readers, a full disk) may leave the transaction open: undo it, so
    // that nothing of it is half stored and the next save starts clean.
    m_engine->rollBack();
    m_inTransaction = false;
    abandonAllEdits();
    touchAll();
    const AppError e = m_engine->describe(error, m_path);
    // The server may have stored the commit before the connection went: nobody can say here.
    if (e.number() == ErrorNumber::ConnectionLost)
        throw AppError(e.number(), u"與%1的連線在確認儲存的時候中斷了：這次的變更可能已經存入，也可能沒有。"
                                   u"請等連線恢復後重新查詢這筆記錄，再決定要不要重做。"_s.arg(m_path));
    throw AppError(e.number(), u"無法確認儲存，這次的變更已經還原：%1"_s.arg(e.description()));
}

void Database::Rollback()
{
    if (!m_inTransaction)
        return;
    // No error is raised here: the caller is already reporting the failure that made it roll
    // back, and the engine itself has undone a transaction whose roll-back fails.
    m_engine->rollBack();
    m_inTransaction = false;
    abandonAllEdits();
    touchAll();
}

Database::WriteTransaction::WriteTransaction(Database& database)
{
    database.BeginTrans();
    m_database = &database;
}

Database::WriteTransaction::~WriteTransaction()
{
    rollBack();
}

void Database::WriteTransaction::commit()
{
    if (!m_database)
        throw AppError(ErrorNumber::NoTransaction, u"目前沒有進行中的交易，無法確認儲存。"_s);
    m_database->CommitTrans();
    m_database = nullptr;
}

void Database::WriteTransaction::rollBack()
{
    if (!m_database)
        return;
    Database* const database = std::exchange(m_database, nullptr);
    database->Rollback();
}
Database::Savepoint::Savepoint(Database& database)
{
    if (!database.m_inTransaction && !database.m_inReadTransaction)
        throw AppError(ErrorNumber::NoTransaction, u"目前沒有進行中的交易。"_s);
    // One text on every engine, and no statement a server prepares: run as it is.
    const QString name = u"classroom_part_%1"_s.arg(database.m_savepoints + 1);
    QSqlQuery query(database.connection());
    if (!query.exec(u"SAVEPOINT "_s + name))
        database.fail(query.lastError(), u"開始交易的一部分"_s);
    ++database.m_savepoints;
    m_database = &database;
    m_name = name;
}

Database::Savepoint::~Savepoint()
{
    rollBack();
}

void Database::Savepoint::release()
{
    if (!m_database)
        return;
    Database* const database = std::exchange(m_database, nullptr);
    --database->m_savepoints;
    QSqlQuery query(database->connection());
    if (!query.exec(u"RELEASE SAVEPOINT "_s + m_name))
        database->fail(query.lastError(), u"確認交易的一部分"_s);
}

void Database::Savepoint::rollBack()
{
    if (!m_database)
        return;
    Database* const database = std::exchange(m_database, nullptr);
    --database->m_savepoints;
    // As a roll-back of the whole: nothing to report, the caller reports what made it roll back.
    // What a record set read since may be undone: every record set reads again.
    QSqlQuery query(database->connection());
    if (query.exec(u"ROLLBACK TO SAVEPOINT "_s + m_name))
        query.exec(u"RELEASE SAVEPOINT "_s + m_name);
    database->touchAll();
}

Database::ReadTransaction::ReadTransaction(Database& database)
{
    if (database.m_inTransaction || database.m_inReadTransaction)
        return;
    database.ensureConnected();
    QSqlError error;
    if (!database.m_engine->beginRead(&error))
        database.fail(error, u"讀取資料庫"_s);
    database.m_inReadTransaction = true;
    m_database = &database;
}

Database::ReadTransaction::~ReadTransaction()
{
    if (!m_database)
        return;
    // Nothing was written: the end only lets go of the lock, and a roll-back does that too should
    // the commit fail.
    if (!m_database->m_engine->commit(nullptr))
        m_database->m_engine->rollBack();
    m_database->m_inReadTransaction = false;
}

std::unique_ptr<Recordset> Database::OpenRecordset(const QString& table)
{
    if (!Schema::allTables().contains(table))
        throw AppError(ErrorNumber::TableMissing, u"資料庫沒有資料表「%1」。"_s.arg(table));
    ensureConnected();
    checkExternalChanges();
    auto rs = std::make_unique<Recordset>(TableAccess(*this, table, &m_generation[table]));
    rs->MoveFirst();
    return rs;
}

void Database::touchAll()
{
    for (const QString& table : Schema::allTables())
        ++m_generation[table];
}

void Database::checkExternalChanges()
{
    // This runs at the start of every walk and search.
    const std::optional<qint64> token = m_engine->commitToken();
    if (!token)
        return;
    if (m_commitToken >= 0 && *token != m_commitToken) {
        touchAll();
        ++m_externalChanges;
    }
    m_commitToken = *token;
}

quint64 Database::externalChangesSeen()
{
    checkExternalChanges();
    return m_externalChanges;
}

void Database::watchCommits(QObject* context, std::function<void()> onCommit)
{
    m_engine->watchCommits(context, [this, onCommit = std::move(onCommit)] {
        if (m_inTransaction || m_inReadTransaction)
            return;
        const quint64 before = m_externalChanges;
        try {
            // A server that is back is connected to again here, without a click.
            ensureConnected(0);
        } catch (const AppError&) {
            return;
        }
        checkExternalChanges();
        if (m_externalChanges != before)
            onCommit();
    });
}

qint64 Database::changesSoFar() const
{
    return m_engine->changesSoFar();
}

bool Database::writeChangedOnlyItsRow(const QString& table, qint64 changesBefore)
{
    // Only looked at, not taken in: the other tables hear of another program's change where a
    // walk or a search begins, as always.
    return m_engine->changesSoFar() == changesBefore + 1 && m_commitToken >= 0 &&
           m_engine->commitToken() == m_commitToken && !m_engine->mayReplaceRows(table);
}

qint64 Database::nextRowid(const QString& table)
{
    QSqlQuery query(connection());
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT max(rowid) FROM %1"_s.arg(Schema::quotedName(table))) || !query.exec() ||
        !query.next())
        fail(query.lastError(), u"新增記錄"_s);
    const QVariant stored = query.value(0);
    query.finish();
    qint64 highest = std::max<qint64>(0, m_highestRowid.value(table, 0));
    if (!stored.isNull())
        highest = std::max(highest, stored.toLongLong());
    if (highest == std::numeric_limits<qint64>::max())
        throw AppError(ErrorNumber::EngineFailure, u"資料表「%1」已經無法再新增記錄。"_s.arg(table));
    noteRowid(table, highest + 1);
    return highest + 1;
}

void Database::noteRowid(const QString& table, qint64 rowid)
{
    auto it = m_highestRowid.find(table);
    if (it == m_highestRowid.end())
        m_highestRowid.insert(table, rowid);
    else if (rowid > *it)
        *it = rowid;
}

void Database::abandonAllEdits()
{
    for (DatabaseObserver* observer : m_observers)
        observer->rolledBack();
}
void Database::fail(const QSqlError& error, const QString& doing) const
{
    fail(m_engine->describe(error, m_path), doing);
}

AppError Database::described(const QSqlError& error) const
{
    return m_engine->describe(error, m_path);
}

void Database::fail(const AppError& described, const QString& doing) const
{
    throw AppError(described.number(), u"無法%1：%2"_s.arg(doing, described.description()));
}

const SchemaCatalog& Database::catalog() const
{
    return m_engine->catalog();
}

void Database::makeMissingHistory(const QString& doing)
{
    if (!m_inTransaction)
        throw AppError(ErrorNumber::NoTransaction, u"目前沒有進行中的交易，無法%1。"_s.arg(doing));
    QStringList statements;
    try {
        statements = m_engine->historyCreateStatements();
    } catch (const AppError& e) {
        fail(e, doing);
    }
    for (const QString& sql : statements) {
        // A server prepares no CREATE: each is run as it is, a fixed text of the engine.
        QSqlQuery query(connection());
        if (!query.exec(sql))
            fail(query.lastError(), doing);
    }
}

AppError Database::describe(const QSqlError& error, const QString& path)
{
    return SqliteEngine::describeError(error, path);
}
