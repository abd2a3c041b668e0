#include "storage/ScopedConnection.h"

#include <QSqlDriver>
#include <QUuid>
#include <QVariant>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

ScopedConnection::ScopedConnection(const QString& path, const QString& options)
    : m_name(u"classroom-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces)),
      m_db(QSqlDatabase::addDatabase(u"QSQLITE"_s, m_name))
{
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(options);
}

ScopedConnection::~ScopedConnection()
{
    m_db.close();
    // removeDatabase() warns that the connection is still in use while a handle to it is held.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

bool ScopedConnection::waitForLocksClosely(int milliseconds)
{
    const QVariant handle = m_db.driver() ? m_db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3* native = *static_cast<sqlite3* const*>(handle.constData());
    if (!native)
        return false;
    m_busyWait = std::make_unique<BusyWait>();
    m_busyWait->limit = milliseconds;
    return sqlite3_busy_handler(native, &ScopedConnection::tryAgain, m_busyWait.get()) == SQLITE_OK;
}

int ScopedConnection::tryAgain(void* state, int count)
{
    auto* wait = static_cast<BusyWait*>(state);
    // The count starts again at 0 for every lock the connection waits for.
    if (count == 0)
        wait->clock.start();
    if (wait->clock.elapsed() >= wait->limit)
        return 0;
    sqlite3_sleep(1);
    return 1;
}
