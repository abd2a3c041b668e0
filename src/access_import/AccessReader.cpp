#include "access_import/AccessReader.h"

#include "access_import/AccessHeader.h"
#include "access_import/JetText.h"
#include "access_import/JetValue.h"
#include "storage/AppError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

// libmdb's header, when libmdb is built on glib, opens extern "C" before it includes glib and
// iconv, whose C++ parts must not be read inside it: include them first. Built on its own small
// glib stand-in (as for Windows), it brings that in before extern "C" and needs neither.
#if !__has_include(<mdbfakeglib.h>)
#include <glib.h>
#endif
#if __has_include(<iconv.h>)
#include <iconv.h>
#endif

#include <mdbtools.h>

using namespace Qt::Literals::StringLiterals;

struct AccessReader::Handle
{
    MdbHandle* mdb = nullptr;
    // The objects' names by their definition's page, as this reader converts them.
    std::map<unsigned long, QString> names;
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

// The offset of a row on its page, without the flags in the top bits of its entry.
constexpr int rowOffsetMask = 0x1FFF;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

template <typename T> T readLittleEndian(const unsigned char* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof value);
    if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
        value = qFromLittleEndian(value);
    return value;
}

// What libmdb hands out with g_malloc, freed by g_free at the end of the scope.
class GText
{
public:
    explicit GText(char* text) : m_text(text) {}
    ~GText() { g_free(m_text); }
    GText(const GText&) = delete;
    GText& operator=(const GText&) = delete;
    const char* get() const { return m_text; }

private:
    char* m_text;
};

// A memo or OLE value in the row is a 12-byte header: the length with two flags in the top bits,
// then where the value lies.
constexpr int memoHeaderSize = 12;
constexpr quint32 inlineValue = 0x80000000u;     // the value follows the header in the row
constexpr quint32 singlePageValue = 0x40000000u; // the value is one row of another page

int fixedWidth(int type)
{
    switch (static_cast<JetType>(type)) {
    case JetType::Byte:
        return 1;
    case JetType::Integer:
        return 2;
    case JetType::LongInteger:
    case JetType::Single:
        return 4;
    case JetType::Currency:
    case JetType::Double:
    case JetType::DateTime:
        return 8;
    case JetType::ReplicationId:
        return 16;
    case JetType::Decimal:
        return 17;
    default:
        return 0;
    }
}

// Bytes of a table definition that may go on over the next page (named at offset 4 of each; the
// rest of a page follows its 8-byte header), as libmdb reads a definition.
bool readDefinition(MdbHandle* mdb, unsigned char* out, int& position, std::size_t size)
{
    const int pageSize = int(mdb->fmt->pg_size);
    for (std::size_t done = 0; done < size;) {
        if (position >= pageSize) {
            if (!mdb_read_pg(mdb, static_cast<unsigned long>(readLittleEndian<quint32>(mdb->pg_buf + 4))))
                return false;
            position = 8 + (position - pageSize);
            continue;
        }
        const std::size_t piece = std::min(size - done, std::size_t(pageSize - position));
        std::memcpy(out + done, mdb->pg_buf + position, piece);
        done += piece;
        position += int(piece);
    }
    return true;
}

