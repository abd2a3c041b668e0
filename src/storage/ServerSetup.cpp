/*
 * Checks a database, builds a classroom in it inside a single write transaction, and reports what
 * a server holds. init() connects, lets the NewClassroom constructor do the checks, then calls
 * createTables, completeTables and commit in that order, since each needs what the one before
 * left. The flag m_open ties the steps together: it is set once the transaction has begun and
 * cleared by commit(), and the destructor rolls back while it is set. SQL here goes through
 * single() or run(), which turn a driver error into an AppError.
 */
#include "storage/ServerSetup.h"

#include "storage/AppError.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"
#include "storage/postgres/PostgresEngine.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace ServerSetup {

namespace {

// The first row's first value of a statement with its values bound; throws AppError.
QVariant single(PostgresEngine& engine, const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query(engine.connection());
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        throw engine.describe(query.lastError(), engine.description());
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw engine.describe(query.lastError(), engine.description());
    // No row gives an invalid QVariant, which createTables relies on to tell that a role is
    // missing.
    return query.next() ? query.value(0) : QVariant();
}

// For statements whose result is not needed. Names are already quoted into sql, because PostgreSQL
// takes no bound values for identifiers.
void run(PostgresEngine& engine, const QString& sql)
{
    QSqlQuery query(engine.connection());
    if (!query.exec(sql))
        throw engine.describe(query.lastError(), engine.description());
}

} // namespace

bool isPlainRoleName(const QString& role)
{
    // One leading character and up to 62 more make 63, the longest identifier PostgreSQL keeps by
    // default.
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return plain.match(role).hasMatch();
}

NewClassroom::NewClassroom(PostgresEngine& engine, const QString& wanted, const QString& command)
    : m_engine(engine)
{
    const QString where = engine.description();
    m_schema = single(engine, u"SELECT current_schema()"_s).toString();
    // current_schema() is NULL when no schema on the search path exists, and toString() turns that
    // into an empty text.
    if (m_schema.isEmpty())
        throw AppError(ErrorNumber::CannotOpen,
                       u"%1沒有可以建立資料表的結構描述（schema）：search_path 裡的都不存在。"_s.arg(where));
    QStringList present;
    QStringList names = Schema::allTables();
    names.append(Schema::historyTable());
    names.append(ServerSchema::counterTable());
    const QSet<QString> tables = engine.catalog().tableNames();
    // Collects every clash before refusing, so the message lists them all at once.
    for (const QString& name : names) {
        if (tables.contains(name))
            present.append(u"「%1」"_s.arg(name));
    }
    if (!present.isEmpty())
        throw AppError(ErrorNumber::CannotOpen,
                       u"%1已經有資料表 %2，不會改動它。%3 只在空的資料庫建立教室。"_s.arg(
                           where, present.join(u"、"_s), command));

    const QString database = single(engine, u"SELECT current_database()"_s).toString();
    // Database "school" gives "school_program". The suffix takes 8 characters, so a database name
    // over 55, or one such as "class-5" with a hyphen, fails the check below and needs a role
    // named by the caller.
    m_made.role = wanted.isEmpty() ? database + u"_program"_s : wanted;
    if (!isPlainRoleName(m_made.role))
        throw AppError(
            ErrorNumber::CannotOpen,
            u"角色名稱「%1」不行：只能用英文字母、數字和 _，不能以數字開頭，最多 63 個字元。"_s.arg(
                m_made.role));
}

NewClassroom::~NewClassroom()
{
    if (m_open)
        m_engine.rollBack();
}

void NewClassroom::createTables(const std::vector<ServerSchema::Table>& tables)
{
    QSqlError error;
    if (!m_engine.beginWrite(&error))
        throw m_engine.describe(error, m_engine.description());
    // Set only after beginWrite succeeded; from here an exception leaves the rollback to the
    // destructor.
    m_open = true;
    m_tables = tables;
    m_made.roleMade =
        !single(m_engine, u"SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"_s, {m_made.role}).isValid();
    // CREATE ROLE is transactional in PostgreSQL, so a rollback removes the role together with the
    // tables.
    if (m_made.roleMade)
        run(m_engine, u"CREATE ROLE %1 NOLOGIN"_s.arg(ServerSchema::quoted(m_made.role)));
    for (const QString& sql : ServerSchema::tableStatements(m_tables, m_schema))
        run(m_engine, sql);
}

void NewClassroom::completeTables()
{
    for (const QString& sql : ServerSchema::completingStatements(m_tables, m_schema))
        run(m_engine, sql);
    // The grants come last because they name the counter table, which the completing statements
    // create.
    for (const QString& sql : ServerSchema::grantStatements(m_tables, m_schema, m_made.role))
        run(m_engine, sql);
}

void NewClassroom::commit()
{
    QSqlError error;
    const bool committed = m_engine.commit(&error);
    if (!committed)
        m_engine.rollBack();
    // Cleared on failure too, since the rollback has just been done and the destructor must not
    // repeat it.
    m_open = false;
    if (committed)
        return;
    const AppError e = m_engine.describe(error, m_engine.description());
    if (e.number() == ErrorNumber::ConnectionLost)
        throw CommitUncertain(
            e.number(),
            u"與%1的連線在確認的時候中斷了：教室可能已經整個建立好，也可能什麼都沒有建立。"
            u"請等連線恢復後用「classroom-assets-admin server status」查看。"_s.arg(m_engine.description()));
    throw e;
}

Initialised init(const ServerConnection& server, const QString& wanted)
{
    // Declared before classroom, so it is destroyed after it and the destructor's rollback still
    // has an engine.
    std::unique_ptr<PostgresEngine> engine = PostgresEngine::connect(server);
    NewClassroom classroom(*engine, wanted, u"server init"_s);
    try {
        const std::vector<ServerSchema::Table> tables = ServerSchema::classroomTables();
        classroom.createTables(tables);
        classroom.completeTables();
        classroom.commit();
    } catch (const CommitUncertain&) {
        // CommitUncertain is an AppError; without this earlier handler the next one would rewrap
        // it and claim that nothing was made.
        throw;
    } catch (const AppError& e) {
        throw AppError(e.number(),
                       u"無法在%1建立教室，什麼都沒有建立：%2"_s.arg(engine->description(), e.description()));
    }
    return classroom.made();
}

Status status(const ServerConnection& server)
{
    std::unique_ptr<PostgresEngine> engine = PostgresEngine::connect(server);
    Status status;
    status.server = engine->description();
    status.user = single(*engine, u"SELECT current_user"_s).toString();
    status.version = single(*engine, u"SELECT current_setting('server_version')"_s).toString();
    // pg_stat_ssl has a row per server process; the filter picks the one serving this connection.
    status.tls =
        single(*engine, u"SELECT ssl FROM pg_catalog.pg_stat_ssl WHERE pid = pg_backend_pid()"_s).toBool();
    const QSet<QString> present = engine->catalog().tableNames();
    // Without the counter table the query would fail, so commits stays 0.
    if (present.contains(ServerSchema::counterTable()))
        status.commits =
            single(*engine, u"SELECT %1 FROM %2"_s.arg(ServerSchema::quoted(u"序號"_s),
                                                       ServerSchema::quoted(ServerSchema::counterTable())))
                .toLongLong();
    QStringList names = Schema::allTables();
    names.append(Schema::historyTable());
    for (const QString& name : names) {
        if (present.contains(name))
            status.tables.push_back(
                {name,
                 single(*engine, u"SELECT count(*) FROM %1"_s.arg(Schema::quotedName(name))).toLongLong()});
    }
    return status;
}

} // namespace ServerSetup
