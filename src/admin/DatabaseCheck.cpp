/*
 * Examines one database file in stages and gathers what it finds as passed, warning or problem
 * lines in a Report. DatabaseCheck::check first tests the file from outside, and a test that fails
 * there ends the examination with its problem. A file that gets through is opened read-only and
 * handed to Checker, which runs SQLite's integrity check and then looks at tables, columns, stored
 * values, the history and the journal mode over that one connection. Only when no problem has been
 * noted does the program's own Database::open try the file. Report::text turns the lists into
 * console text with a closing verdict.
 */
#include "admin/DatabaseCheck.h"

#include "access_import/AccessHeader.h"
#include "admin/ConsoleText.h"
#include "cases/CaseHistory.h"
#include "cases/ClassroomSize.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/InputFile.h"
#include "storage/Schema.h"
#include "storage/ScopedConnection.h"
#include "storage/SqliteHeader.h"
#include "storage/ValueConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

// Enough to show what is wrong without burying the report.
constexpr int shownPerKind = 5;

// For display only: the path with the platform's own separators, backslashes on Windows. The file
// functions get the path unchanged.
QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Finds the upper bound of a valid group number by matching the table name back to its device
// kind. A table that belongs to no kind gets the seat count.
int highestGroup(const QString& maintenanceTable)
{
    for (DeviceKind kind : allDeviceKinds) {
        if (Schema::maintenanceTable(kind) == maintenanceTable)
            return ClassroomSize::deviceCount(kind);
    }
    return ClassroomSize::seatCount;
}

// Collects findings of one kind about one column, and adds a single line for them.
class Findings
{
public:
    explicit Findings(QString what) : m_what(std::move(what)) {}
    void add(qint64 rowid, const QString& detail)
    {
        // The count goes up with each finding while the examples stop at shownPerKind: eight bad
        // rows leave m_count at 8 with five examples, and reportTo then ends its line with an
        // ellipsis. With exactly five, nothing was left out and no ellipsis follows.
        if (m_count++ < shownPerKind)
            m_examples.append(u"rowid %1 %2"_s.arg(rowid).arg(detail));
    }
    void reportTo(QStringList& list) const
    {
        // Nothing found adds no line, so a caller can report a Findings for each field without
        // testing it first.
        if (m_count == 0)
            return;
        QString line = u"%1：%2 筆。%3"_s.arg(m_what).arg(m_count).arg(m_examples.join(u"；"_s));
        if (m_count > shownPerKind)
            line += u"；……"_s;
        list.append(line);
    }

private:
    QString m_what;
    int m_count = 0;
    QStringList m_examples;
};

class Checker
{
public:
    Checker(const QString& path, DatabaseCheck::Report& report) : m_path(path), m_report(report) {}
    void run(QSqlDatabase& db);

private:
    bool integrity(QSqlDatabase& db);
    void tables(QSqlDatabase& db);
    void maintenanceColumns(QSqlDatabase& db, const QString& table);
    void assetColumns(QSqlDatabase& db, const QString& table);
    void maintenanceValues(QSqlDatabase& db, const QString& table);
    void history(QSqlDatabase& db);
    void journalMode(QSqlDatabase& db);
    QStringList columnsOf(QSqlDatabase& db, const QString& table);

    QString m_path;
    // Filled in place, so the report must outlive the Checker.
    DatabaseCheck::Report& m_report;
    // Names of the tables in the file. tables() fills it and history() reads it, so run must call
    // them in that order, or the history table would look absent.
    QSet<QString> m_present;
};

void Checker::run(QSqlDatabase& db)
{
    if (!integrity(db))
        return;
    tables(db);
    history(db);
    journalMode(db);
}

// Returns whether the check could be run, not whether the file passed it. A damaged file gives
// true with a problem in the report, and run goes on to add the findings of the other checks.
bool Checker::integrity(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"PRAGMA integrity_check"_s) || !query.exec()) {
        m_report.problems.append(
            u"無法執行完整性檢查：%1"_s.arg(Database::describe(query.lastError(), m_path).description()));
        return false;
    }
    QStringList faults;
    // A file without faults answers with the single row "ok"; otherwise the rows describe the
    // faults, of which the report quotes at most shownPerKind.
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != u"ok"_s)
            faults.append(line);
    }
    if (faults.isEmpty()) {
        m_report.passed.append(u"SQLite 完整性檢查：正常。"_s);
        return true;
    }
    m_report.problems.append(
        u"SQLite 完整性檢查發現檔案損壞：%1"_s.arg(faults.mid(0, shownPerKind).join(u"；"_s)));
    return true;
}