// The columns' names in the order of table->columns. libmdb converts them with iconv, or without
// it (the Windows build) through a C locale that cannot hold Chinese; a Jet 4 or ACE definition
// is read again here for the names' own bytes, which JetText converts. Jet 3 names keep libmdb's
// conversion of their code page.
std::vector<QString> columnNames(MdbHandle* mdb, MdbTableDef* table)
{
    std::vector<QString> names;
    for (unsigned int i = 0; i < table->num_cols; ++i)
        names.push_back(
            QString::fromUtf8(static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i))->name));
    const MdbFormatConstants* fmt = mdb->fmt;
    if (mdb->f->jet_version == MDB_VER_JET3 || !mdb_read_pg(mdb, table->entry->table_pg))
        return names;
    // The definition: its indexes' entries, one entry per column (its number at col_num_offset),
    // then the columns' names in the same order, each a 16-bit length and the stored text.
    int position = int(fmt->tab_cols_start_offset) + int(table->num_real_idxs * fmt->tab_ridx_entry_size);
    std::vector<unsigned char> entry(fmt->tab_col_entry_size);
    std::vector<int> numbers;
    for (unsigned int i = 0; i < table->num_cols; ++i) {
        if (!readDefinition(mdb, entry.data(), position, entry.size()))
            return names;
        numbers.push_back(entry[fmt->col_num_offset]);
    }
    std::vector<unsigned char> stored;
    std::string utf8;
    for (const int number : numbers) {
        unsigned char length[2];
        if (!readDefinition(mdb, length, position, 2))
            return names;
        stored.resize(readLittleEndian<quint16>(length));
        if (!readDefinition(mdb, stored.data(), position, stored.size()))
            return names;
        JetText::jet4ToUtf8(stored.data(), stored.size(), utf8);
        for (unsigned int i = 0; i < table->num_cols; ++i) {
            if (static_cast<MdbColumn*>(g_ptr_array_index(table->columns, i))->col_num == number)
                names[i] = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
        }
    }
    return names;
}

class TableReader
{
public:
    // wanted: the only columns to read (the others are handed on as Null); empty, all of them.
    TableReader(MdbHandle* mdb, MdbTableDef* table, QString name, QString path, qint64 pageCount,
                QStringList wanted = {})
        : m_mdb(mdb), m_table(table), m_path(std::move(path)), m_pageCount(pageCount),
          m_name(std::move(name)), m_wanted(std::move(wanted))
    {
    }

    void read(AccessRowSink& sink);

private:
    void value(MdbColumn* column, std::size_t index);
    void text(MdbColumn* column, const unsigned char* bytes, std::size_t size);
    void zeroLengthOrNull(std::size_t index);
    void longValue(const MdbColumn* column, const unsigned char* header, int inRowLength,
                   const QString& missing);
    [[noreturn]] void damaged(const MdbColumn* column, const QString& problem) const;

    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    AccessRowSink* m_sink = nullptr;
    QString m_path;
    qint64 m_pageCount;
    QString m_name;
    QStringList m_wanted;
    std::vector<QString> m_columnNames;
    std::size_t m_column = 0; // the one being read, for the messages
    qsizetype m_record = 0;
    std::vector<AccessTextLoss> m_losses;
    // Reused from value to value: the stored bytes of a long value and the UTF-8 of a text.
    std::string m_stored;
    std::string m_utf8;
    // The current record cracked by libmdb, only when a zero-length text asks whether it is Null.
    std::vector<MdbField> m_fields;
    qsizetype m_crackedRecord = 0;
};

void TableReader::read(AccessRowSink& sink)
{
    m_sink = &sink;
    if (!mdb_read_columns(m_table) || !m_table->columns || m_table->columns->len != m_table->num_cols)
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法讀取「%1」的資料表「%2」的欄位，檔案可能已損壞。"_s.arg(shown(m_path), m_name));
    m_columnNames = columnNames(m_mdb, m_table);

    std::vector<MdbColumn*> columns;
    std::vector<bool> read;
    std::vector<AccessColumn> described;
    for (unsigned int i = 0; i < m_table->num_cols; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
        read.push_back(m_wanted.isEmpty() || m_wanted.contains(m_columnNames[i]));
        if (read.back() && !JetValue::isKnownType(column->col_type))
            throw AppError(ErrorNumber::TypeMismatch,
                           u"「%1」的資料表「%2」的欄位「%3」是無法轉換的型別（%4）。"_s
                               .arg(shown(m_path), m_name, m_columnNames[i])
                               .arg(column->col_type));
        columns.push_back(column);
        described.push_back({m_columnNames[i], column->col_type});
    }
    m_fields.resize(columns.size());

    sink.beginTable(m_name, described);
    mdb_rewind_table(m_table);
    while (mdb_fetch_row(m_table)) {
        ++m_record;
        for (m_column = 0; m_column < columns.size(); ++m_column) {
            if (read[m_column])
                value(columns[m_column], m_column);
            else
                sink.null();
        }
        sink.endRecord();
    }
    // libmdb ends a table quietly at a page it cannot read: a short count is a damaged file, not a
    // short table.
    if (m_record != qsizetype(m_table->num_rows))
        throw AppError(
            ErrorNumber::NotADatabase,
            u"「%1」的資料表「%2」應該有 %3 筆記錄，卻讀到 %4 筆，檔案可能已損壞；可以先在 Access 裡用「壓縮及修復資料庫」再試。"_s
                .arg(shown(m_path), m_name)
                .arg(m_table->num_rows)
                .arg(m_record));
    sink.endTable(m_losses);
}

