// Shared pieces of the import and admin tests: files, the Access fixtures, a classroom made of
// tables as the reader gives them, and a stand-in reader process.
#pragma once

#include "access_import/AccessTable.h"
#include "access_import/ReaderOutput.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <vector>

namespace AdminTestSupport {

QByteArray readFile(const QString& path);
[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes);
// The names in a folder, hidden ones too, sorted.
QStringList entriesOf(const QString& folder);

// An Access fixture of the shared collection, or an empty string when it is not there.
QString accessFixture(const QString& name);
// A copy of a fixture that may be written and replaced, as the old program's own file is (the
// shared fixtures are read-only, and a copy keeps that).
[[nodiscard]] bool copyWritable(const QString& fixture, const QString& path);

// The first page of a Jet 4 file and nothing after it: what the checks of a file's header take for
// an Access file, which a stand-in reader then "reads".
QByteArray jetFileStart();

// A file of the project's own test data (tests/admin/data), which is always there.
QString testData(const QString& name);

// Every row of the classroom fixtures (classroom-jet4.mdb, classroom-ace.accdb) as their writer put
// them in: table name to {"columns": [...], "rows": [[...], ...]}.
QJsonObject expectedClassroom();
// Empty when the value read is the one expected: null is Null, a string the same text (the
// zero-length one a text too, not Null), a number the same number; otherwise what differs.
QString cellMismatch(const QVariant& value, const QJsonValue& expected);
// Empty when the SQLite database holds every record of the classroom fixtures, as
// expectedClassroom() lists them: the asset tables with their first eight columns, the maintenance
// tables with the seven fields, the records in order. Otherwise the first difference.
QString classroomMismatch(const QString& database);

// Six tables as the reader gives them for a small classroom (asset tables first, in the order of
// Schema::allTables()). The asset tables have nine columns with names of their own; the
// maintenance tables have their seven fields in another order and one more column.
std::vector<AccessTable> classroomTables();
// What the reader process gives for those tables.
ReaderOutput readerOutputOf(const std::vector<AccessTable>& tables);

// A reader process that ignores the file it is given and hands back output: a shell script in
// folder (on Windows a copy of stand_in_reader that does the same). Empty on other systems without
// /bin/sh.
QString standInReader(const QString& folder, const ReaderOutput& output);
// A reader process that runs the shell commands given instead.
QString standInReader(const QString& folder, const QByteArray& shellCommands);

// The characters of text a terminal would obey rather than show (the C0 controls but the line
// feed, DEL, the C1 controls, the bidirectional formatting characters), as U+XXXX; empty when none.
QString terminalControlsIn(const QString& text);

// The admin tool run in this process, as from the command line.
struct ToolRun
{
    int status = -1;
    QString out;
    QString err;
};
ToolRun runTool(const QStringList& arguments);

} // namespace AdminTestSupport
