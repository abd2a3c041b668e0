// The program on a PostgreSQL server: the map's rescan, the group lookup, the device card's reading
// and the report's reading, each beside the very statements the program sent for it (as the
// server logged them) sent again by bare libpq on a connection of its own.
#include "BenchData.h"
#include "BenchServer.h"
#include "PlainPostgres.h"
#include "TableReporter.h"
#include "cases/ClassroomSize.h"
#include "cases/DeviceCard.h"
#include "cases/MapStatus.h"
#include "cases/StatusRegistry.h"
#include "report/ReportContent.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <string>
#include <utility>

using namespace Qt::Literals::StringLiterals;
using BenchServer::Operation;

namespace {

using MakeOperation = Operation (*)(Database&);

// The main window's activation: the three maintenance tables walked into the map's statuses.
Operation rescan(Database& db)
{
    auto tables = std::make_shared<std::vector<std::unique_ptr<Recordset>>>();
    for (DeviceKind kind : allDeviceKinds)
        tables->push_back(db.OpenRecordset(Schema::maintenanceTable(kind)));
    auto registry = std::make_shared<StatusRegistry>();
    return [tables, registry] {
        for (std::size_t k = 0; k < tables->size(); ++k)
            MapStatus::rescan(*(*tables)[k], registry->statusOf(allDeviceKinds[k]));
        benchmark::DoNotOptimize(registry->hostStatus(1));
        return QString();
    };
}

// The maintenance window's search of a group's open case, groups 1 to the last seat's in turn,
// and the seven fields it then shows.
Operation lookup(Database& db)
{
    std::shared_ptr<Recordset> records = db.OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    auto group = std::make_shared<qint64>(0);
    return [records, group] {
        *group = *group % ClassroomSize::seatCount + 1;
        records->FindFirst(Schema::GroupNumber, *group);
        for (const QString& field : Schema::maintenanceFields())
            benchmark::DoNotOptimize(records->Fields(field).Value());
        return QString();
    };
}

constexpr int seat = 12;

// The card of seat 12 (host and monitor) as the main window reads it; its window is the file's
// measurement.
Operation card(Database& db)
{
    return [&db] {
        const DeviceCard::Content content =
            DeviceCard::read(db, DeviceCard::kindsOfSeat(), seat, QDate(2026, 12, 18));
        benchmark::DoNotOptimize(content.devices.size());
        return content.failure;
    };
}

// The report's content as classroom-assets-admin report reads it; its pages are the file's
// measurement.
Operation report(Database& db)
{
    return [&db] {
        const QDateTime now = QDateTime::currentDateTime();
        const ReportContent::Content content =
            ReportContent::read(db, nullptr, now, ReportContent::defaultPeriod(now.date()));
        benchmark::DoNotOptimize(content.open.size());
        return content.closedFailure;
    };
}

void measureLibpq(benchmark::State& state, const ServerConnection& server, Database::OpenMode mode,
                  MakeOperation make)
{
    // Read from the log once per database and operation: every repetition sends the same.
    static std::map<std::pair<QString, MakeOperation>, std::vector<SentStatement>> logged;
    const std::pair<QString, MakeOperation> key{server.connectionString(), make};
    auto found = logged.find(key);
    if (found == logged.end())
        found = logged.emplace(key, BenchServer::statementsOf(server, mode, make)).first;
    const std::vector<SentStatement>& statements = found->second;
    PlainPostgres plain(BenchServer::conninfo(server));
    // Its statements prepared, as the program's were by the run the log was taken from.
    plain.send(statements);
    for (auto _ : state)
        benchmark::DoNotOptimize(plain.send(statements));
    state.counters["statements"] = double(statements.size());
}

void rescanProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::copyOf(BenchData::maintenanceFile(int(state.range(0)))),
                             Database::OpenMode::ReadWrite, rescan);
}

void rescanLibpq(benchmark::State& state)
{
    if (BenchServer::ready(state))
        measureLibpq(state, BenchServer::copyOf(BenchData::maintenanceFile(int(state.range(0)))),
                     Database::OpenMode::ReadWrite, rescan);
}

void lookupProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::copyOf(BenchData::maintenanceFile(int(state.range(0)))),
                             Database::OpenMode::ReadWrite, lookup);
}

void lookupLibpq(benchmark::State& state)
{
    if (BenchServer::ready(state))
        measureLibpq(state, BenchServer::copyOf(BenchData::maintenanceFile(int(state.range(0)))),
                     Database::OpenMode::ReadWrite, lookup);
}

void cardProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::copyOf(BenchData::historyFile(int(state.range(0)))),
                             Database::OpenMode::ReadWrite, card);
}

void cardLibpq(benchmark::State& state)
{
    if (BenchServer::ready(state))
        measureLibpq(state, BenchServer::copyOf(BenchData::historyFile(int(state.range(0)))),
                     Database::OpenMode::ReadWrite, card);
}

void reportProgram(benchmark::State& state)
{
    if (BenchServer::ready(state))
        BenchServer::measure(state, BenchServer::copyOf(BenchData::reportFile(int(state.range(0)), 100000)),
                             Database::OpenMode::ReadOnly, report);
}

void reportLibpq(benchmark::State& state)
{
    if (BenchServer::ready(state))
        measureLibpq(state, BenchServer::copyOf(BenchData::reportFile(int(state.range(0)), 100000)),
                     Database::OpenMode::ReadOnly, report);
}

} // namespace

BENCHMARK(rescanProgram)
    ->Name("server-rescan/program")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(rescanLibpq)
    ->Name("server-rescan/libpq")
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(lookupProgram)
    ->Name("server-lookup/program")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(lookupLibpq)
    ->Name("server-lookup/libpq")
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(cardProgram)
    ->Name("server-card/program")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(cardLibpq)
    ->Name("server-card/libpq")
    ->Arg(1000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(reportProgram)
    ->Name("server-report/program")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(reportLibpq)
    ->Name("server-report/libpq")
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