void TableReader::value(MdbColumn* column, std::size_t index)
{
    AccessRowSink& sink = *m_sink;
    const int type = column->col_type;
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    // A Boolean lives in the row's null mask; libmdb leaves the length 0 for Yes.
    if (type == int(JetType::Boolean)) {
        sink.integer(length == 0 ? 1 : 0);
        return;
    }
    if (length == 0) {
        if (type == int(JetType::Text))
            zeroLengthOrNull(index);
        else
            sink.null();
        return;
    }
    const int pageSize = int(m_mdb->fmt->pg_size);
    if (start < 0 || length < 0 || start > pageSize || length > pageSize - start)
        damaged(column, u"值的位置超出資料頁"_s);
    const int width = fixedWidth(type);
    if (width > 0 && type != int(JetType::Decimal) && length != width)
        damaged(column, u"值的長度不對"_s);
    const unsigned char* bytes = m_mdb->pg_buf + start;

    switch (static_cast<JetType>(type)) {
    case JetType::Byte:
        sink.integer(bytes[0]);
        return;
    case JetType::Integer:
        sink.integer(readLittleEndian<qint16>(bytes));
        return;
    case JetType::LongInteger:
        sink.integer(readLittleEndian<qint32>(bytes));
        return;
    case JetType::Currency:
        sink.value(JetValue::currency(readLittleEndian<qint64>(bytes)));
        return;
    case JetType::Single: {
        const double number = JetValue::single(readLittleEndian<float>(bytes));
        if (!std::isfinite(number))
            damaged(column, u"不是數字"_s);
        sink.number(number);
        return;
    }
    case JetType::Double: {
        const double number = readLittleEndian<double>(bytes);
        if (!std::isfinite(number))
            damaged(column, u"不是數字"_s);
        sink.number(number);
        return;
    }
    case JetType::DateTime: {
        char date[JetValue::dateTextSize];
        const std::size_t size = JetValue::dateText(readLittleEndian<double>(bytes), date);
        if (size == 0)
            damaged(column, u"日期超出 100 年到 9999 年"_s);
        sink.text(std::string_view(date, size));
        return;
    }
    case JetType::Text:
        text(column, bytes, std::size_t(length));
        return;
    case JetType::Memo:
        if (length < memoHeaderSize)
            damaged(column, u"值的長度不對"_s);
        longValue(column, bytes, length, u"備忘欄的內容找不到"_s);
        text(column, reinterpret_cast<const unsigned char*>(m_stored.data()), m_stored.size());
        return;
    case JetType::ReplicationId: {
        const GText id(mdb_uuid_to_string(m_mdb->pg_buf, start));
        sink.text(id.get());
        return;
    }
    case JetType::Decimal: {
        if (length < width)
            damaged(column, u"值的長度不對"_s);
        const GText number(mdb_numeric_to_string(m_mdb, start, column->col_scale, column->col_prec));
        sink.value(JetValue::decimal(QString::fromUtf8(number.get())));
        return;
    }
    case JetType::Binary:
        sink.bytes(std::string_view(reinterpret_cast<const char*>(bytes), std::size_t(length)));
        return;
    case JetType::OleObject:
        if (length < memoHeaderSize)
            damaged(column, u"值的長度不對"_s);
        longValue(column, bytes, length, u"物件不完整"_s);
        sink.bytes(m_stored);
        return;
    case JetType::Boolean:
        break;
    }
    sink.null();
}

