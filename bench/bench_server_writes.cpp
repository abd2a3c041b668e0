// The program's writes on a PostgreSQL server, a save and a closing save, beside bare libpq sending
// the same statements with the values of each save (checked against what the server logged of the
// program's); and how soon another computer sees a commit, by looking and by the map's watch.
#include "BenchData.h"
#include "BenchServer.h"
#include "PlainPostgres.h"
#include "TableReporter.h"
#include "cases/CaseHistory.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ServerSchema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <memory>
#include <string>

using namespace Qt::Literals::StringLiterals;
using BenchServer::Operation;

namespace {

// The copies these benchmarks work on hold this many records. closeLibpq also takes the number as
// its first rowid to close and counts down from it, so it must not be smaller than the number of
// iterations in one run.
constexpr int startRecords = 1000;
// Iterations per run, fixed because the save and close rounds change the table they measure: 100
// saves take it from 1000 to 1100 records, 100 closing saves from 1000 to 900.
constexpr int saves = 100;

// The seven boxes of a typical new case, as typed, and as the table stores them.
const QStringList typed{u"7"_s,          u"2026/12/18"_s,     u"螢幕閃爍，開機後數分鐘黑畫面"_s,
                        u"2026/12/19"_s, u"更換電源供應器"_s, QString(),
                        QString()};
// In the ISO form in which it is bound as a parameter; fixedTexts() turns it into the slashed form
// of a typed box.
const QByteArray fixDate = "2026-12-20";
const QByteArray fixNote = u"已修復"_s.toUtf8();

// Quoted once and kept in a static, so the returned reference stays valid for the rest of the run.
const QString& hostTable()
{
    static const QString table = Schema::quotedName(Schema::maintenanceTable(DeviceKind::Host));
    return table;
}

// The columns come in the order of Schema::maintenanceFields(). The numbered parameters and value
// lists below are laid out in that same order, so a change there shifts them all.
QString quotedFields()
{
    QStringList names;
    for (const QString& field : Schema::maintenanceFields())
        names.append(Schema::quotedName(field));
    return names.join(u", "_s);
}

// The statements every write of the program sends besides its own: the write lock, the count of
// the transaction's changed rows before and after a row's write, and the look at other commits.
struct Housekeeping
{
    // The lock goes out as plain text, while the count and the look are prepared on the given
    // connection. Their names exist only in that connection's session, so a Housekeeping must not
    // be used with another PlainPostgres.
    explicit Housekeeping(PlainPostgres& plain)
        : lock("SELECT pg_catalog.pg_advisory_xact_lock(" + QByteArray::number(ServerSchema::writeLockKey()) +
               ")"),
          changesSql(u"SELECT coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) FROM "
                     u"pg_catalog.pg_stat_xact_user_tables WHERE relname <> '%1'"_s.arg(
                         ServerSchema::counterTable())),
          tokenSql(ServerSchema::commitTokenQuery()), changes(plain.prepare(changesSql, 0)),
          token(plain.prepare(tokenSql, 0))
    {
    }
    // Compared letter for letter with the program's logged statement, so even a change of spacing
    // or case here ends the libpq benchmarks with an error.
    const QByteArray begin = "BEGIN ISOLATION LEVEL READ COMMITTED";
    const QByteArray lock;
    // The two texts must be declared before the two statement names: members are initialized in
    // the order of their declaration, and prepare() reads the texts.
    const QString changesSql;
    const QString tokenSql;
    const QByteArray changes;
    const QByteArray token;
};

// The yardstick's statements, their texts kept in their order until the first round is checked
// against the program's.
class Sequence
{
public:
    // Keeps a reference only, so the connection must outlive the sequence.
    explicit Sequence(PlainPostgres& plain) : m_plain(plain) {}
    // For statements sent as text. In the first round the text is also put on record, in the order
    // of sending.
    PlainResult exec(const QByteArray& sql)
    {
        if (m_keeping)
            m_sql.append(QString::fromUtf8(sql));
        return m_plain.exec(sql.constData());
    }
    // Runs a prepared statement. Its text is passed along only for the record, as the name alone
    // could not be compared with the log, so sql must be the very text the statement was prepared
    // from. A null pointer among the values stands for SQL NULL.
    PlainResult run(const QByteArray& statement, const QString& sql,
                    std::initializer_list<const char*> values = {})
    {
        if (m_keeping)
            m_sql.append(sql);
        return m_plain.run(statement, values);
    }
    // After the first round: empty when it sent what the program sent, in the same order; else
    // where the two part. Nothing is kept from then on.
    std::string differenceFrom(const std::vector<SentStatement>& program);
    // True once differenceFrom() has been called, whatever it found, so the loops compare a single
    // round.
    bool checked() const { return !m_keeping; }

private:
    PlainPostgres& m_plain;
    QStringList m_sql;
    bool m_keeping = true;
};

// Compares the texts only, not the bound values, position by position, and stops at the first pair
// that differs.
std::string Sequence::differenceFrom(const std::vector<SentStatement>& program)
{
    m_keeping = false;
    // The longer list sets the count, so a statement missing or added at the end shows too: with
    // 11 statements there and 10 here, the eleventh is compared with "(nothing)".
    const qsizetype count = std::max<qsizetype>(qsizetype(program.size()), m_sql.size());
    for (qsizetype i = 0; i < count; ++i) {
        const QString sent = i < qsizetype(program.size()) ? program[std::size_t(i)].sql : u"(nothing)"_s;
        const QString ours = m_sql.value(i, u"(nothing)"_s);
        // The two texts are filled in by one arg() call after the number, so a percent sign and
        // digit inside a statement are not taken for a place marker.
        if (sent != ours)
            return u"the yardstick no longer sends what the program sends: statement %1 is \"%2\" there, "
                   u"\"%3\" here"_s.arg(i + 1)
                       .arg(sent, ours)
                       .toStdString();
    }
    return {};
}

// --- a save: an append and its commit ---

Operation save(Database& db)
{
    // Held by a shared pointer so that the returned lambda owns the record set and can be copied.
    // The database is captured by reference and must outlive the operation.
    std::shared_ptr<Recordset> records = db.OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    return [&db, records] {
        db.BeginTrans();
        records->AddNew();
        // typed and maintenanceFields() run in parallel, box i going to field i. The last two
        // boxes are empty, which the libpq side sends as NULL.
        for (int i = 0; i < typed.size(); ++i)
            records->Fields(Schema::maintenanceFields().at(i)).setValue(typed.at(i));
        records->Update();
        db.CommitTrans();
        records->MoveLast();
        // An empty text means success; close() below returns a message instead when its round went
        // wrong.
        return QString();
    };
}

void saveProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords)),
                             Database::OpenMode::ReadWrite, save);
}

