// A record source of a form: a caption and one record set over a whole table, open for the form's life.
#pragma once

#include <QString>
#include <memory>

class Database;
class Recordset;

class DataControl
{
public:
    explicit DataControl(QString caption);
    ~DataControl();
    DataControl(const DataControl&) = delete;
    DataControl& operator=(const DataControl&) = delete;

    // Opens the record set on the table; throws AppError when the table cannot be opened.
    void open(Database& database, const QString& table);
    bool isOpen() const { return m_recordset != nullptr; }
    // A new record set on the same table, positioned on its first record, in place of the one
    // open; throws AppError when the table cannot be opened, and the old one then stays.
    void reopen(Database& database);

    QString caption() const { return m_caption; }
    QString recordSource() const { return m_table; }
    // Only while open.
    Recordset& recordset() const;

private:
    QString m_caption;
    QString m_table;
    std::unique_ptr<Recordset> m_recordset;
};