// libmdb gives a Null and a zero-length text alike (no bytes); the row's null mask tells them
// apart.
void TableReader::zeroLengthOrNull(std::size_t index)
{
    if (m_crackedRecord != m_record) {
        int start = 0;
        std::size_t size = 0;
        if (m_table->cur_row == 0 || mdb_find_row(m_mdb, int(m_table->cur_row) - 1, &start, &size) != 0 ||
            mdb_crack_row(m_table, start & rowOffsetMask, size, m_fields.data()) < 0) {
            m_sink->null();
            return;
        }
        m_crackedRecord = m_record;
    }
    if (m_fields[index].is_null)
        m_sink->null();
    else
        m_sink->text({});
}

void TableReader::text(MdbColumn* column, const unsigned char* bytes, std::size_t size)
{
    std::size_t lost = 0;
    const bool jet3 = m_mdb->f->jet_version == MDB_VER_JET3;
    if (jet3) {
        // A Jet 3 text is in the file's code page, which libmdb converts.
        m_utf8.resize(size * 3 + 8);
        const int written = mdb_unicode2ascii(m_mdb, reinterpret_cast<const char*>(bytes), size,
                                              m_utf8.data(), m_utf8.size());
        m_utf8.resize(std::size_t(std::max(written, 0)));
        lost = JetText::questionMarksAdded(bytes, size, m_utf8.data(), m_utf8.size());
    } else {
        lost = JetText::jet4ToUtf8(bytes, size, m_utf8);
    }
    if (m_utf8.size() > AccessReader::textLimit)
        damaged(column, u"文字超過 %1 MB"_s.arg(AccessReader::textLimit / (1024 * 1024)));
    // Without iconv (the Windows build) libmdb copies a code page other than 1252 as it stands.
    if (jet3 && lost == 0) {
        const QString converted = QString::fromUtf8(m_utf8.data(), qsizetype(m_utf8.size()));
        if (converted.toUtf8() != QByteArrayView(m_utf8.data(), qsizetype(m_utf8.size())))
            lost = std::max<std::size_t>(1, std::size_t(converted.count(QChar::ReplacementCharacter)));
    }
    if (lost > 0)
        m_losses.push_back({m_record, m_columnNames[m_column], qsizetype(lost)});
    m_sink->text(m_utf8);
}

// The whole of a memo or OLE value into m_stored, or the file is damaged: its pages missing, or
// fewer bytes than its length says.
void TableReader::longValue(const MdbColumn* column, const unsigned char* header, int inRowLength,
                            const QString& missing)
{
    const quint32 word = readLittleEndian<quint32>(header);
    const std::size_t length = word & 0x3FFFFFFFu;
    m_stored.clear();
    if (word & inlineValue) {
        if (length > std::size_t(inRowLength - memoHeaderSize))
            damaged(column, missing);
        m_stored.assign(reinterpret_cast<const char*>(header) + memoHeaderSize, length);
        return;
    }
    qint32 pageRow = readLittleEndian<qint32>(header + 4);
    void* page = nullptr;
    int offset = 0;
    std::size_t size = 0;
    if (word & singlePageValue) {
        if (mdb_find_pg_row(m_mdb, pageRow, &page, &offset, &size) != 0 || size < length)
            damaged(column, missing);
        m_stored.assign(static_cast<const char*>(page) + offset, length);
        return;
    }
    if ((word & 0xC0000000u) != 0)
        damaged(column, missing);
    // A chain of rows, each the next row's place and a part of the value. A damaged chain may loop:
    // no value spans more pages than the file has.
    for (qint64 parts = 0; m_stored.size() < length; ++parts) {
        if (pageRow == 0 || parts > m_pageCount ||
            mdb_find_pg_row(m_mdb, pageRow, &page, &offset, &size) != 0 || size < 4)
            damaged(column, missing);
        const char* row = static_cast<const char*>(page) + offset;
        pageRow = readLittleEndian<qint32>(reinterpret_cast<const unsigned char*>(row));
        m_stored.append(row + 4, std::min(size - 4, length - m_stored.size()));
    }
}