// Gives the names in the table's own column order, which maintenanceColumns compares. A query that
// fails gives an empty list, so the callers then report the columns as lacking.
QStringList Checker::columnsOf(QSqlDatabase& db, const QString& table)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    QStringList names;
    if (!query.prepare(u"SELECT name FROM pragma_table_info(?)"_s))
        return names;
    query.addBindValue(table);
    if (!query.exec())
        return names;
    while (query.next())
        names.append(query.value(0).toString());
    return names;
}

// Notes which tables exist, then checks each one of Schema::allTables(). A table that is absent or
// has no rowid is reported and skipped, because the value check reads and orders by rowid.
void Checker::tables(QSqlDatabase& db)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s) || !query.exec()) {
        m_report.problems.append(
            u"無法讀取資料表清單：%1"_s.arg(Database::describe(query.lastError(), m_path).description()));
        return;
    }
    while (query.next())
        m_present.insert(query.value(0).toString());
    query.finish();

    bool allThere = true;
    for (const QString& table : Schema::allTables()) {
        if (!m_present.contains(table)) {
            m_report.problems.append(u"缺少資料表「%1」。"_s.arg(table));
            allThere = false;
            continue;
        }
        QSqlQuery rowid(db);
        // Preparing is enough: SQLite resolves column names when it compiles a statement, so a
        // WITHOUT ROWID table fails here and no row is read.
        if (!rowid.prepare(u"SELECT rowid FROM %1 LIMIT 0"_s.arg(Schema::quotedName(table)))) {
            m_report.problems.append(
                u"資料表「%1」沒有 rowid（WITHOUT ROWID），無法依儲存順序讀取。"_s.arg(table));
            allThere = false;
            continue;
        }
        if (Schema::isMaintenanceTable(table)) {
            maintenanceColumns(db, table);
            maintenanceValues(db, table);
        } else {
            assetColumns(db, table);
        }
    }
    if (allThere)
        m_report.passed.append(u"六個資料表都在，都是一般的 rowid 資料表。"_s);
}

void Checker::maintenanceColumns(QSqlDatabase& db, const QString& table)
{
    const QStringList columns = columnsOf(db, table);
    const QStringList& fields = Schema::maintenanceFields();
    QStringList missing;
    for (const QString& field : fields) {
        if (!columns.contains(field))
            missing.append(u"「%1」"_s.arg(field));
    }
    if (!missing.isEmpty()) {
        m_report.problems.append(u"資料表「%1」缺少欄位 %2。"_s.arg(table, missing.join(u"、"_s)));
        return;
    }
    // No field is missing at this point, so a difference means extra columns or another order. The
    // seven fields followed by an eighth column, for example, end up here as a warning.
    if (columns != fields)
        m_report.warnings.append(
            u"資料表「%1」的欄位不是規定的七個、依規定的順序（現在是「%2」）；本程式照名稱讀取，仍然可以使用。"_s
                .arg(table, columns.join(u"」、「"_s)));
    else
        m_report.passed.append(u"資料表「%1」的七個欄位正確。"_s.arg(table));
}

void Checker::assetColumns(QSqlDatabase& db, const QString& table)
{
    // Only the number of columns is compared, not their names: one fewer than assetColumnCount
    // gives the warning, and extra columns pass.
    const qsizetype count = columnsOf(db, table).size();
    if (count < Schema::assetColumnCount)
        m_report.warnings.append(
            u"資料表「%1」只有 %2 欄；資產清單會把缺少的欄位顯示成空白。"_s.arg(table).arg(count));
    else
        m_report.passed.append(u"資料表「%1」有資產清單要讀的八個欄位。"_s.arg(table));
}