// Sends by hand what save() made the program send, with the new rowid worked out on this side, and
// has the first round checked against the log.
void saveLibpq(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const QString file = BenchData::maintenanceFile(startRecords);
    // The logged run writes a record itself, so it gets a copy of its own and the measured one
    // starts from the untouched file.
    const std::vector<SentStatement> program =
        BenchServer::statementsOf(BenchServer::freshCopyOf(file), Database::OpenMode::ReadWrite, save);
    const ServerConnection server = BenchServer::freshCopyOf(file);
    PlainPostgres plain(BenchServer::conninfo(server));
    const Housekeeping house(plain);
    // On an empty table max() gives one row holding NULL, not zero rows; the loop turns that into
    // 0.
    const QString highestSql = u"SELECT max(rowid) FROM %1"_s.arg(hostTable());
    // $1 is the rowid and $2 to $8 are the seven fields, hence the 8 parameters given to
    // prepare().
    const QString insertSql = u"INSERT INTO %1 (rowid, %2) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)"_s.arg(
        hostTable(), quotedFields());
    const QString betweenSql =
        u"SELECT rowid FROM %1 WHERE rowid > $1 AND rowid < $2 LIMIT 1"_s.arg(hostTable());
    const QString rowSql = u"SELECT rowid FROM %1 WHERE rowid = $1"_s.arg(hostTable());
    const QByteArray highest = plain.prepare(highestSql, 0);
    const QByteArray insert = plain.prepare(insertSql, 8);
    const QByteArray between = plain.prepare(betweenSql, 2);
    const QByteArray row = plain.prepare(rowSql, 1);
    const QByteArray cause = typed.at(2).toUtf8();
    const QByteArray note = typed.at(4).toUtf8();
    Sequence sent(plain);
    for (auto _ : state) {
        sent.exec(house.begin);
        sent.exec(house.lock);
        // The highest rowid plus one. The first round reads 1000 and takes 1001; an empty table
        // would give 1. The write lock taken just before keeps other writers that use it from
        // choosing the same number.
        const qint64 next = sent.run(highest, highestSql).number(0, 0).value_or(0) + 1;
        const QByteArray id = QByteArray::number(next);
        const QByteArray before = QByteArray::number(next - 1);
        sent.run(house.changes, house.changesSql);
        // Values in the order of quotedFields(), the dates already in ISO form. The two null
        // pointers are the repair date and note, still empty in a new case.
        sent.run(insert, insertSql,
                 {id.constData(), "7", "2026-12-18", cause.constData(), "2026-12-19", note.constData(),
                  nullptr, nullptr});
        sent.run(house.changes, house.changesSql);
        sent.run(house.token, house.tokenSql);
        // With before 1000 and id 1001 no whole number lies between, so this finds no row. It is
        // sent because the program sends it, and leaving it out would fail the check.
        sent.run(between, betweenSql, {before.constData(), id.constData()});
        benchmark::DoNotOptimize(sent.run(row, rowSql, {id.constData()}).readValues());
        sent.exec("COMMIT");
        sent.run(house.token, house.tokenSql);
        // The check comes after the whole first round, when the record is complete; from then on a
        // round pays only for this test.
        if (!sent.checked()) {
            if (const std::string differs = sent.differenceFrom(program); !differs.empty()) {
                // SkipWithError() does not leave a range-for loop by itself, so the break is
                // needed.
                state.SkipWithError(differs.c_str());
                break;
            }
        }
    }
}

