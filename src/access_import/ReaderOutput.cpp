/*
 * Writes the reader's result as a CBOR stream and reads it back. The writer emits one outer map,
 * either format and error or format, version, table names and tables, and appends each table as it
 * arrives. The Decoder pulls the same items in the same order and gives up at the first one that
 * differs. Both sides share the key constants but not the order, so a change of layout has to be
 * made in the writer and the Decoder together, with a new format tag.
 */
#include "access_import/ReaderOutput.h"

#include <QCborStreamReader>

using namespace Qt::Literals::StringLiterals;

namespace {

// Changes whenever the layout changes, so that a reader of another build is never half understood.
const QString formatTag = u"classroom-assets-import/2"_s;

// The writer and the Decoder both use these keys. nameKey serves three maps: a table, a column and
// a loss.
const QString formatKey = u"format"_s;
const QString errorKey = u"error"_s;
const QString versionKey = u"jetVersion"_s;
const QString namesKey = u"tableNames"_s;
const QString tablesKey = u"tables"_s;
const QString nameKey = u"name"_s;
const QString typeKey = u"type"_s;
const QString columnsKey = u"columns"_s;
const QString rowsKey = u"rows"_s;
const QString lossesKey = u"losses"_s;
const QString recordKey = u"record"_s;
const QString charactersKey = u"characters"_s;

// Reads the layout the writer below writes, in its order; any other byte is a failure.
class Decoder
{
public:
    explicit Decoder(const QByteArray& bytes) : m_reader(bytes), m_size(bytes.size()) {}

    std::optional<ReaderOutput> output()
    {
        ReaderOutput out;
        // Each call in such a condition moves the reader on, so the order of the operands is the
        // order of the bytes. A key that is not a text comes back as nullopt, which differs from
        // any expected key and fails as well.
        if (!enter(QCborStreamReader::Map) || key() != formatKey || text() != formatTag)
            return std::nullopt;
        const std::optional<QString> next = key();
        if (next == errorKey) {
            const std::optional<QString> error = text();
            // An empty error would read as success in ReaderOutput, so it is refused.
            if (!error || error->isEmpty())
                return std::nullopt;
            out.error = *error;
        } else {
            if (next != versionKey || !m_reader.isInteger())
                return std::nullopt;
            out.jetVersion = int(m_reader.toInteger());
            // toInteger() only looks at the item; without next() the following key() would find
            // the integer again and fail.
            m_reader.next();
            if (key() != namesKey || !enter(QCborStreamReader::Array))
                return std::nullopt;
            while (m_reader.hasNext()) {
                const std::optional<QString> name = text();
                if (!name)
                    return std::nullopt;
                out.tableNames.append(*name);
            }
            if (!leave() || key() != tablesKey || !enter(QCborStreamReader::Array))
                return std::nullopt;
            while (m_reader.hasNext()) {
                // A null holds the place of a table the file lacks, so the entries stay in step
                // with the tables asked for.
                if (m_reader.isNull()) {
                    m_reader.next();
                    out.tables.emplace_back(std::nullopt);
                    continue;
                }
                std::optional<AccessTable> table = this->table();
                if (!table)
                    return std::nullopt;
                out.tables.emplace_back(std::move(table));
            }
            if (!leave())
                return std::nullopt;
        }
        // Trailing bytes or a cut-off map both mean the output is not the one the reader meant to write.
        if (!leave() || m_reader.lastError() != QCborError::NoError || m_reader.currentOffset() != m_size)
            return std::nullopt;
        return out;
    }

private:
    // Reads one table's map: name, columns, rows, losses. The columns have to come before the
    // rows, since their number is what each row is checked against.
    std::optional<AccessTable> table()
    {
        AccessTable table;
        if (!enter(QCborStreamReader::Map) || key() != nameKey)
            return std::nullopt;
        const std::optional<QString> name = text();
        if (!name || key() != columnsKey || !enter(QCborStreamReader::Array))
            return std::nullopt;
        table.name = *name;
        while (m_reader.hasNext()) {
            if (!enter(QCborStreamReader::Map) || key() != nameKey)
                return std::nullopt;
            const std::optional<QString> column = text();
            if (!column || key() != typeKey || !m_reader.isInteger())
                return std::nullopt;
            table.columns.push_back({*column, int(m_reader.toInteger())});
            m_reader.next();
            if (!leave())
                return std::nullopt;
        }
        if (!leave() || key() != rowsKey || !enter(QCborStreamReader::Array))
            return std::nullopt;
        const qsizetype width = qsizetype(table.columns.size());
        while (m_reader.hasNext()) {
            if (!enter(QCborStreamReader::Array))
                return std::nullopt;
            QVariantList row;
            row.reserve(width);
            while (m_reader.hasNext()) {
                const std::optional<QVariant> read = value();
                if (!read)
                    return std::nullopt;
                row.append(*read);
            }
            // A row with too few or too many values would put values under the wrong columns, so
            // it fails the whole output.
            if (!leave() || row.size() != width)
                return std::nullopt;
            table.rows.append(std::move(row));
        }
        if (!leave() || key() != lossesKey || !enter(QCborStreamReader::Array))
            return std::nullopt;
        while (m_reader.hasNext()) {
            AccessTextLoss loss;
            if (!enter(QCborStreamReader::Map) || key() != recordKey || !m_reader.isInteger())
                return std::nullopt;
            loss.record = qsizetype(m_reader.toInteger());
            m_reader.next();
            // key() has to run first, as it moves the reader on to the text that is read here.
            const std::optional<QString> column = key() == nameKey ? text() : std::nullopt;
            if (!column || key() != charactersKey || !m_reader.isInteger())
                return std::nullopt;
            loss.column = *column;
            loss.characters = qsizetype(m_reader.toInteger());
            m_reader.next();
            if (!leave())
                return std::nullopt;
            table.losses.push_back(loss);
        }
        // The first call closes the losses array, the second the table's map.
        if (!leave() || !leave())
            return std::nullopt;
        return table;
    }

