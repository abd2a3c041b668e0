// What the PostgreSQL engine says of the schema: the tables of the connection's current schema.
#pragma once

#include "storage/SchemaCatalog.h"

#include <QSqlDatabase>
#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class PostgresCatalog final : public SchemaCatalog
{
public:
    // shownName names the server's database in the errors.
    PostgresCatalog(QSqlDatabase& connection, QString shownName);

    QSet<QString> tableNames() const override;
    bool hasTable(const QString& table) const override;
    // Without the rowid column, which keeps the stored order as SQLite's own rowid does and is
    // no field of a record.
    QStringList columnsOf(const QString& table) const override;
    // The same columns with the server's name of each one's type ("bigint", "double precision",
    // "character varying", ...).
    struct TypedColumn
    {
        QString name;
        QString type;
    };
    std::vector<TypedColumn> typedColumnsOf(const QString& table) const;
    Kind kindOf(const QString& name) const override;
    bool hasRowOrder(const QString& table) const override;

    // The connection was made anew: the statements kept are gone with the old one.
    void forgetStatements();

private:
    // The statement, prepared on its first use and kept (a save asks the catalog again and again,
    // and every statement prepared anew costs the server two more messages), run with the values.
    // Throws AppError when it cannot be prepared or run.
    QSqlQuery& run(std::unique_ptr<QSqlQuery>& query, const QString& sql, const QVariantList& values) const;

    QSqlDatabase& m_connection;
    QString m_name;
    mutable std::unique_ptr<QSqlQuery> m_hasTableQuery;
    mutable std::unique_ptr<QSqlQuery> m_columnsQuery;
    mutable std::unique_ptr<QSqlQuery> m_kindQuery;
};
