#include "AdminTestSupport.h"

#include "TestSupport.h"
#include "access_import/JetValue.h"
#include "admin/AdminTool.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace AdminTestSupport {

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A write that takes fewer bytes than given counts as a failure, not only one that cannot open the
// file.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QStringList entriesOf(const QString& folder)
{
    // Without NoDotAndDotDot even an empty folder would list "." and "..", and could not be
    // compared with an empty list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QString accessFixture(const QString& name)
{
    const QString folder = sharedFixturesDir();
    // With an empty folder the path below would start at the root of the file system, as
    // "/access/...".
    if (folder.isEmpty())
        return {};
    const QString path = folder + u"/access/"_s + name;
    return QFile::exists(path) ? path : QString();
}

bool copyWritable(const QString& fixture, const QString& path)
{
    // QFile::copy does not overwrite: it fails when path already exists. The write bits are added
    // to the permissions the copy has, so its read bits stay.
    return QFile::copy(fixture, path) &&
           QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::WriteUser);
}

QByteArray jetFileStart()
{
    // The length is given because the literal holds zero bytes, at which a plain C string would
    // end. 4 + 15 + 2 bytes make 21, and 4075 zeros fill the page to 4096.
    return QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + QByteArray(4075, '\0');
}

QString testData(const QString& name)
{
    return QStringLiteral(ADMIN_TEST_DATA) + u'/' + name;
}

// Every row of the classroom fixtures as their writer put them in.
QJsonObject expectedClassroom()
{
    // A missing or unparsable file ends as an empty object, so classroomMismatch then expects no
    // records in any table.
    return QJsonDocument::fromJson(readFile(testData(u"classroom-expected.json"_s)))
        .object()
        .value(u"tables"_s)
        .toObject();
}

// Empty when the value read is the one expected: null is Null, a string the same text (the
// zero-length one a text too, not Null), a number the same number.
QString cellMismatch(const QVariant& value, const QJsonValue& expected)
{
    // A Null from a query is a null QVariant of the column's type; from the reader, no type at all.
    const QString shown = value.isNull()
                              ? u"Null"_s
                              : u"%1 (%2)"_s.arg(value.toString(), QString::fromLatin1(value.typeName()));
    if (expected.isNull())
        return value.isNull() ? QString() : u"Null expected, read "_s + shown;
    if (expected.isString()) {
        // A Null turns into an empty string, so without the isNull test it would pass for an
        // expected zero-length text. The type test keeps a number 5 from passing for the text "5".
        if (value.isNull() || value.typeId() != QMetaType::QString || value.toString() != expected.toString())
            return u"\"%1\" expected, read %2"_s.arg(expected.toString(), shown);
        return {};
    }
    // JSON has one kind of number, so whole and fractional values are both accepted and compared
    // as doubles. Null needs its own test here too, because it converts to 0.
    const bool number = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Double;
    if (value.isNull() || !number || value.toDouble() != expected.toDouble())
        return u"%1 expected, read %2"_s.arg(expected.toDouble()).arg(shown);
    return {};
}

// Checks the column count, then the record count, then the cells. The order matters: the two
// counts are what keep the indexes in the cell loop within range.
QString classroomMismatch(const QString& database)
{
    SecondConnection check(database);
    const QJsonObject expected = expectedClassroom();
    for (const QString& table : Schema::allTables()) {
        const QJsonArray rows = expected.value(table).toObject().value(u"rows"_s).toArray();
        // The asset tables keep eight columns of nine; the maintenance fields are the seven.
        const qsizetype kept = Schema::isAssetTable(table) ? Schema::assetColumnCount : 7;
        const auto columns = check.rows(u"SELECT count(*) FROM pragma_table_info(?)"_s, {table});
        if (columns.empty() || columns[0][0].toLongLong() != kept)
            return u"%1: not %2 columns"_s.arg(table).arg(kept);
        // Records are matched by position, so they must come in rowid order. The table name is
        // quoted into the text because SQL cannot bind an identifier as a parameter.
        const auto stored = check.rows(u"SELECT * FROM %1 ORDER BY rowid"_s.arg(Schema::quotedName(table)));
        if (qsizetype(stored.size()) != rows.size())
            return u"%1: %2 records, %3 expected"_s.arg(table).arg(stored.size()).arg(rows.size());
        for (qsizetype r = 0; r < rows.size(); ++r) {
            for (qsizetype c = 0; c < kept; ++c) {
                const QString mismatch =
                    cellMismatch(stored[std::size_t(r)][std::size_t(c)], rows.at(r).toArray().at(c));
                if (!mismatch.isEmpty())
                    return u"%1, record %2, column %3: %4"_s.arg(table).arg(r + 1).arg(c + 1).arg(mismatch);
            }
        }
    }
    return {};
}

