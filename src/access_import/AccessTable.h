// One table read from an Access file: its columns in order and its records in stored order, and
// the receiver a reader hands a table to as it reads it.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <string_view>
#include <vector>

struct AccessColumn
{
    QString name;
    int type = 0; // a JetType code
};

// A text or memo value of which some characters could not be carried across (they were replaced).
struct AccessTextLoss
{
    qsizetype record = 0; // counted from 1, in stored order
    QString column;
    qsizetype characters = 0;
};

struct AccessTable
{
    QString name;
    std::vector<AccessColumn> columns;
    // Each record holds one value per column: Null (an invalid QVariant), qlonglong, double,
    // QString (a zero-length text is an empty, non-null QString) or QByteArray.
    QList<QVariantList> rows;
    // Every value that lost characters, in stored order.
    std::vector<AccessTextLoss> losses;

    // -1 when the table has no column of that name (compared as Access compares names, ignoring case).
    int columnIndex(const QString& columnName) const;
};

// Takes a table value by value as it is read, without a whole table in memory in between: the
// columns, then each record's values in column order, then what was lost.
class AccessRowSink
{
public:
    virtual ~AccessRowSink() = default;
    virtual void beginTable(const QString& name, const std::vector<AccessColumn>& columns) = 0;
    virtual void null() = 0;
    virtual void integer(qint64 value) = 0;
    virtual void number(double value) = 0;
    virtual void text(std::string_view utf8) = 0;
    virtual void bytes(std::string_view data) = 0;
    virtual void endRecord() = 0;
    virtual void endTable(const std::vector<AccessTextLoss>& losses) = 0;

    // A value of one of the kinds an AccessTable holds.
    void value(const QVariant& value);
};

// Collects what a reader hands it into an AccessTable.
class AccessTableBuilder : public AccessRowSink
{
public:
    void beginTable(const QString& name, const std::vector<AccessColumn>& columns) override;
    void null() override { m_record.append(QVariant()); }
    void integer(qint64 value) override { m_record.append(QVariant(qlonglong(value))); }
    void number(double value) override { m_record.append(QVariant(value)); }
    void text(std::string_view utf8) override;
    void bytes(std::string_view data) override;
    void endRecord() override;
    void endTable(const std::vector<AccessTextLoss>& losses) override { m_table.losses = losses; }

    AccessTable take() { return std::move(m_table); }

private:
    AccessTable m_table;
    QVariantList m_record;
};