// --- a closing save: the last case fixed, kept in the history and removed, in one transaction ---

MaintenanceCases::Texts fixedTexts()
{
    // The boxes of typed with the last two filled in. It is these two that make the save a closing
    // one.
    MaintenanceCases::Texts texts;
    for (int i = 0; i < MaintenanceCases::fieldCount; ++i)
        texts[std::size_t(i)] = typed.at(i);
    // The program is given what a user would type: 2026-12-20 becomes 2026/12/20.
    texts[5] = QString::fromUtf8(fixDate).replace(u'-', u'/');
    texts[6] = QString::fromUtf8(fixNote);
    return texts;
}

Operation close(Database& db)
{
    std::shared_ptr<Recordset> records = db.OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    // The lambda captures the registry although it does not use it by name: the MaintenanceCases
    // object was built on it, so both must last as long as the operation.
    auto registry = std::make_shared<StatusRegistry>();
    auto cases = std::make_shared<MaintenanceCases>(db, *registry);
    return [records, registry, cases] {
        // Each round moves to the record that is last now. The round before removed its own, so
        // the rounds work down from the end of the table.
        records->MoveLast();
        // Any result but Closed means the round did other work than the one measured, so it is
        // reported rather than timed.
        if (cases->save(MaintenanceCases::Edit::Modify, DeviceKind::Host, records.get(), fixedTexts()) !=
            MaintenanceCases::SaveResult::Closed)
            return u"the save did not close the case"_s;
        return QString();
    };
}

void closeProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords)),
                             Database::OpenMode::ReadWrite, close);
}