// Reads the table once and sorts what is wrong by field and kind of fault, so a column with
// thousands of bad dates still adds one line. Odd values are warnings; only a failed read is a
// problem.
void Checker::maintenanceValues(QSqlDatabase& db, const QString& table)
{
    QStringList names;
    for (const QString& field : Schema::maintenanceFields())
        names.append(Schema::quotedName(field));
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT rowid, %1 FROM %2 ORDER BY rowid"_s.arg(names.join(u", "_s),
                                                                        Schema::quotedName(table))) ||
        !query.exec()) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(
            table, Database::describe(query.lastError(), m_path).description()));
        return;
    }
    const QStringList& fields = Schema::maintenanceFields();
    Findings groups(
        u"「%1」的「%2」不是 1 到 %3 的整數"_s.arg(table, Schema::GroupNumber).arg(highestGroup(table)));
    // Both lists get one entry per field, so that index i of fields also finds its Findings. The
    // entries of an integer field are never added to and report nothing.
    std::vector<Findings> dates;
    std::vector<Findings> empties;
    for (const QString& field : fields) {
        dates.emplace_back(u"「%1」的「%2」不是 YYYY-MM-DD 的日期，會照原樣顯示"_s.arg(table, field));
        empties.emplace_back(u"「%1」的「%2」存了空字串（本程式把空白存成 NULL）"_s.arg(table, field));
    }
    while (query.next()) {
        const qint64 rowid = query.value(0).toLongLong();
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // Column 0 is the rowid, so field i is in column i + 1.
            const QVariant value = query.value(int(i) + 1);
            const QString& field = fields.at(i);
            const Schema::FieldType type = Schema::maintenanceFieldType(field);
            if (type == Schema::FieldType::Integer) {
                // SQLite may hold a value of another type than the column declares, so the stored
                // type is tested besides the number: the text "3" converts to 3 and lies in range,
                // yet is reported. A null converts to 0 and falls below the range.
                const bool whole = value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Int;
                const qint64 group = value.toLongLong();
                if (!whole || group < 1 || group > highestGroup(table))
                    groups.add(rowid, value.isNull() ? u"是空的"_s : u"是「%1」"_s.arg(value.toString()));
                continue;
            }
            // A blank is stored as null, so outside the group number it is no finding.
            if (value.isNull())
                continue;
            const QString text = value.toString();
            // The type test keeps an empty blob from being called an empty string. An empty string
            // in a date field is counted here alone, not as a bad date as well.
            if (value.typeId() == QMetaType::QString && text.isEmpty())
                empties[std::size_t(i)].add(rowid, u"是空字串"_s);
            else if (type == Schema::FieldType::Date && !ValueConversion::parseStoredDate(text))
                dates[std::size_t(i)].add(rowid, u"是「%1」"_s.arg(text));
        }
    }
    groups.reportTo(m_report.warnings);
    for (const Findings& findings : dates)
        findings.reportTo(m_report.warnings);
    for (const Findings& findings : empties)
        findings.reportTo(m_report.warnings);
}

