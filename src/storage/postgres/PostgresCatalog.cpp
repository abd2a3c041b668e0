/*
 * Answers questions about the tables, columns and kinds of relation in the connection's current
 * schema by querying the pg_catalog tables. The lookups made again and again go through one helper
 * that prepares a statement on first use and keeps it, while the full table list and the row order
 * check make a query of their own each time. The kept statements belong to one connection and have
 * to be forgotten when it is made anew. Failures surface as AppError, except in the two yes-or-no
 * checks, which answer false.
 */
#include "storage/postgres/PostgresCatalog.h"

#include "storage/postgres/PostgresEngine.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

namespace {

// The relations of the current schema: what SQLite's sqlite_master is to a file.
const QString Relations = u"SELECT c.relname, c.relkind FROM pg_catalog.pg_class c JOIN "
                          u"pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                          u"WHERE n.nspname = current_schema()"_s;

} // namespace

// The connection is held by reference and must outlive the catalog.
PostgresCatalog::PostgresCatalog(QSqlDatabase& connection, QString shownName)
    : m_connection(connection), m_name(std::move(shownName))
{
}

// Kind 'r' is an ordinary table and 'p' a partitioned one; views and indexes are left out.
QSet<QString> PostgresCatalog::tableNames() const
{
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    if (!query.prepare(Relations + u" AND c.relkind IN ('r', 'p')"_s) || !query.exec())
        throw PostgresEngine::describeError(query.lastError(), m_name, !m_connection.isOpen());
    QSet<QString> names;
    while (query.next())
        names.insert(query.value(0).toString());
    return names;
}

// Resetting the pointers is enough: run prepares a statement again wherever it finds none.
void PostgresCatalog::forgetStatements()
{
    for (std::unique_ptr<QSqlQuery>* query : {&m_hasTableQuery, &m_columnsQuery, &m_kindQuery})
        query->reset();
}

// The reference returned is the kept query itself, so a caller reads its rows and finishes it
// before the same statement runs again.
QSqlQuery& PostgresCatalog::run(std::unique_ptr<QSqlQuery>& query, const QString& sql,
                                const QVariantList& values) const
{
    if (!query) {
        auto made = std::make_unique<QSqlQuery>(m_connection);
        made->setForwardOnly(true);
        if (!made->prepare(sql))
            throw PostgresEngine::describeError(made->lastError(), m_name, !m_connection.isOpen());
        query = std::move(made);
    }
    // Bound by position: the values must come in the order of the question marks.
    for (const QVariant& value : values)
        query->addBindValue(value);
    if (!query->exec()) {
        // Copied first, because the reset destroys the query that holds the error.
        const QSqlError error = query->lastError();
        // Prepared again at the next call: a statement of a transaction that failed may be gone.
        query.reset();
        throw PostgresEngine::describeError(error, m_name, !m_connection.isOpen());
    }
    return *query;
}

// The name is compared exactly, upper and lower case included. A failed query also gives false, so
// false alone does not prove that the table is absent.
bool PostgresCatalog::hasTable(const QString& table) const
{
    try {
        QSqlQuery& query =
            run(m_hasTableQuery, Relations + u" AND c.relkind IN ('r', 'p') AND c.relname = ?"_s, {table});
        const bool found = query.next();
        // Releases the rows but keeps the statement prepared for the next call.
        query.finish();
        return found;
    } catch (const AppError&) {
        return false;
    }
}

QStringList PostgresCatalog::columnsOf(const QString& table) const
{
    QStringList names;
    for (const TypedColumn& column : typedColumnsOf(table))
        names.append(column.name);
    return names;
}

// Positive attnum leaves out the server's system columns, and a dropped column keeps its entry in
// pg_attribute, so it is filtered too. The NULL passed to format_type omits the modifier:
// varchar(40) reads "character varying". An unknown table gives an empty list, not an error.
std::vector<PostgresCatalog::TypedColumn> PostgresCatalog::typedColumnsOf(const QString& table) const
{
    QSqlQuery& query =
        run(m_columnsQuery,
            u"SELECT a.attname, pg_catalog.format_type(a.atttypid, NULL) FROM pg_catalog.pg_attribute a "
            u"JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
            u"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            u"WHERE n.nspname = current_schema() AND c.relname = ? AND c.relkind IN ('r', 'p') "
            u"AND a.attnum > 0 AND NOT a.attisdropped AND a.attname <> 'rowid' ORDER BY a.attnum"_s,
            {table});
    std::vector<TypedColumn> columns;
    while (query.next())
        columns.push_back({query.value(0).toString(), query.value(1).toString()});
    query.finish();
    return columns;
}

// Unlike hasTable, a failed query throws here. Materialized views ('m') count as views and
// partitioned indexes ('I') as indexes; no relation of that name, or another kind such as a
// sequence, gives None.
SchemaCatalog::Kind PostgresCatalog::kindOf(const QString& name) const
{
    QSqlQuery& query = run(m_kindQuery, Relations + u" AND c.relname = ?"_s, {name});
    const QString kind = query.next() ? query.value(1).toString() : QString();
    query.finish();
    if (kind == u"r"_s || kind == u"p"_s)
        return Kind::Table;
    if (kind == u"v"_s || kind == u"m"_s)
        return Kind::View;
    if (kind == u"i"_s || kind == u"I"_s)
        return Kind::Index;
    return Kind::None;
}

bool PostgresCatalog::hasRowOrder(const QString& table) const
{
    // The stored order is a bigint column named rowid that no two rows share.
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    // An int4 rowid is accepted as well. The unique index must cover rowid alone: one over rowid
    // and a second column would still let two rows share a rowid.
    query.prepare(
        u"SELECT 1 FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
        u"JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        u"WHERE n.nspname = current_schema() AND c.relname = ? AND a.attname = 'rowid' "
        u"AND NOT a.attisdropped AND a.atttypid IN ('int8'::regtype, 'int4'::regtype) "
        u"AND EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = c.oid AND i.indisunique "
        u"AND i.indnatts = 1 AND i.indkey[0] = a.attnum)"_s);
    query.addBindValue(table);
    // False both when no such column exists and when the query fails.
    return query.exec() && query.next();
}
