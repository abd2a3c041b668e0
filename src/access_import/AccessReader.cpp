#include "AccessReader.h"

#include "AppError.h"
#include "JetValue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cmath>
#include <cstring>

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
    ~Handle()
    {
        if (mdb)
            mdb_close(mdb);
    }
};

namespace {

// libmdb's own OLE reader copies whole pages into the bound buffer and a megabyte at a time out of
// it.
constexpr std::size_t oleBufferSize = 1024 * 1024 + 64;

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

quint32 longValueLength(const unsigned char* header)
{
    return readLittleEndian<quint32>(header) & 0x3FFFFFFFu;
}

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

class TableReader
{
public:
    TableReader(MdbHandle* mdb, MdbTableDef* table, QString path)
        : m_mdb(mdb), m_table(table), m_path(std::move(path))
    {
    }

    AccessTable read();

private:
    QVariant value(MdbColumn* column);
    QVariant text(MdbColumn* column, int start, int length);
    [[noreturn]] void damaged(const MdbColumn* column, const QString& problem) const;

    MdbHandle* m_mdb;
    MdbTableDef* m_table;
    QString m_path;
    QString m_name;
    qsizetype m_record = 0;
};

AccessTable TableReader::read()
{
    AccessTable result;
    result.name = QString::fromUtf8(m_table->name);
    m_name = result.name;
    if (!mdb_read_columns(m_table) || !m_table->columns || m_table->columns->len != m_table->num_cols)
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法讀取「%1」的資料表「%2」的欄位，檔案可能已損壞。"_s.arg(shown(m_path), m_name));

    std::vector<MdbColumn*> columns;
    std::vector<std::unique_ptr<char[]>> oleBuffers;
    for (unsigned int i = 0; i < m_table->num_cols; ++i) {
        auto* column = static_cast<MdbColumn*>(g_ptr_array_index(m_table->columns, i));
        if (!JetValue::isKnownType(column->col_type))
            throw AppError(ErrorNumber::TypeMismatch,
                           u"「%1」的資料表「%2」的欄位「%3」是無法轉換的型別（%4）。"_s
                               .arg(shown(m_path), m_name, QString::fromUtf8(column->name))
                               .arg(column->col_type));
        if (column->col_type == int(JetType::OleObject)) {
            // Binding is what makes libmdb keep the OLE value's header for mdb_ole_read_full.
            oleBuffers.push_back(std::make_unique<char[]>(oleBufferSize));
            mdb_bind_column(m_table, int(i) + 1, oleBuffers.back().get(), nullptr);
        }
        columns.push_back(column);
        result.columns.push_back({QString::fromUtf8(column->name), column->col_type});
    }

    mdb_rewind_table(m_table);
    while (mdb_fetch_row(m_table)) {
        ++m_record;
        QVariantList row;
        row.reserve(qsizetype(columns.size()));
        for (MdbColumn* column : columns)
            row.append(value(column));
        result.rows.append(row);
    }
    // libmdb ends a table quietly at a page it cannot read: a short count is a damaged file, not a
    // short table.
    if (result.rows.size() != qsizetype(m_table->num_rows))
        throw AppError(
            ErrorNumber::NotADatabase,
            u"「%1」的資料表「%2」應該有 %3 筆記錄，卻讀到 %4 筆，檔案可能已損壞；可以先在 Access 裡用「壓縮及修復資料庫」再試。"_s
                .arg(shown(m_path), m_name)
                .arg(m_table->num_rows)
                .arg(result.rows.size()));
    return result;
}

QVariant TableReader::value(MdbColumn* column)
{
    const int type = column->col_type;
    const int start = column->cur_value_start;
    const int length = column->cur_value_len;
    // A Boolean lives in the row's null mask; libmdb leaves the length 0 for Yes.
    if (type == int(JetType::Boolean))
        return QVariant(qlonglong(length == 0 ? 1 : 0));
    if (length == 0)
        return {};
    const int pageSize = int(m_mdb->fmt->pg_size);
    if (start < 0 || length < 0 || start > pageSize || length > pageSize - start)
        damaged(column, u"值的位置超出資料頁"_s);
    const int width = fixedWidth(type);
    if (width > 0 && type != int(JetType::Decimal) && length != width)
        damaged(column, u"值的長度不對"_s);
    const unsigned char* bytes = m_mdb->pg_buf + start;

    switch (static_cast<JetType>(type)) {
    case JetType::Byte:
        return QVariant(qlonglong(bytes[0]));
    case JetType::Integer:
        return QVariant(qlonglong(readLittleEndian<qint16>(bytes)));
    case JetType::LongInteger:
        return QVariant(qlonglong(readLittleEndian<qint32>(bytes)));
    case JetType::Currency:
        return JetValue::currency(readLittleEndian<qint64>(bytes));
    case JetType::Single: {
        const double number = JetValue::single(readLittleEndian<float>(bytes));
        if (!std::isfinite(number))
            damaged(column, u"不是數字"_s);
        return QVariant(number);
    }
    case JetType::Double: {
        const double number = readLittleEndian<double>(bytes);
        if (!std::isfinite(number))
            damaged(column, u"不是數字"_s);
        return QVariant(number);
    }
    case JetType::DateTime: {
        const std::optional<QString> date = JetValue::dateText(readLittleEndian<double>(bytes));
        if (!date)
            damaged(column, u"日期超出 100 年到 9999 年"_s);
        return QVariant(*date);
    }
    case JetType::Text:
    case JetType::Memo:
        return text(column, start, length);
    case JetType::ReplicationId: {
        const GText id(mdb_uuid_to_string(m_mdb->pg_buf, start));
        return QVariant(QString::fromUtf8(id.get()));
    }
    case JetType::Decimal: {
        if (length < width)
            damaged(column, u"值的長度不對"_s);
        const GText number(mdb_numeric_to_string(m_mdb, start, column->col_scale, column->col_prec));
        return JetValue::decimal(QString::fromUtf8(number.get()));
    }
    case JetType::Binary:
        return QVariant(QByteArray(reinterpret_cast<const char*>(bytes), length));
    case JetType::OleObject: {
        if (length < memoHeaderSize)
            damaged(column, u"值的長度不對"_s);
        std::size_t size = 0;
        void* data = mdb_ole_read_full(m_mdb, column, &size);
        const QByteArray object(static_cast<const char*>(data), qsizetype(size));
        free(data);
        // Like a table, a long value's page chain ends quietly where a page is missing.
        if (std::size_t(longValueLength(bytes)) != size)
            damaged(column, u"物件不完整"_s);
        return QVariant(object);
    }
    case JetType::Boolean:
        break;
    }
    return {};
}

QVariant TableReader::text(MdbColumn* column, int start, int length)
{
    const bool memo = column->col_type == int(JetType::Memo);
    if (memo && length < memoHeaderSize)
        damaged(column, u"值的長度不對"_s);
    const GText converted(mdb_col_to_string(m_mdb, m_mdb->pg_buf, start, column->col_type, length));
    const std::size_t bytes = converted.get() ? std::strlen(converted.get()) : 0;
    // libmdb gives an empty text for a memo whose pages it cannot find.
    if (memo && bytes == 0 && longValueLength(m_mdb->pg_buf + start) > 0)
        damaged(column, u"備忘欄的內容找不到"_s);
    // libmdb cuts what does not fit its buffer; a text that fills it may have been cut.
    if (bytes + 8 >= AccessReader::textLimit)
        damaged(column, u"文字超過 %1 MB"_s.arg(AccessReader::textLimit / (1024 * 1024)));
    if (bytes == 0)
        return {}; // the program never stores the zero-length text
    return QVariant(QString::fromUtf8(converted.get(), qsizetype(bytes)));
}

void TableReader::damaged(const MdbColumn* column, const QString& problem) const
{
    throw AppError(ErrorNumber::NotADatabase,
                   u"「%1」的資料表「%2」第 %3 筆記錄的欄位「%4」無法讀取（%5），檔案可能已損壞。"_s
                       .arg(shown(m_path), m_name)
                       .arg(m_record)
                       .arg(QString::fromUtf8(column->name), problem));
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

// The catalogue is the table MSysObjects; read short, it hides tables instead of failing.
void requireWholeCatalogue(MdbHandle* mdb, const QString& path)
{
    MdbCatalogEntry* objects = nullptr;
    for (unsigned int i = 0; i < mdb->num_catalog && !objects; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (std::strcmp(entry->object_name, "MSysObjects") == 0)
            objects = entry;
    }
    const TableDefinition definition{objects ? mdb_read_table(objects) : nullptr};
    qsizetype rows = 0;
    if (definition.table && mdb_read_columns(definition.table)) {
        mdb_rewind_table(definition.table);
        while (mdb_fetch_row(definition.table))
            ++rows;
    }
    if (!definition.table || rows != qsizetype(definition.table->num_rows))
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法讀取「%1」的資料表清單，檔案可能已損壞。"_s.arg(shown(path)));
}

} // namespace

AccessReader::AccessReader(const QString& path) : m_handle(std::make_unique<Handle>()), m_path(path)
{
    // libmdb converts texts to the character set MDBICONV names; this program reads UTF-8 only.
    qunsetenv("MDBICONV");
    m_handle->mdb = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!m_handle->mdb)
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法把「%1」當作 Access 資料庫開啟，檔案可能已損壞。"_s.arg(shown(path)));
    const guint32 version = m_handle->mdb->f->jet_version;
    if (version != MDB_VER_JET3 && version != MDB_VER_JET4)
        throw AppError(ErrorNumber::NotADatabase,
                       u"「%1」是 Access 2007 以後的格式（.accdb）。請先用 Access 把它另存成 Access "
                       u"2000-2003 的 .mdb 檔。"_s.arg(shown(path)));
    mdb_set_bind_size(m_handle->mdb, textLimit);
    requireWholeFile(m_handle->mdb, path);
    if (!mdb_read_catalog(m_handle->mdb, MDB_TABLE))
        throw AppError(ErrorNumber::NotADatabase,
                       u"無法讀取「%1」的資料表清單，檔案可能已損壞。"_s.arg(shown(path)));
    requireWholeCatalogue(m_handle->mdb, path);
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
            names.append(QString::fromUtf8(entry->object_name));
    }
    return names;
}

std::optional<AccessTable> AccessReader::readTable(const QString& name)
{
    MdbHandle* mdb = m_handle->mdb;
    for (unsigned int i = 0; i < mdb->num_catalog; ++i) {
        auto* entry = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb->catalog, i));
        if (entry->object_type != MDB_TABLE || !mdb_is_user_table(entry) ||
            QString::fromUtf8(entry->object_name).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const TableDefinition definition{mdb_read_table(entry)};
        if (!definition.table)
            throw AppError(ErrorNumber::NotADatabase,
                           u"無法讀取「%1」的資料表「%2」，檔案可能已損壞。"_s.arg(shown(m_path), name));
        return TableReader(mdb, definition.table, m_path).read();
    }
    return std::nullopt;
}