// The counterpart of close(): update the record, read it back, copy it to the history and delete
// it, with the program's counts and looks in between.
void closeLibpq(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const QString file = BenchData::maintenanceFile(startRecords);
    // Logging a closing save removes a record, so it too runs on a copy apart from the measured
    // one, which must still have rowid 1000.
    const std::vector<SentStatement> program =
        BenchServer::statementsOf(BenchServer::freshCopyOf(file), Database::OpenMode::ReadWrite, close);
    const ServerConnection server = BenchServer::freshCopyOf(file);
    PlainPostgres plain(BenchServer::conninfo(server));
    const Housekeeping house(plain);
    // Builds "field = $1" to "field = $7" in field order; the rowid in the WHERE clause is then
    // $8.
    QStringList assignments;
    for (qsizetype i = 0; i < Schema::maintenanceFields().size(); ++i)
        assignments.append(
            u"%1 = $%2"_s.arg(Schema::quotedName(Schema::maintenanceFields().at(i))).arg(i + 1));
    const QString updateSql =
        u"UPDATE %1 SET %2 WHERE rowid = $8"_s.arg(hostTable(), assignments.join(u", "_s));
    const QString rowSql = u"SELECT rowid, %1 FROM %2 WHERE rowid = $1"_s.arg(quotedFields(), hostTable());
    // The marker %3 stands in both the column list and the SELECT, so the seven fields are copied
    // within the server and line up. Only $1 (kind), $2 (ending), $3 (closing time) and $4 (rowid)
    // are sent.
    const QString keepSql =
        u"INSERT INTO %1 (%2, %3, %4, %5) SELECT $1, %3, $2, $3 FROM %6 WHERE rowid = $4"_s.arg(
            Schema::quotedName(Schema::historyTable()), Schema::quotedName(Schema::HistoryKind),
            quotedFields(), Schema::quotedName(Schema::HistoryEnding),
            Schema::quotedName(Schema::HistoryClosedAt), hostTable());
    const QString removeSql = u"DELETE FROM %1 WHERE rowid = $1"_s.arg(hostTable());
    const QByteArray update = plain.prepare(updateSql, 8);
    const QByteArray row = plain.prepare(rowSql, 1);
    const QByteArray keep = plain.prepare(keepSql, 4);
    const QByteArray remove = plain.prepare(removeSql, 1);
    const QByteArray cause = typed.at(2).toUtf8();
    const QByteArray note = typed.at(4).toUtf8();
    const QByteArray kind = CaseHistory::kindText(DeviceKind::Host).toUtf8();
    const QByteArray repaired = CaseHistory::endingText(CaseHistory::Ending::Repaired).toUtf8();
    Sequence sent(plain);
    // Counted here instead of asked for: the first round closes rowid 1000, the next 999, and the
    // hundredth 901. This relies on the file's rowids running up to startRecords without gaps.
    qint64 last = startRecords;
    for (auto _ : state) {
        const QByteArray id = QByteArray::number(last--);
        // Unlike in a save, the first look at the counter comes before BEGIN, outside the
        // transaction.
        sent.run(house.token, house.tokenSql);
        sent.exec(house.begin);
        sent.exec(house.lock);
        sent.run(house.changes, house.changesSql);
        // $1 to $7 in field order, then the rowid as $8.
        sent.run(update, updateSql,
                 {"7", "2026-12-18", cause.constData(), "2026-12-19", note.constData(), fixDate.constData(),
                  fixNote.constData(), id.constData()});
        sent.run(house.changes, house.changesSql);
        sent.run(house.token, house.tokenSql);
        benchmark::DoNotOptimize(sent.run(row, rowSql, {id.constData()}).readValues());
        // Must come before the DELETE, because it selects from the row being closed; afterwards it
        // would copy nothing. The closing time can be a fixed text, since the check compares
        // statements and not values.
        sent.run(keep, keepSql,
                 {kind.constData(), repaired.constData(), "2026-12-20 10:00:00", id.constData()});
        sent.run(house.changes, house.changesSql);
        sent.run(remove, removeSql, {id.constData()});
        sent.run(house.changes, house.changesSql);
        sent.run(house.token, house.tokenSql);
        sent.exec("COMMIT");
        // Two looks in a row after the commit, because the program's log has both and the
        // comparison goes by position.
        sent.run(house.token, house.tokenSql);
        sent.run(house.token, house.tokenSql);
        if (!sent.checked()) {
            if (const std::string differs = sent.differenceFrom(program); !differs.empty()) {
                state.SkipWithError(differs.c_str());
                break;
            }
        }
    }
}

