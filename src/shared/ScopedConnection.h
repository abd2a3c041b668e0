// A connection to an SQLite file under a name of its own, removed again when the object goes.
#pragma once

#include <QSqlDatabase>
#include <QString>

class ScopedConnection
{
public:
    // Adds the connection, not yet open; options are the driver's connect options.
    explicit ScopedConnection(const QString& path, const QString& options = {});
    // Closes the connection and removes it. Every query made on it must be gone by then.
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;

    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};
