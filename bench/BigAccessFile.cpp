#include "BigAccessFile.h"

#include "cases/ClassroomSize.h"

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#if !__has_include(<mdbfakeglib.h>)
#include <glib.h>
#endif
#if __has_include(<iconv.h>)
#include <iconv.h>
#endif
#include <mdbtools.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int pageSize = 4096;
// A Jet 4 data page: type 01 01, free space, the table definition's page, 4 bytes, the row count
// at 12, then the rows' offsets; the rows themselves fill the page from its end.
constexpr int rowCountOffset = 12;
// In the table definition: the record count, and the row that holds the table's page map.
constexpr int definitionRowsOffset = 16;
constexpr int definitionMapOffset = 55;
// A page map of type 1 lists pages of type 05, each a bitmap of this many pages.
constexpr int pagesPerMapPage = (pageSize - 4) * 8;

using Value = std::optional<QByteArray>; // the stored bytes, or Null

void putInt16(QByteArray& bytes, qsizetype at, int value)
{
    qToLittleEndian(quint16(value), bytes.data() + at);
}

void putInt32(QByteArray& bytes, qsizetype at, qint64 value)
{
    qToLittleEndian(quint32(value), bytes.data() + at);
}

void appendInt16(QByteArray& bytes, int value)
{
    bytes.append(2, '\0');
    putInt16(bytes, bytes.size() - 2, value);
}

// A text as Jet 4 stores it: the compressed form where it is shorter and can be written (no
// two-byte unit whose low byte is 0, which would read as the end of its run), else UTF-16.
QByteArray jetText(const QString& text)
{
    QByteArray plain;
    for (const QChar c : text) {
        plain.append(char(c.unicode() & 0xFF));
        plain.append(char(c.unicode() >> 8));
    }
    QByteArray compressed("\xFF\xFE", 2);
    bool single = true;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool fits = u > 0 && u < 0x100;
        if (!fits && (u & 0xFF) == 0)
            return plain;
        if (fits != single) {
            compressed.append('\0');
            single = fits;
        }
        compressed.append(char(u & 0xFF));
        if (!fits)
            compressed.append(char(u >> 8));
    }
    return compressed.size() < plain.size() ? compressed : plain;
}

// A memo kept in its row: the length with the in-row flag, 8 bytes of no page, the text.
QByteArray inlineMemo(const QString& text)
{
    const QByteArray stored = jetText(text);
    QByteArray memo(12, '\0');
    putInt32(memo, 0, qint64(stored.size()) | 0x80000000LL);
    return memo + stored;
}

QByteArray jetDate(const QDate& date)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(double(QDate(1899, 12, 30).daysTo(date)), bytes.data());
    return bytes;
}

QByteArray int16Value(int value)
{
    QByteArray bytes(2, '\0');
    putInt16(bytes, 0, value);
    return bytes;
}

// The values of the i-th made record, by column name.
std::map<QString, Value> madeRecord(int i)
{
    const QDate day = QDate(2026, 12, 1).addDays(i % 28);
    QString cause = u"故障 %1：開機後沒有畫面"_s.arg(i);
    if (i % 1000 == 0)
        cause = u"💻 "_s + cause + u" 𥚃"_s;
    std::map<QString, Value> record{{u"組別編號"_s, int16Value(i % ClassroomSize::seatCount + 1)},
                                    {u"故障日期"_s, jetDate(day)},
                                    {u"故障原因"_s, inlineMemo(cause)},
                                    {u"維修日期"_s, std::nullopt},
                                    {u"維修說明"_s, std::nullopt},
                                    {u"修復日期"_s, std::nullopt},
                                    {u"修復說明"_s, std::nullopt}};
    if (i % 3 == 0) {
        record[u"維修日期"_s] = jetDate(day.addDays(4));
        record[u"維修說明"_s] = inlineMemo(u"維修中 Repairing"_s);
    }
    return record;
}

// A row as libmdb cracks one: the column count, the fixed columns at their offsets, the variable
// ones in their order, then (from the end backwards) the null mask, the count of variable
// columns, their offsets and the end of their data.
QByteArray packRow(const std::vector<MdbColumn*>& columns, const std::map<QString, Value>& values)
{
    int fixedSize = 0;
    int maskBits = 0;
    std::vector<MdbColumn*> variable;
    for (MdbColumn* column : columns) {
        maskBits = std::max(maskBits, column->col_num + 1);
        if (column->is_fixed)
            fixedSize = std::max(fixedSize, column->fixed_offset + column->col_size);
        else
            variable.push_back(column);
    }
    std::sort(variable.begin(), variable.end(),
              [](const MdbColumn* a, const MdbColumn* b) { return a->var_col_num < b->var_col_num; });

    QByteArray row(2 + fixedSize, '\0');
    putInt16(row, 0, maskBits);
    QByteArray mask((maskBits + 7) / 8, '\0');
    for (MdbColumn* column : columns) {
        const Value& value = values.at(QString::fromUtf8(column->name));
        if (value)
            mask[column->col_num / 8] = char(mask.at(column->col_num / 8) | (1 << (column->col_num % 8)));
        if (column->is_fixed && value)
            std::memcpy(row.data() + 2 + column->fixed_offset, value->constData(),
                        std::size_t(value->size()));
    }
    std::vector<int> offsets;
    for (MdbColumn* column : variable) {
        offsets.push_back(int(row.size()));
        const Value& value = values.at(QString::fromUtf8(column->name));
        if (value)
            row.append(*value);
    }
    appendInt16(row, int(row.size()));
    for (auto offset = offsets.rbegin(); offset != offsets.rend(); ++offset)
        appendInt16(row, *offset);
    appendInt16(row, int(variable.size()));
    return row + mask;
}

