/*
 * Examines a classroom database, as a file or on a server, and gathers what it finds as passed,
 * warning and problem lines in a Report, which text() turns into console output. A file is first
 * tested from outside (what kind of file it is, whether it is held, its format), and a failure
 * there ends the run before a connection is made. A server has the program's own open as that
 * test. Both ways then run the same Checker over a SchemaCatalog and a connection: tables() first,
 * since it fills the set of table names that history() looks in.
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
#include "storage/SchemaCatalog.h"
#include "storage/ScopedConnection.h"
#include "storage/ServerConnection.h"
#include "storage/SqliteHeader.h"
#include "storage/ValueConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// Enough to show what is wrong without burying the report.
constexpr int shownPerKind = 5;

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Finds the device kind whose maintenance table has this name and gives that kind's device count
// as the upper bound of a group number. A name that matches no kind falls back to the seat count.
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
        // The count goes up even when the example is not kept. With seven faults, counts 0 to 4
        // store an example and the last two only raise the count, so the line says 7, shows five
        // and ends with an ellipsis.
        if (m_count++ < shownPerKind)
            m_examples.append(u"rowid %1 %2"_s.arg(rowid).arg(detail));
    }
    void reportTo(QStringList& list) const
    {
        // A collector that found nothing adds no line, so collectors can be made for every field
        // up front and reported without asking.
        if (m_count == 0)
            return;
        // The examples go in last because they quote stored values: a value holding something like
        // "%3" would otherwise be taken as a marker by a later arg().
        QString line = u"%1：%2 筆。%3"_s.arg(m_what).arg(m_count).arg(m_examples.join(u"；"_s));
        if (m_count > shownPerKind)
            line += u"；……"_s;
        list.append(line);
    }

private:
    QString m_what;
    // Faults seen, not examples kept; it may exceed the size of m_examples.
    int m_count = 0;
    QStringList m_examples;
};

// The checks every engine answers, through its catalog and statements of one text for both.
class Checker
{
public:
    using Describe = std::function<AppError(const QSqlError&)>;
    // The report, catalog and connection are held by reference and must outlive the Checker; both
    // callers build it as a temporary and run it in the same statement. Describe is passed in
    // because a file and a server turn an SQL error into an AppError differently.
    Checker(DatabaseCheck::Report& report, const SchemaCatalog& catalog, QSqlDatabase& db, Describe describe)
        : m_report(report), m_catalog(catalog), m_db(db), m_describe(std::move(describe))
    {
    }
    void run();

private:
    void tables();
    void maintenanceColumns(const QString& table);
    void assetColumns(const QString& table);
    void maintenanceValues(const QString& table);
    void history();
    QString described(const QSqlError& error) const { return m_describe(error).description(); }

    DatabaseCheck::Report& m_report;
    const SchemaCatalog& m_catalog;
    QSqlDatabase& m_db;
    Describe m_describe;
    // Filled by tables() and read by history().
    QSet<QString> m_present;
};

void Checker::run()
{
    tables();
    history();
}

// SQLite's own check of the file's pages; false when it cannot run.
bool integrity(QSqlDatabase& db, const QString& path, DatabaseCheck::Report& report)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(u"PRAGMA integrity_check"_s) || !query.exec()) {
        report.problems.append(
            u"無法執行完整性檢查：%1"_s.arg(Database::describe(query.lastError(), path).description()));
        return false;
    }
    QStringList faults;
    while (query.next()) {
        const QString line = query.value(0).toString();
        if (line != u"ok"_s)
            faults.append(line);
    }
    if (faults.isEmpty()) {
        report.passed.append(u"SQLite 完整性檢查：正常。"_s);
        return true;
    }
    report.problems.append(
        u"SQLite 完整性檢查發現檔案損壞：%1"_s.arg(faults.mid(0, shownPerKind).join(u"；"_s)));
    // True although damage was found: the return value says only that the check ran. The caller
    // then goes on to the tables, so one report can name both the damage and what is wrong with
    // the contents.
    return true;
}

void journalMode(QSqlDatabase& db, DatabaseCheck::Report& report)
{
    QSqlQuery query(db);
    if (query.prepare(u"PRAGMA journal_mode"_s) && query.exec() && query.next() &&
        query.value(0).toString().compare(u"wal"_s, Qt::CaseInsensitive) == 0)
        report.warnings.append(
            u"檔案設在 WAL 模式；本程式使用一般的日誌（DELETE 模式），下次以本程式開啟時會改回來。"_s);
}

void Checker::tables()
{
    try {
        m_present = m_catalog.tableNames();
    } catch (const AppError& e) {
        m_report.problems.append(u"無法讀取資料表清單：%1"_s.arg(e.description()));
        // Without the list of names every table would be reported as missing, so the loop is not
        // entered.
        return;
    }

    // Covers presence and row order only. Faults in columns or values have their own lines and
    // leave this true. The loop goes on after a faulty table, so one run reports them all.
    bool allThere = true;
    for (const QString& table : Schema::allTables()) {
        if (!m_present.contains(table)) {
            m_report.problems.append(u"缺少資料表「%1」。"_s.arg(table));
            allThere = false;
            continue;
        }
        if (!m_catalog.hasRowOrder(table)) {
            m_report.problems.append(
                u"資料表「%1」沒有 rowid（WITHOUT ROWID），無法依儲存順序讀取。"_s.arg(table));
            allThere = false;
            // maintenanceValues() selects and sorts by rowid, which such a table does not have.
            continue;
        }
        if (Schema::isMaintenanceTable(table)) {
            maintenanceColumns(table);
            maintenanceValues(table);
        } else {
            assetColumns(table);
        }
    }
    if (allThere)
        m_report.passed.append(u"六個資料表都在，都是一般的 rowid 資料表。"_s);
}

// Ends in one of three ways: a field is missing (a problem), all are there but the list differs (a
// warning), or the list is exactly the expected one (passed).
void Checker::maintenanceColumns(const QString& table)
{
    QStringList columns;
    try {
        columns = m_catalog.columnsOf(table);
    } catch (const AppError& e) {
        m_report.problems.append(u"無法讀取資料表「%1」的欄位：%2"_s.arg(table, e.description()));
        return;
    }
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
    // No field is missing at this point, so a difference means another order or an extra column.
    // The seven fields followed by an eighth column, for instance, give the warning and not a
    // problem.
    if (columns != fields)
        m_report.warnings.append(
            u"資料表「%1」的欄位不是規定的七個、依規定的順序（現在是「%2」）；本程式照名稱讀取，仍然可以使用。"_s
                .arg(table, columns.join(u"」、「"_s)));
    else
        m_report.passed.append(u"資料表「%1」的七個欄位正確。"_s.arg(table));
}

// Only the number of columns counts here, not their names. More than assetColumnCount passes;
// fewer is a warning, as the list can still be shown.
void Checker::assetColumns(const QString& table)
{
    qsizetype count = 0;
    try {
        count = m_catalog.columnsOf(table).size();
    } catch (const AppError& e) {
        m_report.problems.append(u"無法讀取資料表「%1」的欄位：%2"_s.arg(table, e.description()));
        return;
    }
    if (count < Schema::assetColumnCount)
        m_report.warnings.append(
            u"資料表「%1」只有 %2 欄；資產清單會把缺少的欄位顯示成空白。"_s.arg(table).arg(count));
    else
        m_report.passed.append(u"資料表「%1」有資產清單要讀的八個欄位。"_s.arg(table));
}

// Reads the table once and sorts each doubtful value into a collector, reporting them after the
// last row. Values are only ever warnings; a problem arises here only when the table cannot be
// read.
void Checker::maintenanceValues(const QString& table)
{
    QStringList names;
    for (const QString& field : Schema::maintenanceFields())
        names.append(Schema::quotedName(field));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // The order by rowid makes the examples shown for each kind of fault the ones nearest the
    // start of the table.
    if (!query.prepare(u"SELECT rowid, %1 FROM %2 ORDER BY rowid"_s.arg(names.join(u", "_s),
                                                                        Schema::quotedName(table))) ||
        !query.exec()) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(table, described(query.lastError())));
        return;
    }
    const QStringList& fields = Schema::maintenanceFields();
    Findings groups(
        u"「%1」的「%2」不是 1 到 %3 的整數"_s.arg(table, Schema::GroupNumber).arg(highestGroup(table)));
    // Both vectors run parallel to fields: index i stands for the same field in all three. Fields
    // that are not dates get a date collector too, which stays empty and so reports nothing.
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
                // A server's driver gives a bigint above zero as an unsigned number.
                const int stored = value.typeId();
                // The stored type is tested besides the number, because toLongLong() converts: a
                // text "3" would become 3 and pass the range test, though it is not stored as an
                // integer.
                const bool whole = stored == QMetaType::LongLong || stored == QMetaType::Int ||
                                   stored == QMetaType::ULongLong || stored == QMetaType::UInt;
                const qint64 group = value.toLongLong();
                // A NULL converts to 0, which is below 1, so an empty group number is a finding as
                // well, worded as empty instead of quoted.
                if (!whole || group < 1 || group > highestGroup(table))
                    groups.add(rowid, value.isNull() ? u"是空的"_s : u"是「%1」"_s.arg(value.toString()));
                continue;
            }
            // NULL is how a blank is stored, so outside the group number it is no finding.
            if (value.isNull())
                continue;
            const QString text = value.toString();
            // Emptiness is tested before the date, so an empty string in a date field is reported
            // once, as an empty string, and not also as a bad date.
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

// Goes from what stops the history being read to what is merely odd in it. A fault in its
// structure ends the method as a problem, a table not made yet ends it as passed, and a missing
// index or unknown values are warnings.
void Checker::history()
{
    const QString table = Schema::historyTable();
    try {
        if (const std::optional<QString> fault = Schema::historyFault(m_catalog)) {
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
    try {
        if (m_catalog.kindOf(Schema::historyIndex()) != SchemaCatalog::Kind::Index)
            m_report.warnings.append(
                u"資料表「%1」沒有索引「%2」，卡片和 history 會比較慢；程式下次開啟這個檔案時會建立它。"_s
                    .arg(table, Schema::historyIndex()));
    } catch (const AppError&) {
        // Only for speed: the counts below say whether the table can be read.
    }

    // Rows another tool wrote with a kind or an ending the program does not know: a card lists
    // only its own kinds, so a row of another kind is on none (whatever its ending); a row of a
    // known kind is on its device's card with the ending as stored. restore-case refuses both, and
    // the report counts both apart, as 其他.
    const QString kind = Schema::quotedName(columns.front());
    // Both names are taken by position, so a change to the order of historyColumns() would make
    // the query count the wrong columns.
    const QString ending = Schema::quotedName(columns.at(columns.size() - 2));
    QSqlQuery query(m_db);
    query.setForwardOnly(true);
    // count() skips NULL. A NULL kind makes IN yield NULL, which falls to ELSE and is counted as
    // unknown; a NULL ending needs its own IS NULL, since NOT IN would not be true for it. Three
    // rows, one wholly known, one of unknown kind and one of known kind with a NULL ending, give
    // 3, 1 and 1. The eight markers are written out, so a further device kind or written ending
    // needs its marker here too.
    const QString sql =
        u"SELECT count(*), count(CASE WHEN %1 IN (?, ?, ?) THEN NULL ELSE 1 END), "
        u"count(CASE WHEN %1 IN (?, ?, ?) AND (%2 NOT IN (?, ?) OR %2 IS NULL) THEN 1 END) FROM %3"_s.arg(
            kind, ending, Schema::quotedName(table));
    if (!query.prepare(sql)) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(table, described(query.lastError())));
        return;
    }
    // The kinds for each of the two counts that name them, then the endings.
    for (int count = 0; count < 2; ++count) {
        for (DeviceKind known : allDeviceKinds)
            query.addBindValue(CaseHistory::kindText(known));
    }
    for (CaseHistory::Ending written : CaseHistory::writtenEndings)
        query.addBindValue(CaseHistory::endingText(written));
    // A count without GROUP BY always gives one row, so having none is treated as a failure to
    // read.
    if (!query.exec() || !query.next()) {
        m_report.problems.append(u"無法讀取資料表「%1」：%2"_s.arg(table, described(query.lastError())));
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
    // Added even after the warnings above: it speaks of the columns and the number of rows, not of
    // the values.
    m_report.passed.append(u"資料表「%1」的欄位正確，有 %2 筆已結案件。"_s.arg(table).arg(rows));
}

} // namespace

DatabaseCheck::Report DatabaseCheck::check(const QString& path)
{
    Report report;
    // Looked for before the file itself is tested, so leftovers are reported even when the
    // database is missing or refused.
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
        Database::refuseIfHeld(path, Database::OpenMode::ReadOnly);
    } catch (const AppError& e) {
        report.problems.append(e.description());
        return report;
    }
    // Tested before the SQLite header, so that an Access file gets the advice to import it and not
    // just the message that it is no SQLite database.
    if (AccessHeader::ofFile(path) != AccessHeader::Format::Other) {
        report.problems.append(u"這是 Access 檔，還不是本程式的資料庫；請用 import-access 轉入。"_s);
        return report;
    }
    if (!SqliteHeader::isSqliteFile(path)) {
        report.problems.append(u"這不是 SQLite 3 資料庫。"_s);
        return report;
    }

    // A journal that does not exist has size 0, as an empty one does, and neither counts. This
    // comes before the connection below, which is read-only and could not roll an interrupted
    // write back by itself.
    const bool journalLeft = QFileInfo(path + u"-journal"_s).size() > 0;
    if (journalLeft && Database::rollBackInterruptedWrite(path) && !QFileInfo::exists(path + u"-journal"_s))
        report.warnings.append(u"旁邊有上次中斷的寫入留下的日誌檔：已把那次沒有完成的寫入復原，"
                               u"檔案現在是它最後一次完成儲存時的內容。"_s);
    {
        // The block ends this connection before Database::open() opens the file again further
        // down. The timeout lets a read wait up to five seconds for another program's lock.
        ScopedConnection connection(path, u"QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"_s);
        QSqlDatabase& db = connection.db();
        if (db.open()) {
            // When the check cannot even run, the tables are left alone; its problem line is
            // already in the report.
            if (integrity(db, path, report)) {
                const std::unique_ptr<SchemaCatalog> catalog = SchemaCatalog::of(db, path);
                Checker(report, *catalog, db, [&path](const QSqlError& error) {
                    return Database::describe(error, path);
                }).run();
                journalMode(db, report);
            }
        } else
            report.problems.append(
                u"無法開啟：%1"_s.arg(Database::describe(db.lastError(), path).description()));
    }

    // Last, the program's own test of the file, in case it refuses something the checks above let by.
    if (report.problems.isEmpty()) {
        try {
            // The opened database is dropped at once; only whether the open throws matters.
            Database::open(path, Database::OpenMode::ReadOnly);
            report.passed.append(u"本程式可以開啟這個資料庫。"_s);
        } catch (const AppError& e) {
            report.problems.append(e.description());
        }
    }
    return report;
}

DatabaseCheck::Report DatabaseCheck::check(const ServerConnection& server)
{
    Report report;
    // Set before the open, so that a report of a refused server still names it: text() picks its
    // heading by whether this is empty.
    report.server = server.description();
    // The program's own checks at the open come first; what it refuses is the one finding.
    std::unique_ptr<Database> db;
    try {
        db = Database::open(server, Database::OpenMode::ReadOnly);
    } catch (const AppError& e) {
        report.problems.append(e.description());
        return report;
    }
    try {
        // Every table as of one moment, whatever the other computers save meanwhile.
        Database::ReadTransaction snapshot(*db);
        Checker(report, db->catalog(), db->connection(), [&db](const QSqlError& error) {
            return db->described(error);
        }).run();
    } catch (const AppError& e) {
        report.problems.append(e.description());
    }
    // The open succeeded long before this, but the line is held back until the checks are through,
    // so it does not stand beside a problem.
    if (report.problems.isEmpty())
        report.passed.append(u"本程式可以開啟這個資料庫。"_s);
    return report;
}

QString DatabaseCheck::Report::text(const QString& path) const
{
    // A finding quotes what the file holds (values, names, SQLite's words about them): each stays
    // one line, and the terminal shows what it quotes instead of obeying it.
    QStringList lines{server.isEmpty() ? u"檢查資料庫「%1」"_s.arg(ConsoleText::oneLine(shown(path)))
                                       : u"檢查%1（伺服器上的教室）"_s.arg(ConsoleText::oneLine(server))};
    for (const QString& line : passed)
        lines.append(u"正常：%1"_s.arg(ConsoleText::oneLine(line)));
    for (const QString& line : warnings)
        lines.append(u"注意：%1"_s.arg(ConsoleText::oneLine(line)));
    for (const QString& line : problems)
        lines.append(u"問題：%1"_s.arg(ConsoleText::oneLine(line)));
    // The verdict rests on problems alone. Four warnings and no problem read as usable with 4
    // points to note; with two problems as well, the last line says 2 and leaves the warnings out
    // of the number.
    if (sound())
        lines.append(warnings.isEmpty() ? u"結果：沒有問題。"_s
                                        : u"結果：可以使用，但有 %1 項需要注意。"_s.arg(warnings.size()));
    else
        lines.append(u"結果：發現 %1 個問題。"_s.arg(problems.size()));
    return lines.join(u'\n');
}