void Checker::history(QSqlDatabase& db)
{
    const QString table = Schema::historyTable();
    try {
        // A fault in the table comes back as text ready for the report, while a failed read is
        // thrown. Either ends the history check, since the count below depends on the table's
        // columns.
        if (const std::optional<QString> fault = Schema::historyFault(db, m_path)) {
            m_report.problems.append(*fault);
            return;
        }
    } catch (const AppError& e) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(table, e.description()));
        return;
    }
    if (!m_present.contains(table)) {
        // A file of an older version or of another tool: the program makes the table when it
        // next opens the file for writing.
        m_report.passed.append(u"還沒有資料表「%1」；程式下次開啟這個檔案時會建立它。"_s.arg(table));
        return;
    }
    const QStringList columns = Schema::historyColumns(); // the kind first, the ending last but one
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?"_s))
        return;
    query.addBindValue(Schema::historyIndex());
    // Warns only when the query ran and found no row; a query that failed tells nothing about the
    // index.
    if (query.exec() && !query.next())
        m_report.warnings.append(
            u"資料表「%1」沒有索引「%2」，卡片和 history 會比較慢；程式下次開啟這個檔案時會建立它。"_s.arg(
                table, Schema::historyIndex()));
    query.finish();

    // Rows another tool wrote with a kind or an ending the program does not know: a card lists
    // only its own kinds, so a row of another kind is on none (whatever its ending); a row of a
    // known kind is on its device's card with the ending as stored. restore-case refuses both, and
    // the report counts both apart, as 其他.
    const QString kind = Schema::quotedName(columns.front());
    // Taken by position, so a change to the order of historyColumns() must be followed here.
    const QString ending = Schema::quotedName(columns.at(columns.size() - 2));
    // count(x) counts only rows where x is not null. The first CASE therefore gives NULL for a
    // known kind and 1 otherwise, which also catches a null kind, as NULL IN (...) is not true.
    // The second needs IS NULL, because NULL NOT IN (...) is not true either. Three rows, one in
    // order, one of unknown kind and one of known kind with a null ending, give 3, 1 and 1.
    const QString sql =
        u"SELECT count(*), count(CASE WHEN %1 IN (?, ?, ?) THEN NULL ELSE 1 END), "
        u"count(CASE WHEN %1 IN (?, ?, ?) AND (%2 NOT IN (?, ?) OR %2 IS NULL) THEN 1 END) FROM %3"_s.arg(
            kind, ending, Schema::quotedName(table));
    if (!query.prepare(sql)) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(
            table, Database::describe(query.lastError(), m_path).description()));
        return;
    }
    // The kinds for each of the two counts that name them, then the endings.
    for (int count = 0; count < 2; ++count) {
        // Values are bound by position, three kinds twice and then two endings for the eight marks
        // in the SQL. Another device kind would need another mark in both kind lists, or the
        // values after it would shift.
        for (DeviceKind known : allDeviceKinds)
            query.addBindValue(CaseHistory::kindText(known));
    }
    for (CaseHistory::Ending written : CaseHistory::writtenEndings)
        query.addBindValue(CaseHistory::endingText(written));
    // An aggregate without GROUP BY gives one row even for an empty table, so having no row here
    // is a failure and not a count of zero.
    if (!query.exec() || !query.next()) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(
            table, Database::describe(query.lastError(), m_path).description()));
        return;
    }
    const qint64 rows = query.value(0).toLongLong();
    const qint64 unknownKinds = query.value(1).toLongLong();
    const qint64 unknownEndings = query.value(2).toLongLong();
    if (unknownKinds > 0)
        m_report.warnings.append(
            u"資料表「%1」有 %2 筆的「種類」不是本程式寫的值；卡片不會顯示它們，也無法復原；報告把它們算在「其他」。"_s
                .arg(table)
                .arg(unknownKinds));
    if (unknownEndings > 0)
        m_report.warnings.append(
            u"資料表「%1」有 %2 筆的「結案」不是本程式寫的值；卡片會照原樣顯示它們，但無法復原；報告把它們算在「其他」。"_s
                .arg(table)
                .arg(unknownEndings));
    // Speaks of the columns and the number of rows, so it is added even beside the warnings above.
    m_report.passed.append(u"資料表「%1」的欄位正確，有 %2 筆已結案件。"_s.arg(table).arg(rows));
}

void Checker::journalMode(QSqlDatabase& db)
{
    QSqlQuery query(db);
    if (query.prepare(u"PRAGMA journal_mode"_s) && query.exec() && query.next() &&
        query.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0)
        m_report.warnings.append(
            u"檔案設在 WAL 模式；本程式使用一般的日誌（DELETE 模式），下次以本程式開啟時會改回來。"_s);
}

} // namespace

