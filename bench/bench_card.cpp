// The card of seat 12 (host and monitor): its reading and its window, beside the queries the
// engine alone needs for the same rows.
#include "BenchData.h"
#include "PlainSqlite.h"
#include "cases/DeviceCard.h"
#include "cases/StatusRegistry.h"
#include "main_window/DeviceCardWindow.h"
#include "storage/Database.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int seat = 12;
const QDate today(2026, 12, 18);

void cardProgram(benchmark::State& state)
{
    // The program's own connection, open already when a card is asked for.
    const std::unique_ptr<Database> db =
        Database::open(BenchData::historyFile(int(state.range(0))), Database::OpenMode::ReadOnly);
    for (auto _ : state) {
        const DeviceCard::Content content = DeviceCard::read(*db, DeviceCard::kindsOfSeat(), seat, today);
        if (!content.failure.isEmpty())
            state.SkipWithError("the card could not be read");
        // The window as it first shows: laid out and painted once.
        DeviceCardWindow card(content, {InOrder, InOrder}, today);
        benchmark::DoNotOptimize(card.grab());
    }
}

void stepAll(Statement& statement)
{
    while (statement.step()) {
        for (int c = 0; c < sqlite3_column_count(statement.get()); ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(statement.get(), c));
    }
    statement.reset();
}

// The same rows: the asset and maintenance tables of both kinds, the newest closed cases and
// the counts, through a fresh read-only connection, in one read transaction.
void cardEngine(benchmark::State& state)
{
    const QString path = BenchData::historyFile(int(state.range(0)));
    const QByteArray since = today.addMonths(-12).toString(Qt::ISODate).toUtf8();
    for (auto _ : state) {
        PlainSqlite db(path, true);
        db.exec("BEGIN");
        for (const char* kind : {"電腦主機", "螢幕"}) {
            const bool host = std::string_view(kind) == "電腦主機";
            Statement assets(db, host ? "SELECT * FROM \"電腦主機資產\"" : "SELECT * FROM \"螢幕資產\"");
            stepAll(assets);
            Statement open(db, host ? "SELECT * FROM \"電腦主機維修\"" : "SELECT * FROM \"螢幕維護\"");
            stepAll(open);
            Statement newest(db, "SELECT rowid, * FROM \"維修歷史\" WHERE \"種類\" = ? AND \"組別編號\" = ? "
                                 "ORDER BY \"結案時間\" DESC, rowid DESC LIMIT 100");
            sqlite3_bind_text(newest.get(), 1, kind, -1, SQLITE_STATIC);
            sqlite3_bind_int(newest.get(), 2, seat);
            stepAll(newest);
            Statement counts(
                db, "SELECT count(*), count(CASE WHEN \"結案時間\" >= ? THEN 1 END) FROM \"維修歷史\" "
                    "WHERE \"種類\" = ? AND \"組別編號\" = ?");
            sqlite3_bind_text(counts.get(), 1, since.constData(), int(since.size()), SQLITE_STATIC);
            sqlite3_bind_text(counts.get(), 2, kind, -1, SQLITE_STATIC);
            sqlite3_bind_int(counts.get(), 3, seat);
            stepAll(counts);
        }
        db.exec("COMMIT");
    }
}

} // namespace

BENCHMARK(cardProgram)
    ->Name("card/program")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
BENCHMARK(cardEngine)
    ->Name("card/engine")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.5);
