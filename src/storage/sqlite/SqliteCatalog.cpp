/*
 * Answers questions about an SQLite schema by querying the catalog afresh on each call, over a
 * connection it borrows. Only the two prepared statements behind columnsOf and kindOf are kept
 * between calls, so both finish theirs before returning; the other methods use a local query that
 * ends with the call. A failed query throws the error SqliteEngine::describeError builds, except
 * in hasTable and hasRowOrder, which answer false.
 */
#include "storage/sqlite/SqliteCatalog.h"

#include "storage/Schema.h"
#include "storage/sqlite/SqliteEngine.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::Literals::StringLiterals;

SqliteCatalog::SqliteCatalog(QSqlDatabase& connection, QString shownPath)
    : m_connection(connection), m_path(std::move(shownPath))
{
}

QSqlQuery& SqliteCatalog::prepared(std::unique_ptr<QSqlQuery>& query, const QString& sql) const
{
    if (!query) {
        auto made = std::make_unique<QSqlQuery>(m_connection);
        made->setForwardOnly(true);
        if (!made->prepare(sql))
            throw SqliteEngine::describeError(made->lastError(), m_path);
        // Stored only once prepared: after a failure the pointer stays null, and the next call
        // tries again.
        query = std::move(made);
    }
    return *query;
}

QSet<QString> SqliteCatalog::tableNames() const
{
    QSqlQuery tables(m_connection);
    tables.setForwardOnly(true);
    if (!tables.prepare(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s) || !tables.exec())
        throw SqliteEngine::describeError(tables.lastError(), m_path);
    QSet<QString> present;
    while (tables.next())
        present.insert(tables.value(0).toString());
    return present;
}

bool SqliteCatalog::hasTable(const QString& table) const
{
    QSqlQuery query(m_connection);
    query.setForwardOnly(true);
    query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
    query.addBindValue(table);
    return query.exec() && query.next();
}

QStringList SqliteCatalog::columnsOf(const QString& table) const
{
    // A table that does not exist gives no rows and no error, so the list comes back empty.
    QSqlQuery& columns = prepared(m_columnsQuery, u"SELECT name FROM pragma_table_info(?)"_s);
    columns.addBindValue(table);
    if (!columns.exec())
        throw SqliteEngine::describeError(columns.lastError(), m_path);
    QStringList names;
    while (columns.next())
        names.append(columns.value(0).toString());
    // Reset at once: a statement left open would hold the read lock.
    columns.finish();
    return names;
}

SchemaCatalog::Kind SqliteCatalog::kindOf(const QString& name) const
{
    // Tables, views and indexes share one namespace, so at most one row matches; a trigger may
    // bear a table's name and is left out.
    QSqlQuery& query =
        prepared(m_kindQuery,
                 u"SELECT type FROM sqlite_master WHERE name = ? AND type IN ('table', 'view', 'index')"_s);
    query.addBindValue(name);
    if (!query.exec())
        throw SqliteEngine::describeError(query.lastError(), m_path);
    QString type;
    if (query.next())
        type = query.value(0).toString();
    query.finish();
    return type.isEmpty()       ? Kind::None
           : type == u"view"_s  ? Kind::View
           : type == u"index"_s ? Kind::Index
                                : Kind::Table;
}

bool SqliteCatalog::hasRowOrder(const QString& table) const
{
    // A WITHOUT ROWID table has no rowid to select.
    QSqlQuery rowid(m_connection);
    // Preparing alone resolves the names, so the statement is never run; a missing table fails
    // here too.
    return rowid.prepare(u"SELECT rowid FROM %1 LIMIT 0"_s.arg(Schema::quotedName(table)));
}