DatabaseCheck::Report DatabaseCheck::check(const QString& path)
{
    Report report;
    // Looked for before the file itself is tested, so the warning is in the report even when the
    // database is missing.
    const QStringList leftovers = FilePlacement::leftoverPartials(path);
    if (!leftovers.isEmpty()) {
        QStringList names;
        for (const QString& leftover : leftovers)
            names.append(
                u"「%1」（%2 位元組）"_s.arg(QFileInfo(leftover).fileName()).arg(QFileInfo(leftover).size()));
        report.warnings.append(
            u"旁邊有 %1 個中斷的寫入留下的暫存檔：%2。它們不是資料庫的一部分，可以刪除；"
            u"下次寫這個檔案的命令，或是本程式開啟它時，也會清掉它們。"_s.arg(leftovers.size())
                .arg(names.join(u"、"_s)));
    }
    // Every fault ends the check, so the steps below deal with a regular file that can be read.
    switch (InputFile::faultOf(path)) {
    case InputFile::Fault::None:
        break;
    case InputFile::Fault::Missing:
        report.problems.append(u"找不到資料庫檔案。"_s);
        return report;
    case InputFile::Fault::Folder:
        report.problems.append(u"這是一個資料夾，不是資料庫檔案。"_s);
        return report;
    case InputFile::Fault::NotRegular:
        report.problems.append(u"這不是一般的檔案（是裝置、具名管道之類的特殊檔案），不是資料庫檔案。"_s);
        return report;
    case InputFile::Fault::Unreadable:
        report.problems.append(u"無法讀取這個檔案：沒有讀取它的權限。"_s);
        return report;
    }
    try {
        // A refusal arrives as an AppError; its description becomes the problem and the content is
        // not looked at.
        Database::refuseIfHeld(path, Database::OpenMode::ReadOnly);
    } catch (const AppError& e) {
        report.problems.append(e.description());
        return report;
    }
    // Asked before the SQLite test, which would turn an Access file away too, but without naming
    // the command that imports it.
    if (AccessHeader::ofFile(path) != AccessHeader::Format::Other) {
        report.problems.append(u"這是 Access 檔，還不是本程式的資料庫；請用 import-access 轉入。"_s);
        return report;
    }
    if (!SqliteHeader::isSqliteFile(path)) {
        report.problems.append(u"這不是 SQLite 3 資料庫。"_s);
        return report;
    }

    // QFileInfo gives size 0 for a file that does not exist, so this is false both without a
    // journal and with an empty one.
    const bool journalLeft = QFileInfo(path + u"-journal"_s).size() > 0;
    // This comes before the read-only connection below, through which SQLite could not roll a
    // journal back. The warning needs content in the journal beforehand, a call that returns true,
    // and the journal gone afterwards.
    if (journalLeft && Database::rollBackInterruptedWrite(path) && !QFileInfo::exists(path + u"-journal"_s))
        report.warnings.append(u"旁邊有上次中斷的寫入留下的日誌檔：已把那次沒有完成的寫入復原，"
                               u"檔案現在是它最後一次完成儲存時的內容。"_s);
    {
        // The block ends this connection before Database::open tries the file. The timeout lets a
        // statement wait up to 5000 ms for another program's lock before it fails.
        ScopedConnection connection(path, u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
        QSqlDatabase& db = connection.db();
        if (db.open())
            Checker(path, report).run(db);
        else
            report.problems.append(
                u"無法開啟：%1"_s.arg(Database::describe(db.lastError(), path).description()));
    }

    // Last, the program's own test of the file, in case it refuses something the checks above let by.
    if (report.problems.isEmpty()) {
        try {
            // Only whether this throws matters; the result is not kept. It is tried only while no
            // problem is noted, so a fault already found is not reported a second time.
            Database::open(path, Database::OpenMode::ReadOnly);
            report.passed.append(u"本程式可以開啟這個資料庫。"_s);
        } catch (const AppError& e) {
            report.problems.append(e.description());
        }
    }
    return report;
}

QString DatabaseCheck::Report::text(const QString& path) const
{
    // A finding quotes what the file holds (values, names, SQLite's words about them): each stays
    // one line, and the terminal shows what it quotes instead of obeying it.
    QStringList lines{u"檢查資料庫「%1」"_s.arg(ConsoleText::oneLine(shown(path)))};
    for (const QString& line : passed)
        lines.append(u"正常：%1"_s.arg(ConsoleText::oneLine(line)));
    for (const QString& line : warnings)
        lines.append(u"注意：%1"_s.arg(ConsoleText::oneLine(line)));
    for (const QString& line : problems)
        lines.append(u"問題：%1"_s.arg(ConsoleText::oneLine(line)));
    // Warnings do not change the verdict: no problem and two warnings reads as usable with 2
    // points to note, while one problem and two warnings counts only the 1 problem.
    if (sound())
        lines.append(warnings.isEmpty() ? u"結果：沒有問題。"_s
                                        : u"結果：可以使用，但有 %1 項需要注意。"_s.arg(warnings.size()));
    else
        lines.append(u"結果：發現 %1 個問題。"_s.arg(problems.size()));
    return lines.join(u'\n');
}
