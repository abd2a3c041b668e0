// The database files the measurements run on, made once per run in a temporary folder.
#pragma once

#include <QString>

namespace BenchData {

// A database whose host maintenance table holds this many records (group numbers 1 to 51 in
// turn, every record a fault cause, every third a maintenance date and note), the indexes the
// program makes at its first start included.
QString maintenanceFile(int records);

// A fresh copy of that database under a name of its own, for a measurement that writes.
QString maintenanceCopy(int records, const QString& name);

// A database whose three asset tables hold this many assets together, in turn.
QString assetFile(int assets);

// A Jet 4 classroom file (.mdb) whose host maintenance table holds this many records (see
// BigAccessFile).
QString accessFile(int records);

// A data folder (for XDG_DATA_HOME) holding the sample classroom, or lsm.mdb with this many
// host maintenance records when records > 0.
QString dataHome(int records = 0);

// The sample classroom with this many closed cases in its history, spread over every device of
// the three kinds in turn (a seat's host gets about one in 150 of them), closed a day apart.
QString historyFile(int rows);

// A database with this many open cases (hosts, monitors and printers in turn, every third with a
// maintenance note of two lines) and this many history rows, closed one a day or so back over 20
// years: about 410 of them in the last 30 days.
QString reportFile(int openCases, int historyRows);

} // namespace BenchData
