// The classrooms the server measurements run on: databases on a PostgreSQL server of the run's own
// (started as the tests start theirs, on the loopback only), each holding the rows of one of the
// benchmark's files; and what the program's connection sends the server for one operation.
#pragma once

#include "PlainPostgres.h"
#include "storage/Database.h"
#include "storage/ServerConnection.h"

#include <QByteArray>
#include <QString>
#include <benchmark/benchmark.h>
#include <functional>
#include <vector>

namespace BenchServer {

// Whether the server runs, started at the first call. When it cannot start, the measurement is
// marked skipped with the reason (TableReporter::skippedPrefix) and false is returned: a machine
// without PostgreSQL still measures everything else.
bool ready(benchmark::State& state);

// A classroom set up as server init sets one up, holding every row of the file's seven tables
// with their rowids, the tables vacuumed and analysed as a server that has run a while keeps them.
// Made once per file; fresh gives a database of its own every call, for a measurement that writes.
ServerConnection copyOf(const QString& file);
ServerConnection freshCopyOf(const QString& file);

// The same parameters as libpq's connection string, for the yardstick's connection.
QByteArray conninfo(const ServerConnection& server);

// An operation of the program on an open database: made once, then run again and again. Gives
// why it failed, or nothing.
using Operation = std::function<QString()>;

// Times the operation made on a database opened on the server as mode says; a failure of it ends
// the measurement with its description.
void measure(benchmark::State& state, const ServerConnection& server, Database::OpenMode mode,
             const std::function<Operation(Database&)>& makeOperation);

// What the program sends for one run of the operation, as the server logged it: a database opened
// on the server as mode says, the operation made on it and run once to warm up (its statements
// prepared, its blocks read), then once more with every statement of that run recorded. Only the
// server's own housekeeping of prepared statements (PREPARE, DEALLOCATE) is left out: a bare
// connection prepares each statement once.
std::vector<SentStatement> statementsOf(const ServerConnection& server, Database::OpenMode mode,
                                        const std::function<Operation(Database&)>& makeOperation);

} // namespace BenchServer
