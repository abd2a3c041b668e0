#include "storage/postgres/PostgresEngine.h"

#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"
#include "storage/postgres/PostgresBlockReader.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVariant>
#include <libpq-fe.h>
#include <memory>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/select.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

struct ClearResult
{
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

QAtomicInt connectionNumber;

// Whether a socket can be read (or written) within wait milliseconds.
bool socketReady(int socket, bool forWriting, int wait)
{
    if (socket < 0)
        return false;
    fd_set set;
    FD_ZERO(&set);
#ifdef Q_OS_WIN
    FD_SET(static_cast<SOCKET>(socket), &set);
#else
    FD_SET(socket, &set);
#endif
    timeval most{wait / 1000, (wait % 1000) * 1000};
    return select(socket + 1, forWriting ? nullptr : &set, forWriting ? &set : nullptr, nullptr, &most) > 0;
}

QString sqlState(const QSqlError& error)
{
    return error.nativeErrorCode().trimmed();
}

// A server that stops answering must not hold the program for minutes: libpq waits this long for
// a connection unless the file says otherwise.
ServerConnection withDefaults(const ServerConnection& server)
{
    return server.value(u"connect_timeout"_s) ? server : server.with(u"connect_timeout"_s, u"10"_s);
}

// Why a connection was refused, in words: libpq's own answers (whether a password was wanted
// and whether one was sent) say more than its message, which is in the client's language.
AppError connectionRefusal(const ServerConnection& server, const QString& driverText)
{
    const QString where = server.description();
    const QByteArray conninfo = server.connectionString().toUtf8();
    const bool answers = PQping(conninfo.constData()) != PQPING_NO_RESPONSE;
    PGconn* probe = PQconnectdb(conninfo.constData());
    const bool needed = probe && PQconnectionNeedsPassword(probe);
    const QString said = probe ? QString::fromUtf8(PQerrorMessage(probe)).trimmed() : driverText.trimmed();
    const bool connected = probe && PQstatus(probe) == CONNECTION_OK;
    PQfinish(probe);
    const QString user = server.value(u"user"_s).value_or(u"（目前的使用者）"_s);
    // A certificate the connection refused looks like a server that does not answer to libpq's
    // ping: told by what the attempt said.
    const bool certificate = said.contains(u"certificate"_s, Qt::CaseInsensitive) ||
                             said.contains(u"SSL"_s) || said.contains(u"憑證"_s);
    if (!answers && !certificate)
        return AppError(
            ErrorNumber::CannotOpen,
            u"無法連線到%1：伺服器沒有回應。請確認伺服器已經啟動、網路是通的，"
            u"並且連線設定檔「%2」裡的位址和連接埠是對的。"_s.arg(where, ServerConnection::filePath()));
    if (certificate && !connected)
        return AppError(ErrorNumber::CannotOpen,
                        u"無法和%1建立加密連線：伺服器的憑證不被接受，或伺服器不提供加密連線"
                        u"（連線設定檔「%2」的 sslmode、sslrootcert）。伺服器說：%3"_s.arg(
                            where, ServerConnection::filePath(), said));
    if (needed)
        return AppError(ErrorNumber::CannotOpen,
                        u"%1要求使用者「%2」的密碼，但密碼檔「%3」裡沒有它的密碼。"_s.arg(
                            where, user, ServerConnection::passwordFilePath()));
    // The server's own words for a refused password (libpq may have tried again without TLS
    // after it, so the last attempt alone does not tell).
    if (!connected && (said.contains(u"password authentication failed"_s, Qt::CaseInsensitive) ||
                       said.contains(u"密碼認證失敗"_s)))
        return AppError(
            ErrorNumber::CannotOpen,
            u"%1拒絕了使用者「%2」的密碼（密碼檔「%3」）：密碼不對，或這個使用者不能登入。伺服器說：%4"_s.arg(
                where, user, ServerConnection::passwordFilePath(), said));
    return AppError(ErrorNumber::CannotOpen, u"無法連線到%1：%2"_s.arg(where, connected ? driverText : said));
}

} // namespace