void TableReader::damaged(const MdbColumn* column, const QString& problem) const
{
    throw AppError(
        ErrorNumber::NotADatabase,
        u"「%1」的資料表「%2」第 %3 筆記錄的欄位「%4」無法讀取（%5），檔案可能已損壞。"_s
            .arg(shown(m_path), m_name)
            .arg(m_record)
            .arg(m_column < m_columnNames.size() ? m_columnNames[m_column] : QString::fromUtf8(column->name),
                 problem));
}

// Access's version byte names a format after those libmdb knows (Access 2019's).
QString laterFormat(const QString& path)
{
    return u"「%1」是比 Access 2019 更新的格式，本程式還不能讀取。請先用 Access 把它另存成 Access "
           u"2000-2003 的 .mdb 檔或較早的 .accdb 檔。"_s.arg(shown(path));
}

struct TableDefinition
{
    MdbTableDef* table;
    ~TableDefinition()
    {
        if (table)
            mdb_free_tabledef(table);
    }
};

// libmdb reads what it can and stops quietly where a page is missing: a file that is cut short
// would pass for a file with fewer tables or records.
void requireWholeFile(MdbHandle* mdb, const QString& path)
{
    const qint64 pageSize = qint64(mdb->fmt->pg_size);
    if (QFileInfo(path).size() % pageSize != 0)
        throw AppError(ErrorNumber::NotADatabase,
                       u"「%1」的長度不是完整的資料頁，檔案可能被截斷了。"_s.arg(shown(path)));
}

// The objects' names out of the catalogue, the table MSysObjects, by the page of their definition
// (its Id), converted as every other text. Read short, the catalogue would hide tables instead of
// failing.
class CatalogueNames : public AccessRowSink
{
public:
    void beginTable(const QString&, const std::vector<AccessColumn>& columns) override
    {
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i].name == u"Id"_s)
                m_idColumn = i;
            if (columns[i].name == u"Name"_s)
                m_nameColumn = i;
        }
    }
    void null() override { ++m_column; }
    void integer(qint64 value) override
    {
        if (m_column++ == m_idColumn)
            m_id = value;
    }
    void number(double) override { ++m_column; }
    void text(std::string_view utf8) override
    {
        if (m_column++ == m_nameColumn)
            m_name = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    }
    void bytes(std::string_view) override { ++m_column; }
    void endRecord() override
    {
        names[static_cast<unsigned long>(m_id) & 0x00FFFFFFu] = m_name;
        m_column = 0;
        m_id = 0;
        m_name.clear();
    }
    void endTable(const std::vector<AccessTextLoss>&) override {}

    std::map<unsigned long, QString> names;

private:
    std::size_t m_idColumn = std::size_t(-1);
    std::size_t m_nameColumn = std::size_t(-1);
    std::size_t m_column = 0;
    qint64 m_id = 0;
    QString m_name;
};

QString nameOf(const std::map<unsigned long, QString>& names, const MdbCatalogEntry* entry)
{
    const auto name = names.find(entry->table_pg);
    return name != names.end() ? name->second : QString::fromUtf8(entry->object_name);
}

std::map<unsigned long, QString> readCatalogue(MdbHandle* mdb, const QString& path)
{
    const AppError failed(ErrorNumber::NotADatabase,
                          u"無法讀取「%1」的資料表清單，檔案可能已損壞。"_s.arg(shown(path)));
    MdbCatalogEntry* objects = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !objects; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (std::strcmp(entry->object_name, "MSysObjects") == 0)
            objects = entry;
    }
    const TableDefinition definition{objects ? mdb_read_table(objects) : nullptr};
    if (!definition.table)
        throw failed;
    CatalogueNames catalogue;
    try {
        const qint64 pages = QFileInfo(path).size() / qint64(mdb->fmt->pg_size);
        TableReader(mdb, definition.table, u"MSysObjects"_s, path, pages, {u"Id"_s, u"Name"_s})
            .read(catalogue);
    } catch (const AppError&) {
        throw failed;
    }
    return catalogue.names;
}

