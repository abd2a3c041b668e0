#include "ReaderOutput.h"

#include <QCborArray>
#include <QCborMap>
#include <QCborValue>

using namespace Qt::Literals::StringLiterals;

namespace {

// Changes whenever the layout changes, so that a reader of another build is never half understood.
const QString formatTag = u"classroom-assets-import/2"_s;

const QString formatKey = u"format"_s;
const QString errorKey = u"error"_s;
const QString versionKey = u"jetVersion"_s;
const QString namesKey = u"tableNames"_s;
const QString tablesKey = u"tables"_s;

} // namespace

QByteArray ReaderOutput::encode() const
{
    QCborMap map{{formatKey, formatTag}};
    if (!error.isEmpty()) {
        map.insert(errorKey, error);
        return QCborValue(map).toCbor();
    }
    map.insert(versionKey, jetVersion);
    map.insert(namesKey, QCborArray::fromStringList(tableNames));
    QCborArray list;
    for (const std::optional<AccessTable>& table : tables)
        list.append(table ? QCborValue(table->toCbor()) : QCborValue(nullptr));
    map.insert(tablesKey, list);
    return QCborValue(map).toCbor();
}

std::optional<ReaderOutput> ReaderOutput::decode(const QByteArray& bytes)
{
    QCborParserError parseError;
    const QCborValue value = QCborValue::fromCbor(bytes, &parseError);
    // Trailing bytes or a cut-off map both mean the output is not the one the reader meant to write.
    if (parseError.error != QCborError::NoError || !value.isMap())
        return std::nullopt;
    const QCborMap map = value.toMap();
    if (map.value(formatKey).toString() != formatTag)
        return std::nullopt;
    ReaderOutput output;
    if (map.contains(errorKey)) {
        output.error = map.value(errorKey).toString();
        if (output.error.isEmpty())
            return std::nullopt;
        return output;
    }
    if (!map.value(versionKey).isInteger() || !map.value(namesKey).isArray() ||
        !map.value(tablesKey).isArray())
        return std::nullopt;
    output.jetVersion = int(map.value(versionKey).toInteger());
    for (const QCborValue& name : map.value(namesKey).toArray()) {
        if (!name.isString())
            return std::nullopt;
        output.tableNames.append(name.toString());
    }
    for (const QCborValue& entry : map.value(tablesKey).toArray()) {
        if (entry.isNull()) {
            output.tables.emplace_back(std::nullopt);
            continue;
        }
        if (!entry.isMap())
            return std::nullopt;
        std::optional<AccessTable> table = AccessTable::fromCbor(entry.toMap());
        if (!table)
            return std::nullopt;
        output.tables.emplace_back(std::move(table));
    }
    return output;
}
