// One table read from an Access file: its columns in order and its records in stored order.
#pragma once

#include <QCborMap>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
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

    QCborMap toCbor() const;
    // Nullopt when the map is not a whole, well-formed table.
    static std::optional<AccessTable> fromCbor(const QCborMap& map);
};
