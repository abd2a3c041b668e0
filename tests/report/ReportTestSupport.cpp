#include "ReportTestSupport.h"

#include "TestEngine.h"
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QDateTime>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace ReportTestSupport {

namespace {

// The format is given rather than taken from the suffix. False means the picture could not be
// written, or that Qt has no writer for the format (ICO comes from an image plugin).
bool solid(const QString& name, const QColor& color, const char* format)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(color);
    return picture.save(DataFolder::filePath(name), format);
}

// Empty output stands for a failure and also for a tool that had nothing to say; callers cannot
// tell the two apart, only the warning does.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // waitForFinished is false after two minutes and also when the program could not be started.
    // The exit status is looked at before the exit code, which means something only after a normal
    // exit.
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

bool makeClassroom()
{
    QString why;
    if (!TestEngine::makeClassroom(&why)) {
        qWarning("no classroom: %s", qPrintable(why));
        return false;
    }
    return solid(u"pc04.ico"_s, inOrderColor, "ICO") && solid(u"broken01.ico"_s, faultyColor, "ICO") &&
           solid(u"maintain01.ico"_s, maintenanceColor, "ICO") && solid(u"print.bmp"_s, printerColor, "BMP");
}

bool addCase(DeviceKind kind, const QVariant& group, const QVariant& faultDate, const QVariant& faultCause,
             const QVariant& maintenanceDate, const QVariant& maintenanceNote)
{
    SecondConnection second;
    // The table name is one of the six fixed names; every value is bound.
    const QString sql = u"INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)"_s.arg(
        Schema::quotedName(Schema::maintenanceTable(kind)), Schema::quotedName(Schema::GroupNumber),
        Schema::quotedName(Schema::FaultDate), Schema::quotedName(Schema::FaultCause),
        Schema::quotedName(Schema::MaintenanceDate), Schema::quotedName(Schema::MaintenanceNote));
    return second.exec(sql, {group, faultDate, faultCause, maintenanceDate, maintenanceNote});
}

namespace {

QString quotedFields()
{
    QStringList names;
    for (const QString& field : Schema::maintenanceFields())
        names.append(Schema::quotedName(field));
    return names.join(u", "_s);
}

} // namespace

bool addClosedRow(const QVariant& kind, int group, const QString& faultCause, const QVariant& ending,
                  const QString& closedAt)
{
    SecondConnection second;
    // A new file has the table once the program has opened it for writing.
    if (!TestEngine::makeHistory(second.db()))
        return false;
    const QStringList columns = Schema::historyColumns();
    const QString sql = u"INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)"_s.arg(
        Schema::quotedName(Schema::historyTable()), Schema::quotedName(columns.first()),
        Schema::quotedName(Schema::GroupNumber), Schema::quotedName(Schema::FaultCause),
        Schema::quotedName(columns.at(columns.size() - 2)), Schema::quotedName(columns.last()));
    return second.exec(sql, {kind, group, faultCause, ending, closedAt});
}

bool dropHistoryColumn(const QString& column)
{
    SecondConnection second;
    const QString table = Schema::quotedName(Schema::historyTable());
    // The file's table is made again (SQLite drops no column of an index); the server drops it
    // with the index it is in.
    if (TestEngine::onServer())
        return second.exec(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(table, Schema::quotedName(column)));
    QStringList kept;
    for (const QString& name : Schema::historyColumns()) {
        if (name != column)
            kept.append(Schema::quotedName(name));
    }
    return second.exec(u"DROP TABLE IF EXISTS %1"_s.arg(table)) &&
           second.exec(u"CREATE TABLE %1 (%2)"_s.arg(table, kept.join(u", "_s)));
}

CaseMover::CaseMover(DeviceKind kind, int group) : m_kind(kind), m_group(group) {}

// A std::thread destroyed while joinable ends the program, so the thread is joined here too, for a
// test that returns early from a failed check.
CaseMover::~CaseMover()
{
    stop();
}

void CaseMover::start()
{
    // Cleared before the thread exists; after an earlier stop() the loop would otherwise end at
    // once. The thread before must have been joined, since assigning over a joinable std::thread
    // ends the program.
    m_stop = false;
    m_thread = std::thread([this] { run(); });
}

// May be called again, as the destructor does after a test's own stop(): once joined, the thread
// is no longer joinable.
void CaseMover::stop()
{
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

QString CaseMover::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void CaseMover::run()
{
    const QString name = u"mover-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    {
        // The report's read holds the file for a moment; a commit waits for it.
        QSqlDatabase db = TestEngine::openConnection(name, 30000);
        const QString table = Schema::quotedName(Schema::maintenanceTable(m_kind));
        const QString history = Schema::quotedName(Schema::historyTable());
        const QStringList columns = Schema::historyColumns();
        const QString kindColumn = Schema::quotedName(columns.first());
        const QString group = Schema::quotedName(Schema::GroupNumber);
        const QString kind = CaseHistory::kindText(m_kind);
        // Closing: the record into the history and out of its table. Putting back: the reverse.
        const QString keep = u"INSERT INTO %1 (%2, %3, %4, %5) SELECT ?, %3, ?, ? FROM %6 WHERE %7 = ?"_s.arg(
            history, kindColumn, quotedFields(), Schema::quotedName(columns.at(columns.size() - 2)),
            Schema::quotedName(columns.last()), table, group);
        const QString remove = u"DELETE FROM %1 WHERE %2 = ?"_s.arg(table, group);
        const QString restore = u"INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE %4 = ? AND %5 = ?"_s.arg(
            table, quotedFields(), history, kindColumn, group);
        const QString forget = u"DELETE FROM %1 WHERE %2 = ? AND %3 = ?"_s.arg(history, kindColumn, group);
        if (!db.isOpen()) {
            const std::lock_guard lock(m_mutex);
            m_failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            const auto exec = [&query](const QString& sql, const QVariantList& values) {
                // The server prepares no COMMIT or CREATE.
                if (values.isEmpty()) {
                    const bool ok = query.exec(sql);
                    query.finish();
                    return ok;
                }
                if (!query.prepare(sql))
                    return false;
                for (const QVariant& value : values)
                    query.addBindValue(value);
                const bool ok = query.exec();
                query.finish();
                return ok;
            };
            // A new file has the history once the program has opened it for writing.
            const bool ready = TestEngine::makeHistory(db);
            if (!ready) {
                const std::lock_guard lock(m_mutex);
                m_failure = u"the history table was not made"_s;
            }
            bool open = true;
            while (ready && !m_stop) {
                const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
                const bool ok =
                    TestEngine::beginWrite(db) &&
                    (open ? exec(keep, {kind, CaseHistory::endingText(CaseHistory::Ending::Deleted), now,
                                        m_group}) &&
                                exec(remove, {m_group})
                          : exec(restore, {kind, m_group}) && exec(forget, {kind, m_group})) &&
                    exec(u"COMMIT"_s, {});
                if (!ok) {
                    const QSqlError error = query.lastError();
                    exec(u"ROLLBACK"_s, {});
                    // Under Wine two connections of one process now and then see the journal of
                    // a commit gone before it is deleted (SQLITE_IOERR_DELETE_NOENT): the commit
                    // fails and is undone whole. That is this process's harness, not another
                    // program's lock: the same move is made again.
                    if (error.nativeErrorCode() == u"5898"_s && m_ioRetries < 100) {
                        ++m_ioRetries;
                        continue;
                    }
                    const std::lock_guard lock(m_mutex);
                    m_failure = error.text() + u" ["_s + error.nativeErrorCode() + u"]"_s;
                    break;
                }
                open = !open;
                ++m_moves;
                // As another program would, it leaves the file to others between its saves.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() &&
           !QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty();
}

QStringList pageTexts(const QString& pdf)
{
    const QString text =
        QString::fromUtf8(run(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}));
    // Two pages come as "a\fb\f" and split into "a", "b" and an empty rest, which is dropped. Only
    // one part goes, so a blank last page still counts. After a failed run the single empty part
    // is dropped and the list is empty.
    QStringList pages = text.split(u'\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList fontsNotEmbedded(const QString& pdf)
{
    const QStringList lines = QString::fromUtf8(run(u"pdffonts"_s, {pdf})).split(u'\n', Qt::SkipEmptyParts);
    // A heading, a rule, then one font a line: name, type, encoding, emb, sub, uni, object, generation.
    if (lines.size() < 3)
        return {u"pdffonts failed"_s};
    QStringList missing;
    for (const QString& line : lines.mid(2)) {
        // Counted from the end because the type may hold spaces: in "Font CID TrueType Identity-H
        // yes yes yes 12 0" there are 9 fields, and field 9 - 5 = 4 is emb. A line too short to
        // tell is reported as not embedded.
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 7 || fields.at(fields.size() - 5) != u"yes"_s)
            missing.append(fields.value(0));
    }
    return missing;
}

QImage pageImage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir folder;
    const QString stem = folder.filePath(u"page"_s);
    const QString number = QString::number(page);
    // With -singlefile the picture is named stem.png without a page number, which the load below
    // relies on. The folder goes when the function returns; the image is in memory by then.
    run(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-f"_s, number, u"-l"_s, number, u"-png"_s,
                        u"-singlefile"_s, pdf, stem});
    return QImage(stem + u".png"_s);
}

// Each channel is compared by itself and alpha is left out: (0, 160, 0) is near (24, 136, 0) but
// not (25, 160, 0). The four map colours differ by far more in at least one channel.
bool near(const QColor& a, const QColor& b)
{
    constexpr int tolerance = 24;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ReportTestSupport