// --- another computer's commit, seen ---

// A commit not seen within this many milliseconds is never seen: the measurement fails.
constexpr qint64 neverSeen = 10000;

// Another computer's save: one record written and committed under the write lock.
void commitElsewhere(PlainPostgres& writer, const QByteArray& touch)
{
    // touch names a prepared statement, so it must have been prepared on this same writer.
    writer.exec("BEGIN ISOLATION LEVEL READ COMMITTED");
    // The lock belongs to the transaction, and the COMMIT below releases it.
    writer.exec(QByteArray("SELECT pg_catalog.pg_advisory_xact_lock(" +
                           QByteArray::number(ServerSchema::writeLockKey()) + ")")
                    .constData());
    writer.run(touch);
    writer.exec("COMMIT");
}

// Polled as fast as it answers, as every walk and search looks before it reads: the time from the
// writer's commit to the first look that finds it.
void noticeProgram(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const ServerConnection server = BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords));
    // Database reports its failures as AppError; caught here, one ends this benchmark with a
    // message and lets the others run.
    try {
        const auto db = Database::open(server);
        PlainPostgres writer(BenchServer::conninfo(server));
        // Sets the column to its own value: the data stays as it was, yet PostgreSQL writes a new
        // row version, so each round commits a real change and can be repeated without end.
        const QByteArray touch = writer.prepare(u"UPDATE %1 SET %2 = %2 WHERE rowid = 1"_s.arg(
                                                    hostTable(), Schema::quotedName(Schema::GroupNumber)),
                                                0);
        for (auto _ : state) {
            // Read before the commit. Taken later, it could already include the change, and the
            // loop would wait in vain.
            const quint64 before = db->externalChangesSeen();
            commitElsewhere(writer, touch);
            QElapsedTimer clock;
            // Started once the COMMIT has been answered, so the cost of writing is left out.
            clock.start();
            // The work is in the condition: each pass asks again, without a pause, until the
            // number moves or 10,000 ms are over.
            while (db->externalChangesSeen() == before && !clock.hasExpired(neverSeen)) {
            }
            if (clock.hasExpired(neverSeen)) {
                state.SkipWithError("the commit was not seen");
                break;
            }
            // The library wants seconds: 250,000 ns are reported as 0.00025.
            state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        }
    } catch (const AppError& e) {
        state.SkipWithError(e.description().toStdString().c_str());
    }
}

// The same race with two bare connections: each pass of the wait is one run of the prepared
// counter query on the reader.
void noticeLibpq(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const ServerConnection server = BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords));
    PlainPostgres reader(BenchServer::conninfo(server));
    PlainPostgres writer(BenchServer::conninfo(server));
    const QByteArray token = reader.prepare(ServerSchema::commitTokenQuery(), 0);
    const QByteArray touch = writer.prepare(
        u"UPDATE %1 SET %2 = %2 WHERE rowid = 1"_s.arg(hostTable(), Schema::quotedName(Schema::GroupNumber)),
        0);
    for (auto _ : state) {
        // Kept as an optional and compared as one, so a missing number would equal another missing
        // number and count as no change.
        const std::optional<qint64> before = reader.run(token).number(0, 0);
        commitElsewhere(writer, touch);
        QElapsedTimer clock;
        clock.start();
        while (reader.run(token).number(0, 0) == before && !clock.hasExpired(neverSeen)) {
        }
        if (clock.hasExpired(neverSeen)) {
            state.SkipWithError("the commit was not seen");
            break;
        }
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
    }
}