bool isKnownVersion(int version)
{
    switch (version) {
    case MDB_VER_JET3:
    case MDB_VER_JET4:
    case MDB_VER_ACCDB_2007:
    case MDB_VER_ACCDB_2010:
    case MDB_VER_ACCDB_2013:
    case MDB_VER_ACCDB_2016:
    case MDB_VER_ACCDB_2019:
        return true;
    default:
        return false;
    }
}

// Page 0 says what the file is and whether it is locked, before libmdb reads anything else.
void requireReadable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把「%1」當作 Access 資料庫開啟：%2"_s.arg(shown(path), file.errorString()));
    const QByteArray head = file.read(AccessHeader::headerSize);
    const int version = AccessHeader::versionOf(head);
    if (version < 0)
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法把「%1」當作 Access 資料庫開啟，檔案可能已損壞。"_s.arg(shown(path)));
    if (!isKnownVersion(version))
        throw AppError(ErrorNumber::NotADatabase, laterFormat(path));
    if (AccessHeader::lockOfBytes(head) != AccessHeader::Lock::None)
        throw AppError(ErrorNumber::NotADatabase, AccessReader::lockedMessage(path));
}

} // namespace

QString AccessReader::lockedMessage(const QString& path)
{
    return u"「%1」設有資料庫密碼或已經加密，本程式不會讀取它。請先用 Access 開啟它，移除資料庫密碼（解密）後另存，再試一次。"_s
        .arg(shown(path));
}

AccessReader::AccessReader(const QString& path) : m_handle(std::make_unique<Handle>()), m_path(path)
{
    // libmdb converts a Jet 3 file's texts to the character set MDBICONV names; this program reads
    // UTF-8 only.
    qunsetenv("MDBICONV");
    requireReadable(path);
    m_handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_handle->mdb)
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把「%1」當作 Access 資料庫開啟，檔案可能已損壞。"_s.arg(shown(path)));
    if (!isKnownVersion(int(m_handle->mdb->f->jet_version)))
        throw AppError(ErrorNumber::NotADatabase, laterFormat(path));
    requireWholeFile(m_handle->mdb, path);
    if (!mdb_read_catalog(m_handle->mdb, MDB_TABLE))
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法讀取「%1」的資料表清單，檔案可能已損壞。"_s.arg(shown(path)));
    m_handle->names = readCatalogue(m_handle->mdb, path);
}

AccessReader::~AccessReader() = default;

int AccessReader::jetVersion() const
{
    return int(m_handle->mdb->f->jet_version);
}

QStringList AccessReader::tableNames() const
{
    QStringList names;
    MdbHandle* mdb = m_handle->mdb;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type == MDB_TABLE && mdb_is_user_table(entry))
            names.append(nameOf(m_handle->names, entry));
    }
    return names;
}

bool AccessReader::readTable(const QString& name, AccessRowSink& sink)
{
    MdbHandle* mdb = m_handle->mdb;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry) ||
            nameOf(m_handle->names, entry).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const TableDefinition definition{mdb_read_table(entry)};
        if (!definition.table)
            throw AppError(ErrorNumber::NotADatabase,
                           u"無法讀取「%1」的資料表「%2」，檔案可能已損壞。"_s.arg(shown(m_path), name));
        const qint64 pages = QFileInfo(m_path).size() / qint64(mdb->fmt->pg_size);
        TableReader(mdb, definition.table, nameOf(m_handle->names, entry), m_path, pages).read(sink);
        return true;
    }
    return false;
}

std::optional<AccessTable> AccessReader::readTable(const QString& name)
{
    AccessTableBuilder builder;
    if (!readTable(name, builder))
        return std::nullopt;
    return builder.take();
}