PostgresEngine::PostgresEngine(const ServerConnection& server)
    : m_name(u"classroom-server-%1"_s.arg(connectionNumber.fetchAndAddRelaxed(1))),
      m_connection(QSqlDatabase::addDatabase(u"QPSQL"_s, m_name)), m_description(server.description()),
      m_conninfo(server.connectionString().toUtf8()), m_catalog(m_connection, m_description)
{
}

PostgresEngine::~PostgresEngine()
{
    if (m_probe)
        PQfinish(m_probe);
    m_catalog.forgetStatements();
    m_connection.close();
    m_connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::unique_ptr<PostgresEngine> PostgresEngine::connect(const ServerConnection& given)
{
    const ServerConnection server = withDefaults(given);
    std::unique_ptr<PostgresEngine> engine(new PostgresEngine(server));
    QSqlDatabase& db = engine->m_connection;
    if (!db.isValid())
        throw AppError(
            ErrorNumber::CannotOpen,
            u"無法連線到%1：本程式沒有 PostgreSQL 的資料庫驅動程式（QPSQL）。"_s.arg(engine->m_description));
    server.applyTo(db);
    if (!db.open())
        throw connectionRefusal(server, db.lastError().databaseText());
    if (!engine->takeHandle())
        throw AppError(
            ErrorNumber::CannotOpen,
            u"無法連線到%1：資料庫驅動程式沒有提供 PostgreSQL 連線。"_s.arg(engine->m_description));
    return engine;
}

std::unique_ptr<PostgresEngine> PostgresEngine::open(const ServerConnection& server, Database::OpenMode mode)
{
    std::unique_ptr<PostgresEngine> engine = connect(server);
    engine->m_readOnly = mode == Database::OpenMode::ReadOnly;
    // A database that holds none of the tables is not a classroom at all (a wrong dbname, or one
    // not yet set up); one that holds some is a damaged classroom, which Database says of.
    QSet<QString> present;
    try {
        present = engine->m_catalog.tableNames();
    } catch (const AppError& e) {
        throw AppError(e.number(), u"無法讀取%1：%2"_s.arg(engine->m_description, e.description()));
    }
    bool any = false;
    for (const QString& table : Schema::allTables())
        any = any || present.contains(table);
    if (!any)
        throw AppError(
            ErrorNumber::NotADatabase,
            u"%1不是教室的資料庫：裡面沒有本程式的資料表。要把空的資料庫準備好，"
            u"請執行「classroom-assets-admin server init」或「classroom-assets-admin server push」。"_s.arg(
                engine->m_description));
    return engine;
}

bool PostgresEngine::takeHandle()
{
    m_native = nullptr;
    const QVariant handle = m_connection.driver()->handle();
    if (handle.isValid() &&
        (qstrcmp(handle.typeName(), "PGconn*") == 0 || qstrcmp(handle.typeName(), "pg_conn*") == 0))
        m_native = *static_cast<PGconn* const*>(handle.constData());
    return m_native != nullptr;
}

bool PostgresEngine::isConnectionLost() const
{
    return !m_native || PQstatus(m_native) != CONNECTION_OK;
}

bool PostgresEngine::answersAgain(int wait)
{
    // The attempt advances a step whenever its socket is ready, and never waits for it: a
    // network that drops every packet must not hold the program up.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (m_probe && now - m_probeStarted > 10000) {
        PQfinish(m_probe);
        m_probe = nullptr;
    }
    if (!m_probe) {
        m_probe = PQconnectStart(m_conninfo.constData());
        m_probeStarted = now;
        if (!m_probe)
            return false;
    }
    const qint64 until = now + wait;
    for (int step = 0; step < 64; ++step) {
        const PostgresPollingStatusType status = PQconnectPoll(m_probe);
        if (status == PGRES_POLLING_OK || status == PGRES_POLLING_FAILED) {
            PQfinish(m_probe);
            m_probe = nullptr;
            return status == PGRES_POLLING_OK;
        }
        const int left = int(std::max<qint64>(0, until - QDateTime::currentMSecsSinceEpoch()));
        if (!socketReady(PQsocket(m_probe), status == PGRES_POLLING_WRITING, left))
            return false;
    }
    return false;
}

