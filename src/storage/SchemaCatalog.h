// What an engine says of the schema of its database: which tables there are, their columns, and
// what a name stands for.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>

class QSqlDatabase;

class SchemaCatalog
{
public:
    virtual ~SchemaCatalog() = default;

    // The catalog of the engine that opened the connection (the one place where a connection's
    // engine is told by its driver); shownPath names the database in the errors.
    static std::unique_ptr<SchemaCatalog> of(QSqlDatabase& connection, const QString& shownPath);

    // What holds a name among the tables, views and indexes; triggers are apart and never count.
    enum class Kind { None, Table, View, Index };

    // Every function throws AppError (Database::describe's form: no "無法…" before it) when the
    // schema cannot be read, except hasTable, which then answers false.
    virtual QSet<QString> tableNames() const = 0;
    virtual bool hasTable(const QString& table) const = 0;
    // The table's columns in their order; none when there is no such table.
    virtual QStringList columnsOf(const QString& table) const = 0;
    virtual Kind kindOf(const QString& name) const = 0;
    // Whether the table's rows have the stored order and identity every reading of the program
    // goes by: a column or key named rowid.
    virtual bool hasRowOrder(const QString& table) const = 0;

protected:
    SchemaCatalog() = default;
    SchemaCatalog(const SchemaCatalog&) = delete;
    SchemaCatalog& operator=(const SchemaCatalog&) = delete;
};
