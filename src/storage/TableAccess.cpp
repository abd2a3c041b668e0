/*
 * Forwards a record set's calls to the one Database behind it, adding the table name where the
 * answer depends on the table, and holds no state of its own beyond that name and two pointers.
 */
#include "storage/TableAccess.h"

#include "storage/Database.h"

// Keeps the addresses of db and the counter, so both must stay where they are while this object is
// used.
TableAccess::TableAccess(Database& db, QString table, quint64* changes)
    : m_db(&db), m_table(std::move(table)), m_changes(changes)
{
}

QSqlDatabase& TableAccess::connection() const
{
    return m_db->connection();
}

StorageEngine& TableAccess::engine() const
{
    return *m_db->m_engine;
}

void TableAccess::checkExternalChanges()
{
    m_db->checkExternalChanges();
}

qint64 TableAccess::changesSoFar() const
{
    return m_db->changesSoFar();
}

bool TableAccess::writeChangedOnlyItsRow(qint64 changesBefore)
{
    return m_db->writeChangedOnlyItsRow(m_table, changesBefore);
}

qint64 TableAccess::nextRowid()
{
    return m_db->nextRowid(m_table);
}

void TableAccess::noteRowid(qint64 rowid)
{
    m_db->noteRowid(m_table, rowid);
}

bool TableAccess::inTransaction() const
{
    return m_db->inTransaction();
}

bool TableAccess::isReadOnly() const
{
    return m_db->isReadOnly();
}

QString TableAccess::named() const
{
    return m_db->named();
}

void TableAccess::fail(const QSqlError& error, const QString& doing) const
{
    // Must not return: the declaration is [[noreturn]], so coming back from here would be
    // undefined behaviour.
    m_db->fail(error, doing);
}

void TableAccess::fail(const AppError& described, const QString& doing) const
{
    m_db->fail(described, doing);
}

void TableAccess::attach(DatabaseObserver* observer)
{
    // Duplicates are not checked: an observer attached twice is listed twice.
    m_db->m_observers.push_back(observer);
}

void TableAccess::detach(DatabaseObserver* observer)
{
    // Removes every entry equal to observer, so one detach undoes two attaches; an observer not
    // listed changes nothing.
    std::erase(m_db->m_observers, observer);
}