bool PostgresEngine::reconnect(QSqlError* error)
{
    m_catalog.forgetStatements();
    m_connection.close();
    m_native = nullptr;
    ++m_generation;
    if (!m_connection.open()) {
        if (error)
            *error = QSqlError(QString(), m_connection.lastError().databaseText(), QSqlError::ConnectionError,
                               u"08006"_s);
        return false;
    }
    if (!takeHandle()) {
        m_connection.close();
        return false;
    }
    applySettings();
    if (m_watching)
        m_connection.driver()->subscribeToNotification(ServerSchema::notifyChannel());
    return true;
}

QByteArray PostgresEngine::prepareNamed(const QString& sql, int parameters)
{
    const QByteArray name = "classroom_" + QByteArray::number(++m_statements);
    const QByteArray text = sql.toUtf8();
    Result result(PQprepare(m_native, name.constData(), text.constData(), parameters, nullptr));
    if (!result || PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        failResult(result.get(), u"準備讀取資料"_s);
    return name;
}

QSqlError PostgresEngine::errorOf(const pg_result* result) const
{
    // The server's own words without its severity and the place in a function it came from,
    // which say nothing to a teacher.
    const char* primary = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    const QString message = QString::fromUtf8(primary  ? primary
                                              : result ? PQresultErrorMessage(result)
                                                       : PQerrorMessage(m_native));
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return QSqlError(QString(), message.trimmed(), QSqlError::StatementError,
                     state ? QString::fromLatin1(state) : QString());
}

void PostgresEngine::failResult(const pg_result* result, const QString& doing) const
{
    const AppError e = describe(errorOf(result), m_description);
    throw AppError(e.number(), u"無法%1：%2"_s.arg(doing, e.description()));
}

bool PostgresEngine::execFixed(const char* sql, QSqlError* error)
{
    Result result(PQexec(m_native, sql));
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    if (!ok && error)
        *error = errorOf(result.get());
    return ok;
}

std::optional<qint64> PostgresEngine::singleNumber(const QByteArray& statement)
{
    if (statement.isEmpty() || PQstatus(m_native) != CONNECTION_OK)
        return std::nullopt;
    Result result(PQexecPrepared(m_native, statement.constData(), 0, nullptr, nullptr, nullptr, 0));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1 ||
        PQgetisnull(result.get(), 0, 0))
        return std::nullopt;
    return QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
}

void PostgresEngine::prepareForWriting(bool addMissing)
{
    Q_UNUSED(addMissing); // a server's classroom is made whole by server init or push
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    QStringList tables = Schema::allTables();
    tables.append(Schema::historyTable());
    QStringList refused;
    for (const QString& table : tables) {
        if (!m_catalog.hasTable(table))
            continue;
        query.prepare(u"SELECT has_table_privilege(quote_ident(current_schema()) || '.' || quote_ident(?), "
                      u"'SELECT, INSERT, UPDATE, DELETE')"_s);
        query.addBindValue(table);
        if (!query.exec() || !query.next())
            throw describe(query.lastError(), m_description);
        if (!query.value(0).toBool())
            refused.append(u"「%1」"_s.arg(table));
        query.finish();
    }
    if (!refused.isEmpty())
        throw AppError(
            ErrorNumber::ReadOnly,
            u"%1不讓這個使用者寫入資料表 %2。請伺服器的管理者用「classroom-assets-admin server init --role」給本程式的角色權限。"_s
                .arg(m_description, refused.join(u"、"_s)));
}

void PostgresEngine::applySettings()
{
    // A commit is reported only once the server has it on disk, whatever the server's default.
    execFixed("SET synchronous_commit = on");
    if (m_readOnly)
        execFixed("SET default_transaction_read_only = on");
    setBusyTimeout(m_busyTimeout);
    m_tokenStatement = prepareNamed(ServerSchema::commitTokenQuery(), 0);
    // This transaction's own changes of rows, triggers' included, as SQLite counts them; the
    // counter's own row is the commit count, no change of the classroom.
    m_changesStatement = prepareNamed(u"SELECT coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) FROM "
                                      u"pg_catalog.pg_stat_xact_user_tables "
                                      u"WHERE relname <> '%1'"_s.arg(ServerSchema::counterTable()),
                                      0);
}