    // Takes the kinds of value the writer's sink calls produce: null, integer, double, text and
    // bytes. Anything else fails, including true and false, which CBOR also files under simple
    // types.
    std::optional<QVariant> value()
    {
        switch (m_reader.type()) {
        case QCborStreamReader::SimpleType:
            if (!m_reader.isNull())
                return std::nullopt;
            m_reader.next();
            return QVariant();
        case QCborStreamReader::UnsignedInteger:
        case QCborStreamReader::NegativeInteger: {
            const qint64 number = m_reader.toInteger();
            m_reader.next();
            return QVariant(qlonglong(number));
        }
        case QCborStreamReader::Double: {
            const double number = m_reader.toDouble();
            m_reader.next();
            return QVariant(number);
        }
        case QCborStreamReader::String: {
            const std::optional<QString> read = text();
            if (!read)
                return std::nullopt;
            // The zero-length text stays a text, never Null.
            return QVariant(read->isNull() ? QString(u""_s) : *read);
        }
        case QCborStreamReader::ByteArray: {
            QByteArray data;
            auto chunk = m_reader.readByteArray();
            // A byte string may come in several chunks. The call that returns EndOfString also
            // moves the reader to the next item, so no next() follows here or in text().
            while (chunk.status == QCborStreamReader::Ok) {
                data += chunk.data;
                chunk = m_reader.readByteArray();
            }
            if (chunk.status == QCborStreamReader::Error)
                return std::nullopt;
            return QVariant(data);
        }
        default:
            return std::nullopt;
        }
    }

    std::optional<QString> text()
    {
        if (!m_reader.isString())
            return std::nullopt;
        QString result;
        auto chunk = m_reader.readString();
        while (chunk.status == QCborStreamReader::Ok) {
            result += chunk.data;
            chunk = m_reader.readString();
        }
        if (chunk.status == QCborStreamReader::Error)
            return std::nullopt;
        return result;
    }
    std::optional<QString> key() { return text(); }

    bool enter(QCborStreamReader::Type type) { return m_reader.type() == type && m_reader.enterContainer(); }
    // Leaves a container only at its real end. Items left over fail, so an extra key in a map is
    // not skipped. hasNext() is also false after a stream error, which would look like the end, so
    // the error is tested separately.
    bool leave()
    {
        return !m_reader.hasNext() && m_reader.lastError() == QCborError::NoError &&
               m_reader.leaveContainer();
    }

    QCborStreamReader m_reader;
    qint64 m_size;
};

} // namespace

// The writer keeps the address of m_bytes, which is declared first and so exists before the writer
// and outlives it.
ReaderOutputWriter::ReaderOutputWriter() : m_writer(&m_bytes) {}

