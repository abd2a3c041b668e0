#include "AccessTable.h"

#include <QCborArray>
#include <QCborValue>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString nameKey = u"name"_s;
const QString typeKey = u"type"_s;
const QString columnsKey = u"columns"_s;
const QString rowsKey = u"rows"_s;
const QString lossesKey = u"losses"_s;
const QString recordKey = u"record"_s;
const QString charactersKey = u"characters"_s;

QCborValue toCborValue(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QCborValue(nullptr);
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
        return QCborValue(value.toDouble());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    default:
        return QCborValue(value.toString());
    }
}

std::optional<QVariant> fromCborValue(const QCborValue& value)
{
    switch (value.type()) {
    case QCborValue::Null:
        return QVariant();
    case QCborValue::Integer:
        return QVariant(qlonglong(value.toInteger()));
    case QCborValue::Double:
        return QVariant(value.toDouble());
    case QCborValue::String: {
        // The zero-length text stays a text, never Null.
        const QString text = value.toString();
        return QVariant(text.isNull() ? QString(u""_s) : text);
    }
    case QCborValue::ByteArray:
        return QVariant(value.toByteArray());
    default:
        return std::nullopt;
    }
}

} // namespace

int AccessTable::columnIndex(const QString& columnName) const
{
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QCborMap AccessTable::toCbor() const
{
    QCborArray columnList;
    for (const AccessColumn& column : columns)
        columnList.append(QCborMap{{nameKey, column.name}, {typeKey, column.type}});
    QCborArray rowList;
    for (const QVariantList& row : rows) {
        QCborArray values;
        for (const QVariant& value : row)
            values.append(toCborValue(value));
        rowList.append(values);
    }
    QCborArray lossList;
    for (const AccessTextLoss& loss : losses)
        lossList.append(
            QCborMap{{recordKey, loss.record}, {nameKey, loss.column}, {charactersKey, loss.characters}});
    return QCborMap{{nameKey, name}, {columnsKey, columnList}, {rowsKey, rowList}, {lossesKey, lossList}};
}

std::optional<AccessTable> AccessTable::fromCbor(const QCborMap& map)
{
    if (!map.value(nameKey).isString() || !map.value(columnsKey).isArray() || !map.value(rowsKey).isArray() ||
        !map.value(lossesKey).isArray())
        return std::nullopt;
    AccessTable table;
    table.name = map.value(nameKey).toString();
    for (const QCborValue& entry : map.value(columnsKey).toArray()) {
        const QCborMap column = entry.toMap();
        if (!entry.isMap() || !column.value(nameKey).isString() || !column.value(typeKey).isInteger())
            return std::nullopt;
        table.columns.push_back({column.value(nameKey).toString(), int(column.value(typeKey).toInteger())});
    }
    const QCborArray rows = map.value(rowsKey).toArray();
    table.rows.reserve(rows.size());
    for (const QCborValue& entry : rows) {
        const QCborArray values = entry.toArray();
        if (!entry.isArray() || values.size() != qsizetype(table.columns.size()))
            return std::nullopt;
        QVariantList row;
        row.reserve(values.size());
        for (const QCborValue& value : values) {
            const std::optional<QVariant> read = fromCborValue(value);
            if (!read)
                return std::nullopt;
            row.append(*read);
        }
        table.rows.append(row);
    }
    for (const QCborValue& entry : map.value(lossesKey).toArray()) {
        const QCborMap loss = entry.toMap();
        if (!entry.isMap() || !loss.value(recordKey).isInteger() || !loss.value(nameKey).isString() ||
            !loss.value(charactersKey).isInteger())
            return std::nullopt;
        table.losses.push_back({qsizetype(loss.value(recordKey).toInteger()), loss.value(nameKey).toString(),
                                qsizetype(loss.value(charactersKey).toInteger())});
    }
    return table;
}
