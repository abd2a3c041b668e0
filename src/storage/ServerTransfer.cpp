#include "storage/ServerTransfer.h"

#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/Schema.h"
#include "storage/ScopedConnection.h"
#include "storage/ServerSchema.h"
#include "storage/postgres/PostgresEngine.h"
#include "storage/postgres/PostgresRows.h"
#include "storage/sqlite/SqliteEngine.h"
#include "storage/sqlite/SqliteRows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;
using PostgresRows::Reading;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The server truncates a longer name to this many bytes, and two names might then be one.
constexpr qsizetype longestServerName = 63;

QStringList classroomTableNames()
{
    QStringList names = Schema::allTables();
    names.append(Schema::historyTable());
    return names;
}

// One table on its way: its columns in their order and what each holds on the server.
struct TablePlan
{
    QString name;
    QStringList columns;
    std::vector<Reading> readings;
    QStringList serverTypes; // push: the server's type of each column
    QStringList fileTypes;   // pull: the type each is declared with in the file
    bool present = true;     // false: a history the source lacks, made empty with the program's columns
    qint64 records = 0;      // in the source, when the copy began
};

Reading readingOfServerType(const QString& type)
{
    // Only the five types typeForDeclared gives come here.
    return PostgresRows::readingOf(type).value_or(Reading::Blob);
}

QString fileTypeOf(Reading reading)
{
    switch (reading) {
    case Reading::Integer:
        return u"INTEGER"_s;
    case Reading::Real:
        return u"REAL"_s;
    case Reading::Numeric:
        return u"NUMERIC"_s;
    case Reading::Text:
        return u"TEXT"_s;
    case Reading::Blob:
        return u"BLOB"_s;
    }
    return u"BLOB"_s;
}

// A line for progress once a second has gone by since the last, never more often.
class Ticker
{
public:
    explicit Ticker(const ServerTransfer::Progress& progress) : m_progress(progress) { m_clock.start(); }
    void count(const QString& doing, const QString& table, qint64 done, qint64 total)
    {
        // The clock is asked only every so many rows: it costs more than a row.
        if (!m_progress || done % 512 != 0 || m_clock.elapsed() < 1000)
            return;
        m_clock.restart();
        m_progress(u"正在%1資料表「%2」：%3／%4 筆"_s.arg(doing, table).arg(done).arg(total));
    }

private:
    const ServerTransfer::Progress& m_progress;
    QElapsedTimer m_clock;
};

// The rows of a table the source lacks: none.
struct NoRows
{
    bool next(qint64&, std::vector<CellValue>&) { return false; }
};

// Compares the rows of the two readers in stored order; throws AppError naming the first
// difference. firstIsFile says which side the first reader reads.
template <typename First, typename Second>
void compareRows(const TablePlan& plan, First& first, Second& second, bool firstIsFile, Ticker& ticker,
                 qint64 total)
{
    const QString inFile = u"檔案裡"_s;
    const QString onServer = u"伺服器上"_s;
    const QString& firstSide = firstIsFile ? inFile : onServer;
    const QString& secondSide = firstIsFile ? onServer : inFile;
    qint64 rows = 0;
    qint64 firstRowid = 0, secondRowid = 0;
    std::vector<CellValue> firstCells, secondCells;
    for (;;) {
        const bool hasFirst = first.next(firstRowid, firstCells);
        const bool hasSecond = second.next(secondRowid, secondCells);
        if (!hasFirst && !hasSecond)
            return;
        // The smaller rowid is the row the other side lacks.
        if (!hasSecond || (hasFirst && firstRowid < secondRowid))
            throw AppError(ErrorNumber::EngineFailure,
                           u"核對時發現資料表「%1」rowid %2 的記錄%3有、%4沒有。"_s.arg(plan.name)
                               .arg(firstRowid)
                               .arg(firstSide, secondSide));
        if (!hasFirst || secondRowid < firstRowid)
            throw AppError(ErrorNumber::EngineFailure,
                           u"核對時發現資料表「%1」rowid %2 的記錄%3有、%4沒有。"_s.arg(plan.name)
                               .arg(secondRowid)
                               .arg(secondSide, firstSide));
        for (qsizetype i = 0; i < plan.columns.size(); ++i) {
            const CellValue& a = firstCells[std::size_t(i)];
            const CellValue& b = secondCells[std::size_t(i)];
            if (!(a == b))
                throw AppError(
                    ErrorNumber::EngineFailure,
                    u"核對時發現資料表「%1」rowid %2 的欄位「%3」不一樣：%4是%5，%6是%7。"_s.arg(plan.name)
                        .arg(firstRowid)
                        .arg(plan.columns.at(i), firstSide, a.described(), secondSide, b.described()));
        }
        ++rows;
        ticker.count(u"核對"_s, plan.name, rows, total);
    }
}

