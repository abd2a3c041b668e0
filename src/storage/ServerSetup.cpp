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
    return query.next() ? query.value(0) : QVariant();
}

void run(PostgresEngine& engine, const QString& sql)
{
    QSqlQuery query(engine.connection());
    if (!query.exec(sql))
        throw engine.describe(query.lastError(), engine.description());
}

} // namespace

bool isPlainRoleName(const QString& role)
{
    static const QRegularExpression plain(u"^[A-Za-z_][A-Za-z0-9_]{0,62}$"_s);
    return plain.match(role).hasMatch();
}

Initialised init(const ServerConnection& server, const QString& wanted)
{
    std::unique_ptr<PostgresEngine> engine = PostgresEngine::connect(server);
    const QString where = engine->description();
    const QString schema = single(*engine, u"SELECT current_schema()"_s).toString();
    if (schema.isEmpty())
        throw AppError(ErrorNumber::CannotOpen,
                       u"%1沒有可以建立資料表的結構描述（schema）：search_path 裡的都不存在。"_s.arg(where));
    QStringList present;
    QStringList names = Schema::allTables();
    names.append(Schema::historyTable());
    names.append(ServerSchema::counterTable());
    const QSet<QString> tables = engine->catalog().tableNames();
    for (const QString& name : names) {
        if (tables.contains(name))
            present.append(u"「%1」"_s.arg(name));
    }
    if (!present.isEmpty())
        throw AppError(ErrorNumber::CannotOpen,
                       u"%1已經有資料表 %2，不會改動它。server init 只在空的資料庫建立教室。"_s.arg(
                           where, present.join(u"、"_s)));

    Initialised made;
    const QString database = single(*engine, u"SELECT current_database()"_s).toString();
    made.role = wanted.isEmpty() ? database + u"_program"_s : wanted;
    if (!isPlainRoleName(made.role))
        throw AppError(
            ErrorNumber::CannotOpen,
            u"角色名稱「%1」不行：只能用英文字母、數字和 _，不能以數字開頭，最多 63 個字元。"_s.arg(
                made.role));

    QSqlError error;
    if (!engine->beginWrite(&error))
        throw engine->describe(error, where);
    try {
        made.roleMade =
            !single(*engine, u"SELECT 1 FROM pg_catalog.pg_roles WHERE rolname = ?"_s, {made.role}).isValid();
        if (made.roleMade)
            run(*engine, u"CREATE ROLE %1 NOLOGIN"_s.arg(ServerSchema::quoted(made.role)));
        const std::vector<ServerSchema::Table> classroom = ServerSchema::classroomTables();
        for (const QString& sql : ServerSchema::createStatements(classroom, schema))
            run(*engine, sql);
        for (const QString& sql : ServerSchema::grantStatements(classroom, schema, made.role))
            run(*engine, sql);
        if (!engine->commit(&error))
            throw engine->describe(error, where);
    } catch (const AppError& e) {
        engine->rollBack();
        throw AppError(e.number(), u"無法在%1建立教室，什麼都沒有建立：%2"_s.arg(where, e.description()));
    }
    return made;
}

Status status(const ServerConnection& server)
{
    std::unique_ptr<PostgresEngine> engine = PostgresEngine::connect(server);
    Status status;
    status.server = engine->description();
    status.user = single(*engine, u"SELECT current_user"_s).toString();
    status.version = single(*engine, u"SELECT current_setting('server_version')"_s).toString();
    status.tls =
        single(*engine, u"SELECT ssl FROM pg_catalog.pg_stat_ssl WHERE pid = pg_backend_pid()"_s).toBool();
    const QSet<QString> present = engine->catalog().tableNames();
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
