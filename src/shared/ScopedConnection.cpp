#include "ScopedConnection.h"

#include <QUuid>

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