void PostgresEngine::setBusyTimeout(int milliseconds)
{
    m_busyTimeout = milliseconds;
    if (m_native)
        execFixed(
            QByteArray("SET lock_timeout = " + QByteArray::number(std::max(1, milliseconds))).constData());
}

bool PostgresEngine::beginWrite(QSqlError* error)
{
    // Every writer of the classroom holds one lock from its start to its commit, so that the save
    // of one computer is checked against, and writes over, what the other computers committed
    // before it, and two never interleave: each transaction's statements see the latest commits.
    if (!execFixed("BEGIN ISOLATION LEVEL READ COMMITTED", error))
        return false;
    const QByteArray lock =
        "SELECT pg_catalog.pg_advisory_xact_lock(" + QByteArray::number(ServerSchema::writeLockKey()) + ")";
    if (!execFixed(lock.constData(), error)) {
        execFixed("ROLLBACK");
        return false;
    }
    return true;
}

bool PostgresEngine::commit(QSqlError* error)
{
    // A transaction a failed statement aborted answers COMMIT with a roll-back, not an error.
    if (PQtransactionStatus(m_native) == PQTRANS_INERROR) {
        if (error)
            *error = QSqlError(QString(), u"交易中有一步失敗了，整個交易已經還原。"_s,
                               QSqlError::TransactionError, u"25P02"_s);
        return false;
    }
    Result result(PQexec(m_native, "COMMIT"));
    if (result && PQresultStatus(result.get()) == PGRES_COMMAND_OK &&
        qstrcmp(PQcmdStatus(result.get()), "COMMIT") == 0)
        return true;
    if (error)
        *error = errorOf(result.get());
    return false;
}

void PostgresEngine::rollBack()
{
    if (m_native && PQtransactionStatus(m_native) != PQTRANS_IDLE)
        execFixed("ROLLBACK");
}

bool PostgresEngine::beginRead(QSqlError* error)
{
    // One snapshot for every read until the end, taken now by the first statement.
    if (!execFixed("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", error))
        return false;
    if (!execFixed("SELECT 1", error)) {
        execFixed("ROLLBACK");
        return false;
    }
    return true;
}

std::optional<qint64> PostgresEngine::commitToken()
{
    return singleNumber(m_tokenStatement);
}

void PostgresEngine::watchCommits(QObject* context, std::function<void()> maybeChanged)
{
    // Every commit that writes a table notifies the channel (the triggers do); the driver reads the
    // notification as it arrives. A notification libpq took in while a statement of the engine ran
    // is seen at the next look of the slow timer, which also covers a server that was restarted.
    auto changed = std::make_shared<std::function<void()>>(std::move(maybeChanged));
    QSqlDriver* driver = m_connection.driver();
    driver->subscribeToNotification(ServerSchema::notifyChannel());
    m_watching = true;
    // A commit alone is told at once; a stream of them (another computer saving without pause)
    // is told at most every tenth of a second, the notifications between coalesced, so that the
    // window that reads itself again at each keeps answering however fast others commit.
    constexpr qint64 gap = 100; // milliseconds
    auto told = std::make_shared<QElapsedTimer>();
    auto* later = new QTimer(context);
    later->setSingleShot(true);
    QObject::connect(later, &QTimer::timeout, context, [changed, told] {
        told->start();
        (*changed)();
    });
    QObject::connect(driver, &QSqlDriver::notification, context, [changed, told, later](const QString& name) {
        if (name != ServerSchema::notifyChannel() || later->isActive())
            return;
        const qint64 since = told->isValid() ? told->elapsed() : gap;
        if (since < gap) {
            later->start(int(gap - since));
            return;
        }
        told->start();
        (*changed)();
    });
    auto* timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [changed] { (*changed)(); });
    timer->start(1000);
}

qint64 PostgresEngine::changesSoFar()
{
    return singleNumber(m_changesStatement).value_or(-1);
}

