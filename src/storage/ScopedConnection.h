// A connection to an SQLite file under a name of its own, removed again when the object goes.
#pragma once

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QString>
#include <memory>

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

    // Once open: a lock another connection holds is waited for up to milliseconds, trying again
    // every millisecond. SQLite's own wait sleeps longer and longer between tries (up to 100 ms),
    // so a reader can miss every short gap between the commits of a writer that commits again at
    // once, and give up as busy while the writer goes on. False when the driver gives no SQLite
    // handle (the connection keeps the wait of its options then).
    bool waitForLocksClosely(int milliseconds);

private:
    struct BusyWait
    {
        int limit = 0;
        QElapsedTimer clock;
    };
    static int tryAgain(void* wait, int count);

    QString m_name;
    QSqlDatabase m_db;
    std::unique_ptr<BusyWait> m_busyWait;
};
