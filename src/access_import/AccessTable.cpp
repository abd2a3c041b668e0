/*
 * Sorts a value into the matching call of a row sink, and gathers such calls into a table in
 * memory. A reader calls beginTable, then one call per column and endRecord for each record, then
 * endTable; only after that is take() complete.
 */
#include "access_import/AccessTable.h"

using namespace Qt::Literals::StringLiterals;

int AccessTable::columnIndex(const QString& columnName) const
{
    // Of names differing only in case, the first column wins.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].name.compare(columnName, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void AccessRowSink::value(const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        null();
        return;
    }
    switch (value.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Int:
        integer(value.toLongLong());
        return;
    case QMetaType::Double:
        number(value.toDouble());
        return;
    case QMetaType::QByteArray: {
        // Kept in a local because the view points into it during the call.
        const QByteArray data = value.toByteArray();
        bytes(std::string_view(data.constData(), std::size_t(data.size())));
        return;
    }
    // Other types go as their string form.
    default: {
        const QByteArray utf8 = value.toString().toUtf8();
        text(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        return;
    }
    }
}

void AccessTableBuilder::beginTable(const QString& name, const std::vector<AccessColumn>& columns)
{
    // Starting afresh drops the rows and losses of an earlier table.
    m_table = AccessTable();
    m_table.name = name;
    m_table.columns = columns;
    m_record.reserve(qsizetype(columns.size()));
}

void AccessTableBuilder::text(std::string_view utf8)
{
    // A view without data, as from text({}), gives a null QString here.
    QString value = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    // The zero-length text stays a text, never Null.
    m_record.append(QVariant(value.isNull() ? QString(u""_s) : value));
}

void AccessTableBuilder::bytes(std::string_view data)
{
    // Copies the bytes, since the reader reuses its buffer.
    m_record.append(QVariant(QByteArray(data.data(), qsizetype(data.size()))));
}

void AccessTableBuilder::endRecord()
{
    m_table.rows.append(m_record);
    m_record.clear();
}
