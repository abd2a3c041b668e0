/*
 * Holds one record set and replaces it with another on the same remembered table.
 */
#include "controls/DataControl.h"

#include "storage/Database.h"
#include "storage/Recordset.h"

DataControl::DataControl(QString caption) : m_caption(std::move(caption)) {}

DataControl::~DataControl() = default;

void DataControl::open(Database& database, const QString& table)
{
    m_recordset = database.OpenRecordset(table);
    m_table = table;
}

void DataControl::reopen(Database& database)
{
    // Opened into a local first, so a throw leaves m_recordset as it was.
    std::unique_ptr<Recordset> fresh = database.OpenRecordset(m_table);
    m_recordset = std::move(fresh);
}

Recordset& DataControl::recordset() const
{
    Q_ASSERT(m_recordset);
    return *m_recordset;
}
