// An open view of one whole table with its own current record, in the order the records were stored.
#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

class Database;
class Recordset;

// One field of the current record (or of the record begun by AddNew or Edit), by name or position.
class Field
{
public:
    // Null is an invalid QVariant. Integers come as qlonglong, reals as double, a valid date of a
    // date field as QDate (QDateTime when it carries a time), anything else as QString.
    QVariant Value() const;
    // Only between AddNew/Edit and Update. Takes a text or Null (an invalid QVariant) and
    // converts it to the field's type; a text that does not convert fails with an AppError naming
    // the field and the text, and the record keeps what it had.
    void setValue(const QVariant& value);

private:
    friend class Recordset;
    Field(Recordset* rs, int column) : m_rs(rs), m_column(column) {}
    Recordset* m_rs;
    int m_column;
};

// What it visits: the records the table held when it was opened, in stored order (ascending
// rowid), then the records added through this record set, each last. A record deleted through any
// record set of the program is never visited again; records others added later are not visited.
// Field values are read when asked for, so a change stored through another record set is seen.
class Recordset
{
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void MoveFirst();
    void MoveNext();
    void MovePrevious();
    void MoveLast();
    // True past the last record, and at once when the record set holds none. (Not "EOF": that
    // name is a macro of the C library.)
    bool Eof() const;
    bool Bof() const;
    // At least 1 when the record set holds a record, 0 when it holds none; not a total.
    long RecordCount();

    // Positions on the first record, in record-set order, whose field equals value; when none
    // does, NoMatch() is true and the current record stays where it was.
    void FindFirst(const QString& field, qint64 value);
    bool NoMatch() const { return m_noMatch; }

    Field Fields(const QString& name);
    Field Fields(int position);
    int fieldCount() const { return static_cast<int>(m_columns.size()); }
    QString fieldName(int position) const;

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();

    QString table() const { return m_table; }
    bool hasCurrentRecord() const;

private:
    friend class Database;
    friend class Field;
    Recordset(Database& db, QString table);
    // (private implementation; see Recordset.cpp)

    Database& m_db;
    QString m_table;
    std::vector<QString> m_columns;
    bool m_noMatch = false;
};
