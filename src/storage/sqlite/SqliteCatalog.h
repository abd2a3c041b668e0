// The schema of an SQLite database as its catalog (sqlite_master, pragma_table_info) tells it.
#pragma once

#include "storage/SchemaCatalog.h"

#include <QSqlQuery>

class SqliteCatalog final : public SchemaCatalog
{
public:
    // The connection must outlive the catalog.
    SqliteCatalog(QSqlDatabase& connection, QString shownPath);

    QSet<QString> tableNames() const override;
    bool hasTable(const QString& table) const override;
    QStringList columnsOf(const QString& table) const override;
    Kind kindOf(const QString& name) const override;
    bool hasRowOrder(const QString& table) const override;

private:
    // The statement, prepared on its first use and kept: a record set's open and the open's checks
    // ask the same statements again and again.
    QSqlQuery& prepared(std::unique_ptr<QSqlQuery>& query, const QString& sql) const;

    QSqlDatabase& m_connection;
    QString m_path;
    mutable std::unique_ptr<QSqlQuery> m_columnsQuery;
    mutable std::unique_ptr<QSqlQuery> m_kindQuery;
};