namespace {

// Each row must give its nine values in the column order set here, the photo last.
AccessTable assetTable(const QString& name, const QList<QVariantList>& rows)
{
    AccessTable table;
    table.name = name;
    table.columns = {{u"組別"_s, int(JetType::Integer)},  {u"名稱"_s, int(JetType::Text)},
                     {u"財產編號"_s, int(JetType::Text)}, {u"規格說明"_s, int(JetType::Memo)},
                     {u"單價"_s, int(JetType::Currency)}, {u"購置日期"_s, int(JetType::DateTime)},
                     {u"數量"_s, int(JetType::Integer)},  {u"年限"_s, int(JetType::Byte)},
                     {u"照片"_s, int(JetType::OleObject)}};
    table.rows = rows;
    return table;
}

AccessTable maintenanceTable(const QString& name, const QList<QVariantList>& rows)
{
    // Stored in another order than the program's and with an extra column: taken by name.
    AccessTable table;
    table.name = name;
    // Rows follow this order as well: the cause comes first and the group number second, so the 7
    // in the rows of classroomTables is a 組別編號.
    table.columns = {{u"故障原因"_s, int(JetType::Memo)},     {u"組別編號"_s, int(JetType::LongInteger)},
                     {u"故障日期"_s, int(JetType::DateTime)}, {u"維修日期"_s, int(JetType::DateTime)},
                     {u"維修說明"_s, int(JetType::Memo)},     {u"修復日期"_s, int(JetType::DateTime)},
                     {u"修復說明"_s, int(JetType::Memo)},     {u"登錄人"_s, int(JetType::Text)}};
    table.rows = rows;
    return table;
}

} // namespace

// The rows are chosen for their edge cases: a whole and a fractional price, line breaks inside
// text, Nulls, and two tables without records. The dates include 1899-12-30, the day Access counts
// from, and a time on the day before it, which Access stores as a negative number.
std::vector<AccessTable> classroomTables()
{
    const QVariant null;
    // The length is explicit so that the final zero byte belongs to the value.
    const QVariant photo(QByteArray("\x15\x1c\x2f\x00", 4));
    return {
        assetTable(Schema::assetTable(DeviceKind::Host),
                   {{1LL, u"個人電腦"_s, u"PC-001"_s, u"i5 / 8GB\r\n256GB SSD"_s, 21800LL, u"2021-08-16"_s,
                     1LL, 5LL, photo},
                    {2LL, u"個人電腦"_s, u"PC-002"_s, null, 21800.5, u"2021-08-16"_s, 1LL, 5LL, null},
                    {3LL, u"伺服器"_s, u"SV-001"_s, u"機架式"_s, null, u"1899-12-30"_s, null, null, null}}),
        assetTable(Schema::assetTable(DeviceKind::Monitor),
                   {{1LL, u"液晶螢幕"_s, u"LCD-001"_s, u"22吋"_s, 3600LL, u"1899-12-29 06:00:00"_s, 1LL, 5LL,
                     null}}),
        assetTable(Schema::assetTable(DeviceKind::Printer), {}),
        maintenanceTable(
            Schema::maintenanceTable(DeviceKind::Host),
            {{u"開不了機\r\n電源燈不亮"_s, 7LL, u"2024-03-01"_s, null, null, null, null, u"王老師"_s},
             {null, 7LL, u"1899-12-30"_s, u"2024-03-02 13:30:00"_s, u"換電源"_s, null, null, null}}),
        maintenanceTable(Schema::maintenanceTable(DeviceKind::Monitor),
                         {{u"畫面閃爍"_s, 12LL, u"9999-12-31"_s, null, null, null, null, null}}),
        maintenanceTable(Schema::maintenanceTable(DeviceKind::Printer), {}),
    };
}

ReaderOutput readerOutputOf(const std::vector<AccessTable>& tables)
{
    ReaderOutput output;
    output.jetVersion = 1;
    // Names and tables are appended in the same pass, so the same index in both lists means the
    // same table.
    for (const AccessTable& table : tables) {
        output.tableNames.append(table.name);
        output.tables.emplace_back(table);
    }
    return output;
}

QString standInReader(const QString& folder, const QByteArray& shellCommands)
{
    const QString name = folder + u"/reader-"_s + QUuid::createUuid().toString(QUuid::Id128);
#ifdef Q_OS_WIN
    // The program finds its command by adding ".sh" to its own full file name, so the script must
    // be called NAME.exe.sh, not NAME.sh.
    const QString program = name + u".exe"_s;
    if (!QFile::copy(QStringLiteral(STAND_IN_READER), program) ||
        !writeFile(program + u".sh"_s, shellCommands + "\n"))
        return {};
    return program;
#else
    if (!QFile::exists(u"/bin/sh"_s))
        return {};
    const QString script = name + u".sh"_s;
    if (!writeFile(script, "#!/bin/sh\n" + shellCommands + "\n"))
        return {};
    // A newly written file has no execute permission, and without it the script could not be
    // started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
#endif
}

QString standInReader(const QString& folder, const ReaderOutput& output)
{
    const QString data =
        folder + u"/reader-output-"_s + QUuid::createUuid().toString(QUuid::Id128) + u".cbor"_s;
    if (!writeFile(data, output.encode()))
        return {};
    return standInReader(folder, "exec cat '" + QFile::encodeName(data) + "'");
}

QString terminalControlsIn(const QString& text)
{
    QStringList found;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        const bool bidi = u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) ||
                          (u >= 0x2066 && u <= 0x2069);
        // A line end is LF, or CR LF where the system's text streams write one (Windows).
        const bool lineEnd = u == u'\n' || (u == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n');
        // A tab or a CR without an LF after it is reported too, and a character found twice is
        // listed twice. An escape character gives "U+001B": four hex digits padded with zeros,
        // then raised to capitals.
        if ((u < 0x20 && !lineEnd) || (u >= 0x7F && u <= 0x9F) || bidi)
            found.append(u"U+%1"_s.arg(uint(u), 4, 16, QChar(u'0')).toUpper());
    }
    return found.join(u' ');
}

ToolRun runTool(const QStringList& arguments)
{
    ToolRun run;
    // Both streams write into the strings of run, so run is declared before them and they are
    // flushed before it is returned.
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    AdminTool tool(out, err);
    run.status = tool.run(arguments);
    out.flush();
    err.flush();
    return run;
}

} // namespace AdminTestSupport