class Pages
{
public:
    Pages(QByteArray& file, qint64 owner) : m_file(file), m_owner(owner) {}

    // Puts the row on the last page begun, or a new one when it does not fit; the page's number.
    qint64 add(const QByteArray& row)
    {
        if (m_page < 0 || m_free - (2 + row.size()) < 0)
            begin();
        char* page = m_file.data() + m_page * pageSize;
        m_end -= int(row.size());
        std::memcpy(page + m_end, row.constData(), std::size_t(row.size()));
        qToLittleEndian(quint16(m_end), page + rowCountOffset + 2 + 2 * m_rows);
        ++m_rows;
        qToLittleEndian(quint16(m_rows), page + rowCountOffset);
        m_free = m_end - (rowCountOffset + 2 + 2 * m_rows);
        qToLittleEndian(quint16(m_free), page + 2);
        return m_page;
    }
    std::vector<qint64> made;

private:
    void begin()
    {
        m_page = m_file.size() / pageSize;
        m_file.append(pageSize, '\0');
        char* page = m_file.data() + m_page * pageSize;
        page[0] = 0x01;
        page[1] = 0x01;
        qToLittleEndian(quint32(m_owner), page + 4);
        m_rows = 0;
        m_end = pageSize;
        m_free = m_end - (rowCountOffset + 2);
        made.push_back(m_page);
    }

    QByteArray& m_file;
    qint64 m_owner;
    qint64 m_page = -1;
    int m_rows = 0;
    int m_end = pageSize;
    int m_free = 0;
};

struct Handle
{
    MdbHandle* mdb = nullptr;
    MdbTableDef* table = nullptr;
    ~Handle()
    {
        if (table)
            mdb_free_tabledef(table);
        if (mdb)
            mdb_close(mdb);
    }
};

} // namespace

QString BigAccessFile::make(const QString& templateFile, const QString& target, int records)
{
    Handle h;
    h.mdb = mdb_open(QFile::encodeName(templateFile).constData(), MDB_NOFLAGS);
    if (!h.mdb || h.mdb->f->jet_version != MDB_VER_JET4 || !mdb_read_catalog(h.mdb, MDB_TABLE))
        return u"cannot read the Jet 4 template %1"_s.arg(templateFile);
    for (unsigned int i = 0; i < h.mdb->num_catalog && !h.table; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(h.mdb->catalog, i));
        if (QString::fromUtf8(entry->object_name) == u"電腦主機維修"_s)
            h.table = mdb_read_table(entry);
    }
    if (!h.table || !mdb_read_columns(h.table))
        return u"the template has no host maintenance table"_s;
    std::vector<MdbColumn*> columns;
    for (unsigned int i = 0; i < h.table->num_cols; ++i)
        columns.push_back(static_cast<MdbColumn*>(g_ptr_array_index(h.table->columns, i)));
    const qint64 definition = qint64(h.table->entry->table_pg);
    const int own = int(h.table->num_rows);
    std::vector<qint64> used;
    for (qint64 page = 0;
         (page = mdb_map_find_next(h.mdb, h.table->usage_map, unsigned(h.table->map_sz), guint32(page))) > 0;)
        used.push_back(page);

    QFile source(templateFile);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QByteArray file = source.readAll();

    Pages pages(file, definition);
    for (int i = own; i < records; ++i)
        pages.add(packRow(columns, madeRecord(i)));
    used.insert(used.end(), pages.made.begin(), pages.made.end());

    // The new page map: one bitmap page, and the row naming it on a page of its own.
    const qint64 mapPage = file.size() / pageSize;
    if (mapPage + 2 > pagesPerMapPage)
        return u"too many records for one page of the page map"_s;
    file.append(pageSize, '\0');
    file[mapPage * pageSize] = 0x05;
    file[mapPage * pageSize + 1] = 0x01;
    for (const qint64 page : used)
        file[mapPage * pageSize + 4 + page / 8] =
            char(file.at(mapPage * pageSize + 4 + page / 8) | (1 << (page % 8)));
    QByteArray mapRow(5, '\0');
    mapRow[0] = 0x01;
    putInt32(mapRow, 1, mapPage);
    Pages mapHolder(file, definition);
    const qint64 holder = mapHolder.add(mapRow);

    putInt32(file, definition * pageSize + definitionRowsOffset, std::max(records, own));
    putInt32(file, definition * pageSize + definitionMapOffset, holder << 8);

    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(file) != file.size())
        return out.errorString();
    return {};
}
