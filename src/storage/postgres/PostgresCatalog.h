// What the PostgreSQL engine says of the schema: the tables of the connection's current schema.
#pragma once

#include "storage/SchemaCatalog.h"

#include <QSqlDatabase>
#include <QString>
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

private:
    QSqlDatabase& m_connection;
    QString m_name;
};