bool PostgresEngine::mayReplaceRows(const QString& table)
{
    // A constraint of the server refuses a write; it never deletes another row for it.
    Q_UNUSED(table);
    return false;
}

std::unique_ptr<BlockReader> PostgresEngine::blockReader(const QString& table,
                                                         const std::vector<QString>& columns,
                                                         const std::vector<char>& keepBytes)
{
    return std::make_unique<PostgresBlockReader>(*this, table, columns, keepBytes);
}

QString PostgresEngine::tableWithoutIndex(const QString& quotedTable) const
{
    // The server's indexes are its own and kept sound by it.
    return quotedTable;
}

AppError PostgresEngine::refusedAsDamaged(const QString& finding) const
{
    return AppError(
        ErrorNumber::NotADatabase,
        u"%1的資料表已損壞，本程式不會開啟或更改它。請伺服器的管理者修好它。（檢查結果：%2）"_s.arg(
            m_description, finding));
}

QStringList PostgresEngine::historyCreateStatements()
{
    // A table of the server is made whole, with its rowids and its triggers, or not at all: none
    // when it is there, whatever another program left out of it.
    if (m_catalog.hasTable(Schema::historyTable()))
        return {};
    Result result(PQexec(m_native, "SELECT current_schema()"));
    if (!result || PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1 ||
        PQgetisnull(result.get(), 0, 0))
        failResult(result.get(), u"讀取資料庫的結構"_s);
    return ServerSchema::historyCreateStatements(QString::fromUtf8(PQgetvalue(result.get(), 0, 0)));
}

AppError PostgresEngine::describe(const QSqlError& error, const QString& shownPath) const
{
    return describeError(error, shownPath, !m_native || PQstatus(m_native) != CONNECTION_OK);
}

AppError PostgresEngine::describeError(const QSqlError& error, const QString& server, bool connectionLost)
{
    const QString state = sqlState(error);
    // The driver's text holds the server's whole report: its first line says what failed.
    QString said = (error.databaseText().isEmpty() ? error.driverText() : error.databaseText()).trimmed();
    said = said.left(said.indexOf(u'\n')).trimmed();
    if (said.startsWith(u"ERROR:"_s))
        said = said.mid(6).trimmed();
    if (connectionLost || state.startsWith(u"08"_s) || state == u"57P01"_s || state == u"57P02"_s ||
        state == u"57P03"_s)
        return AppError(
            ErrorNumber::ConnectionLost,
            u"與%1的連線中斷了，這一步沒有完成，也沒有存入一半。請確認伺服器和網路，再試一次。"_s.arg(
                server));
    if (state == u"55P03"_s || state == u"40P01"_s || state == u"40001"_s)
        return AppError(ErrorNumber::DatabaseBusy, u"資料庫正被其他程式使用中，請稍後再試。"_s);
    if (state == u"42501"_s)
        return AppError(ErrorNumber::ReadOnly, u"%1不讓這個使用者做這件事（%2）。"_s.arg(server, said));
    if (state == u"25006"_s)
        return AppError(ErrorNumber::ReadOnly, u"%1是以唯讀方式開啟的，無法寫入。"_s.arg(server));
    if (state == u"53100"_s)
        return AppError(ErrorNumber::DiskFull, u"%1的磁碟已滿，無法寫入。"_s.arg(server));
    if (state.startsWith(u"23"_s))
        return AppError(ErrorNumber::EngineFailure, u"資料不符合資料表的限制，無法儲存（%1）。"_s.arg(said));
    if (state.startsWith(u"22"_s))
        return AppError(ErrorNumber::EngineFailure, u"資料不符合欄位的型別，無法儲存（%1）。"_s.arg(said));
    if (state == u"42703"_s)
        return AppError(ErrorNumber::FieldMissing, u"%1的資料表少了欄位（%2）。"_s.arg(server, said));
    if (state == u"42P01"_s)
        return AppError(ErrorNumber::TableMissing, u"%1少了資料表（%2）。"_s.arg(server, said));
    return AppError(ErrorNumber::EngineFailure, u"資料庫作業失敗：%1"_s.arg(said));
}