// The six tables and the history of the file, as the file declares them.
std::vector<TablePlan> filePlans(sqlite3* db, const QString& file, const SchemaCatalog& catalog)
{
    std::vector<TablePlan> plans;
    for (const QString& table : classroomTableNames()) {
        TablePlan plan;
        plan.name = table;
        plan.present = catalog.hasTable(table);
        std::vector<SqliteRows::DeclaredColumn> columns;
        if (plan.present) {
            columns = SqliteRows::declaredColumns(db, table, file);
            plan.records = SqliteRows::rowCount(db, table, file);
        } else {
            const QStringList names = Schema::columnsOf(table);
            const QStringList types = Schema::declaredTypes(table);
            for (qsizetype i = 0; i < names.size(); ++i)
                columns.push_back({names.at(i), types.at(i)});
        }
        for (const SqliteRows::DeclaredColumn& column : columns) {
            // The server keeps the stored order in a column of that name.
            if (column.name.compare(u"rowid"_s, Qt::CaseInsensitive) == 0)
                throw AppError(ErrorNumber::CannotOpen,
                               u"資料表「%1」有一個叫「%2」的欄位；伺服器用 rowid 這個欄位保存記錄的順序，"
                               u"兩者會衝突。"_s.arg(table, column.name));
            if (column.name.toUtf8().size() > longestServerName)
                throw AppError(ErrorNumber::CannotOpen,
                               u"資料表「%1」的欄位名稱「%2」太長：伺服器的名稱最多 %3 個位元組（UTF-8）。"_s
                                   .arg(table, column.name)
                                   .arg(longestServerName));
            const QString type = ServerSchema::typeForDeclared(column.type);
            plan.columns.append(column.name);
            plan.serverTypes.append(type);
            plan.readings.push_back(readingOfServerType(type));
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

AppError cannotHold(const TablePlan& plan, qint64 rowid, qsizetype column, const CellValue& value)
{
    const QString type = plan.serverTypes.at(column);
    const bool text =
        value.kind == CellValue::Kind::Text && plan.readings[std::size_t(column)] == Reading::Text;
    const QString what = !text                        ? value.described()
                         : value.bytes.contains('\0') ? u"一段有 NUL 字元的文字"_s
                                                      : u"一段不是有效 UTF-8 的文字"_s;
    return AppError(ErrorNumber::TypeMismatch,
                    u"資料表「%1」rowid %2 的欄位「%3」是%4，伺服器上這個欄位的型別 %5 無法照原樣存放它。"_s
                        .arg(plan.name)
                        .arg(rowid)
                        .arg(plan.columns.at(column), what, type));
}

// The rows a copy read against the count taken as it began, in the same snapshot: a reading that
// ended early would otherwise pass for a smaller table.
void checkCount(const TablePlan& plan, qint64 copied)
{
    if (copied != plan.records)
        throw AppError(
            ErrorNumber::EngineFailure,
            u"資料表「%1」有 %2 筆，卻只讀到 %3 筆。"_s.arg(plan.name).arg(plan.records).arg(copied));
}

qint64 copyToServer(sqlite3* db, const QString& file, PostgresEngine& engine, const TablePlan& plan,
                    Ticker& ticker)
{
    if (!plan.present)
        return 0;
    SqliteRows::Reader rows(db, plan.name, plan.columns, file);
    PostgresRows::CopyIn copy(engine, plan.name, plan.columns, plan.readings);
    qint64 copied = 0;
    qint64 rowid = 0;
    std::vector<CellValue> cells;
    while (rows.next(rowid, cells)) {
        if (const std::optional<qsizetype> refused = copy.add(rowid, cells))
            throw cannotHold(plan, rowid, *refused, cells[std::size_t(*refused)]);
        ++copied;
        ticker.count(u"複製"_s, plan.name, copied, plan.records);
    }
    copy.finish();
    checkCount(plan, copied);
    return copied;
}

// Runs a fixed statement on the engine's own handle of an SQLite file; throws AppError.
void runOnFile(sqlite3* db, const QString& sql, const QString& shownPath, const QString& doing)
{
    const QByteArray text = sql.toUtf8();
    const int result = sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        SqliteEngine::failNative(db, result, shownPath, doing);
}

// The seven tables of the server's classroom with their columns and types.
std::vector<TablePlan> serverPlans(PostgresEngine& engine)
{
    std::vector<TablePlan> plans;
    for (const QString& table : classroomTableNames()) {
        TablePlan plan;
        plan.name = table;
        plan.present = engine.catalog().hasTable(table);
        if (!plan.present) {
            // A classroom the program opened has its six tables; the history it makes at need.
            const QStringList names = Schema::columnsOf(table);
            const QStringList types = Schema::declaredTypes(table);
            plan.columns = names;
            plan.fileTypes = types;
            plans.push_back(std::move(plan));
            continue;
        }
        for (const PostgresCatalog::TypedColumn& column : engine.catalog().typedColumnsOf(table)) {
            const std::optional<Reading> reading = PostgresRows::readingOf(column.type);
            if (!reading)
                throw AppError(
                    ErrorNumber::TypeMismatch,
                    u"資料表「%1」的欄位「%2」的型別是 %3；SQLite 檔裡沒有能照原樣存放它的型別。"_s.arg(
                        table, column.name, column.type));
            plan.columns.append(column.name);
            plan.readings.push_back(*reading);
            plan.fileTypes.append(fileTypeOf(*reading));
        }
        QSqlQuery count(engine.connection());
        count.setForwardOnly(true);
        if (!count.prepare(u"SELECT count(*) FROM %1"_s.arg(Schema::quotedName(table))) || !count.exec() ||
            !count.next())
            throw engine.describe(count.lastError(), engine.description());
        plan.records = count.value(0).toLongLong();
        plans.push_back(std::move(plan));
    }
    return plans;
}

qint64 copyToFile(PostgresEngine& engine, sqlite3* db, const QString& shownFile, const TablePlan& plan,
                  Ticker& ticker)
{
    QStringList columns;
    for (qsizetype i = 0; i < plan.columns.size(); ++i)
        columns.append(Schema::quotedName(plan.columns.at(i)) + u' ' + plan.fileTypes.at(i));
    runOnFile(db, u"CREATE TABLE %1 (%2)"_s.arg(Schema::quotedName(plan.name), columns.join(u", "_s)),
              shownFile, u"建立資料表「%1」"_s.arg(plan.name));
    if (!plan.present)
        return 0;
    PostgresRows::Reader rows(engine, plan.name, plan.columns, plan.readings);
    SqliteRows::Writer writer(db, plan.name, plan.columns, shownFile);
    qint64 copied = 0;
    qint64 rowid = 0;
    std::vector<CellValue> cells;
    while (rows.next(rowid, cells)) {
        writer.insert(rowid, cells);
        ++copied;
        ticker.count(u"複製"_s, plan.name, copied, plan.records);
    }
    checkCount(plan, copied);
    return copied;
}

} // namespace

namespace ServerTransfer {

Pushed push(const QString& file, const ServerConnection& server, const QString& role,
            const Progress& progress)
{
    // What the program would refuse to open is not copied either.
    std::unique_ptr<Database> source = Database::open(file, Database::OpenMode::ReadOnly);
    sqlite3* db = SqliteEngine::nativeOf(source->connection());
    if (!db)
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法讀取資料庫檔案「%1」：資料庫驅動程式沒有提供 SQLite 連線。"_s.arg(shown(file)));
    // One committed state of the file, however the program writes it meanwhile.
    Database::ReadTransaction snapshot(*source);
    std::vector<TablePlan> plans;
    try {
        plans = filePlans(db, file, source->catalog());
    } catch (const AppError& e) {
        throw AppError(e.number(), u"沒有把「%1」搬到伺服器：%2"_s.arg(shown(file), e.description()));
    }

    std::unique_ptr<PostgresEngine> engine = PostgresEngine::connect(server);
    ServerSetup::NewClassroom classroom(*engine, role, u"server push"_s);
    Pushed pushed;
    try {
        std::vector<ServerSchema::Table> tables;
        for (const TablePlan& plan : plans)
            tables.push_back({plan.name, plan.columns, plan.serverTypes});
        classroom.createTables(tables);
        Ticker ticker(progress);
        // The rows go in before the indexes and triggers exist: each index is built once, and no
        // trigger runs per row.
        for (const TablePlan& plan : plans)
            pushed.tables.push_back({plan.name, copyToServer(db, file, *engine, plan, ticker)});
        classroom.completeTables();
        for (const TablePlan& plan : plans) {
            PostgresRows::Reader stored(*engine, plan.name, plan.columns, plan.readings);
            if (plan.present) {
                SqliteRows::Reader original(db, plan.name, plan.columns, file);
                compareRows(plan, original, stored, true, ticker, plan.records);
            } else {
                NoRows none;
                compareRows(plan, none, stored, true, ticker, 0);
            }
        }
        classroom.commit();
    } catch (const ServerSetup::CommitUncertain&) {
        throw;
    } catch (const AppError& e) {
        throw AppError(e.number(), u"無法把「%1」搬到%2，伺服器上什麼都沒有留下：%3"_s.arg(
                                       shown(file), engine->description(), e.description()));
    }
    pushed.made = classroom.made();
    return pushed;
}

Pulled pull(const ServerConnection& server, const QString& file, bool replaceExisting,
            const Progress& progress)
{
    // The program's own checks of the server's classroom first: what it would refuse to open is
    // not copied either.
    Database::open(server, Database::OpenMode::ReadOnly);
    std::unique_ptr<PostgresEngine> engine = PostgresEngine::open(server, Database::OpenMode::ReadOnly);
    const QString where = engine->description();
    QSqlError error;
    // Every table as of one moment, whatever the other computers save meanwhile.
    if (!engine->beginRead(&error)) {
        const AppError e = engine->describe(error, where);
        throw AppError(e.number(), u"無法讀取%1：%2"_s.arg(where, e.description()));
    }
    struct EndRead
    {
        PostgresEngine& engine;
        ~EndRead() { engine.rollBack(); }
    } endRead{*engine};

    // What a pull killed half way left beside the same file.
    FilePlacement::removeLeftoverPartials(file);
    const QString partial = FilePlacement::partialBeside(file);
    Pulled pulled;
    try {
        const std::vector<TablePlan> plans = serverPlans(*engine);
        {
            ScopedConnection connection(partial);
            if (!connection.db().open())
                throw Database::describe(connection.db().lastError(), file);
            sqlite3* db = SqliteEngine::nativeOf(connection.db());
            if (!db)
                throw AppError(ErrorNumber::CannotOpen,
                               u"無法寫入「%1」：資料庫驅動程式沒有提供 SQLite 連線。"_s.arg(shown(file)));
            Ticker ticker(progress);
            runOnFile(db, u"BEGIN IMMEDIATE"_s, file, u"寫入資料庫檔案"_s);
            for (const TablePlan& plan : plans)
                pulled.tables.push_back({plan.name, copyToFile(*engine, db, file, plan, ticker)});
            // The indexes the program makes in a file it opens for writing, there from the start.
            const QStringList indexes =
                SqliteEngine::maintenanceIndexStatements() + Schema::historyCreateStatements();
            for (const QString& sql : indexes)
                runOnFile(db, sql, file, u"建立索引"_s);
            runOnFile(db, u"COMMIT"_s, file, u"寫入資料庫檔案"_s);
            for (const TablePlan& plan : plans) {
                SqliteRows::Reader written(db, plan.name, plan.columns, file);
                if (plan.present) {
                    PostgresRows::Reader original(*engine, plan.name, plan.columns, plan.readings);
                    compareRows(plan, original, written, false, ticker, plan.records);
                } else {
                    NoRows none;
                    compareRows(plan, none, written, false, ticker, 0);
                }
            }
        }
        try {
            Database::open(partial, Database::OpenMode::ReadOnly);
        } catch (const AppError& e) {
            throw AppError(e.number(), u"寫好的檔案本程式無法開啟：%1"_s.arg(e.description()));
        }
        QString why;
        if (!FilePlacement::placeFinished(partial, file, replaceExisting, &why))
            throw AppError(ErrorNumber::CannotOpen, u"無法把檔案放到「%1」：%2"_s.arg(shown(file), why));
    } catch (const AppError& e) {
        FilePlacement::removePartial(partial);
        throw AppError(e.number(), u"無法把%1的教室寫到「%2」，沒有留下檔案：%3"_s.arg(where, shown(file),
                                                                                       e.description()));
    }
    return pulled;
}

} // namespace ServerTransfer