// Heard: the map's watch (Database::watchCommits), woken by the server's notification of the
// commit, the time from the writer's commit to the call the map repaints on.
void heardProgram(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const ServerConnection server = BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords));
    try {
        const auto db = Database::open(server);
        PlainPostgres writer(BenchServer::conninfo(server));
        const QByteArray touch = writer.prepare(u"UPDATE %1 SET %2 = %2 WHERE rowid = 1"_s.arg(
                                                    hostTable(), Schema::quotedName(Schema::GroupNumber)),
                                                0);
        // The object the watch is tied to. It is declared after db and so destroyed before it, and
        // the counter the callback writes to lives in the same scope.
        QObject map;
        quint64 heard = 0;
        // Set up before the first commit, so that no round's notification comes before there is a
        // watch.
        db->watchCommits(&map, [&heard] { ++heard; });
        for (auto _ : state) {
            const quint64 before = heard;
            commitElsewhere(writer, touch);
            QElapsedTimer clock;
            clock.start();
            // The call is delivered while events are processed, and no other event loop runs here,
            // so the wait has to process them itself. The slices of 100 ms let the time limit be
            // tested in between.
            while (heard == before && !clock.hasExpired(neverSeen))
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
            // Tests the counter and not the clock, so a call that arrived in the last slice still
            // counts.
            if (heard == before) {
                state.SkipWithError("the commit was not heard");
                break;
            }
            state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
        }
    } catch (const AppError& e) {
        state.SkipWithError(e.description().toStdString().c_str());
    }
}

// The same with libpq: LISTEN on the channel, the socket waited on until the notification is
// in, then the look at the counter the program makes on it.
void heardLibpq(benchmark::State& state)
{
    if (!BenchServer::ready(state))
        return;
    const ServerConnection server = BenchServer::freshCopyOf(BenchData::maintenanceFile(startRecords));
    PlainPostgres reader(BenchServer::conninfo(server));
    PlainPostgres writer(BenchServer::conninfo(server));
    const QByteArray token = reader.prepare(ServerSchema::commitTokenQuery(), 0);
    const QByteArray touch = writer.prepare(
        u"UPDATE %1 SET %2 = %2 WHERE rowid = 1"_s.arg(hostTable(), Schema::quotedName(Schema::GroupNumber)),
        0);
    // Must precede the first commit, as PostgreSQL passes on only what is notified after LISTEN.
    // The name is quoted to keep its capitals from being folded; the wait below compares the bare
    // name.
    reader.exec(u"LISTEN %1"_s.arg(Schema::quotedName(ServerSchema::notifyChannel())).toUtf8().constData());
    for (auto _ : state) {
        commitElsewhere(writer, touch);
        QElapsedTimer clock;
        clock.start();
        // False means the limit passed without a notification on this channel.
        if (!reader.waitForNotification(ServerSchema::notifyChannel().toUtf8(), int(neverSeen))) {
            state.SkipWithError("the commit was not heard");
            break;
        }
        // Inside the measured time, since the time is taken on the next line. The number itself is
        // not judged; the notification already told of the commit.
        benchmark::DoNotOptimize(reader.run(token).number(0, 0));
        state.SetIterationTime(double(clock.nsecsElapsed()) * 1e-9);
    }
}

} // namespace

// With the iterations given, the library does not make trial runs to find a count, each of which
// would need another fresh copy.
BENCHMARK(saveProgram)
    ->Name("server-save/program")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(saveLibpq)
    ->Name("server-save/libpq")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(closeProgram)
    ->Name("server-close/program")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(closeLibpq)
    ->Name("server-close/libpq")
    ->Iterations(saves)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
// With manual time only what the loop hands to SetIterationTime() counts, so the other
// connection's write is not measured. The notice and heard benchmarks below all depend on this.
BENCHMARK(noticeProgram)
    ->Name("server-notice/program")
    ->Iterations(saves)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(noticeLibpq)
    ->Name("server-notice/libpq")
    ->Iterations(saves)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(heardProgram)
    ->Name("server-heard/program")
    ->Iterations(saves)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(heardLibpq)
    ->Name("server-heard/libpq")
    ->Iterations(saves)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