void ReaderOutputWriter::begin(int jetVersion, const QStringList& tableNames)
{
    // Four pairs: format, jetVersion, tableNames and tables. The count is written ahead of the
    // content, so a new key needs a new count here.
    m_writer.startMap(4);
    m_writer.append(formatKey);
    m_writer.append(formatTag);
    m_writer.append(versionKey);
    m_writer.append(qint64(jetVersion));
    m_writer.append(namesKey);
    m_writer.startArray(quint64(tableNames.size()));
    for (const QString& name : tableNames)
        m_writer.append(name);
    m_writer.endArray();
    m_writer.append(tablesKey);
    // Left open, without a length: each beginTable() to endTable() sequence or missingTable() adds
    // one entry until finish() closes it.
    m_writer.startArray();
}

void ReaderOutputWriter::missingTable()
{
    m_writer.appendNull();
}

// Closes the array and the map that begin() opened. The bytes are one whole output only after
// this, so it is called once, behind the last table.
QByteArray ReaderOutputWriter::finish()
{
    m_writer.endArray();
    m_writer.endMap();
    return m_bytes;
}

// Uses a writer of its own, so nothing a half-written ReaderOutputWriter holds gets into it. The
// error must not be empty, or decode() refuses the result.
QByteArray ReaderOutputWriter::failure(const QString& error)
{
    QByteArray bytes;
    QCborStreamWriter writer(&bytes);
    writer.startMap(2);
    writer.append(formatKey);
    writer.append(formatTag);
    writer.append(errorKey);
    writer.append(error);
    writer.endMap();
    return bytes;
}

void ReaderOutputWriter::beginTable(const QString& name, const std::vector<AccessColumn>& columns)
{
    m_writer.startMap(4);
    m_writer.append(nameKey);
    m_writer.append(name);
    m_writer.append(columnsKey);
    m_writer.startArray(quint64(columns.size()));
    for (const AccessColumn& column : columns) {
        m_writer.startMap(2);
        m_writer.append(nameKey);
        m_writer.append(column.name);
        m_writer.append(typeKey);
        m_writer.append(qint64(column.type));
        m_writer.endMap();
    }
    m_writer.endArray();
    m_writer.append(rowsKey);
    // No length is given, because records are passed on as they are read and their number is not
    // known yet.
    m_writer.startArray();
    // field() announces this length for each record, so a record has to bring exactly one value
    // per column, with null() for an empty one.
    m_width = quint64(columns.size());
}

void ReaderOutputWriter::endRecord()
{
    // For a table without columns no value has opened the record's array yet. This opens it with
    // length 0; otherwise endArray() would close the rows array instead.
    field();
    m_writer.endArray();
    m_inRecord = false;
}

void ReaderOutputWriter::endTable(const std::vector<AccessTextLoss>& losses)
{
    // Closes the rows array. The losses follow the rows because the sink receives them only with
    // this call.
    m_writer.endArray();
    m_writer.append(lossesKey);
    m_writer.startArray(quint64(losses.size()));
    for (const AccessTextLoss& loss : losses) {
        m_writer.startMap(3);
        m_writer.append(recordKey);
        m_writer.append(qint64(loss.record));
        m_writer.append(nameKey);
        m_writer.append(loss.column);
        m_writer.append(charactersKey);
        m_writer.append(qint64(loss.characters));
        m_writer.endMap();
    }
    m_writer.endArray();
    m_writer.endMap();
}

QByteArray ReaderOutput::encode() const
{
    // An error excludes everything else: version, names and tables are not written, just as the
    // Decoder reads none of them after an error.
    if (!error.isEmpty())
        return ReaderOutputWriter::failure(error);
    // Replays the stored tables through the same calls a live reader makes, so both ways give the
    // same layout.
    ReaderOutputWriter writer;
    writer.begin(jetVersion, tableNames);
    for (const std::optional<AccessTable>& table : tables) {
        if (!table) {
            writer.missingTable();
            continue;
        }
        writer.beginTable(table->name, table->columns);
        for (const QVariantList& row : table->rows) {
            for (const QVariant& value : row)
                writer.value(value);
            writer.endRecord();
        }
        writer.endTable(table->losses);
    }
    return writer.finish();
}

std::optional<ReaderOutput> ReaderOutput::decode(const QByteArray& bytes)
{
    return Decoder(bytes).output();
}
