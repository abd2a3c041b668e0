// Brings the six tables of an Access (Jet 3, Jet 4 or ACE) classroom database across into a new
// SQLite database.
#pragma once

#include "access_import/AccessTable.h"
#include "access_import/ReaderOutput.h"

#include <QString>
#include <functional>
#include <vector>

namespace AccessConversion {

struct TableCount
{
    QString table;
    qsizetype records = 0;
};

// A text or memo value that came across with characters replaced.
struct Loss
{
    QString table;
    AccessTextLoss value;
};

struct Result
{
    std::vector<TableCount> counts; // the six tables, asset tables first
    QString database;               // the new SQLite file
    QString keptOriginal;           // the Access original kept beside it, when converted in place
    QString backup;                 // the database it replaced, when one was replaced
    std::vector<Loss> losses;       // only with TextLosses::Replace
};

// What to do when a text holds characters that cannot be carried (an unpaired surrogate, a
// damaged text, a byte the Jet 3 code page does not know): refuse the file, naming every place,
// or bring them across replaced (U+FFFD; '?' for Jet 3) and list them in the result.
enum class TextLosses { Refuse, Replace };

// Called with a line for the user before each long step.
using Progress = std::function<void(const QString&)>;

// Where an Access file lies at the database's own place: reads it in the reader process, writes
// the new SQLite database and puts it at path, keeping the original beside it as
// keptOriginalPath(path), never written to. On any failure path holds the original exactly as it
// was and nothing new is left beside it. Throws AppError.
Result convertInPlace(const QString& path, const Progress& progress = {},
                      TextLosses textLosses = TextLosses::Refuse);

// From an Access file elsewhere into target. An existing target is refused unless
// replaceExisting; it is then kept beside it under a backup name before the new file replaces it.
// A missing folder of target is made, but only once the Access file has been read and found a
// classroom: whatever is refused leaves the file system as it was. The Access file is only read.
// Throws AppError.
Result convertInto(const QString& accessFile, const QString& target, bool replaceExisting,
                   const Progress& progress = {}, TextLosses textLosses = TextLosses::Refuse);

// The six tables out of what the reader gave for Schema::allTables(), checked: every table there,
// every maintenance field there by name. Throws AppError naming what is missing.
std::vector<AccessTable> classroomTables(const ReaderOutput& output, const QString& accessFile);

// The SQLite side: writes the six tables (in the order of Schema::allTables()) as a new database
// at path, which must not exist; the file appears whole and checked, or not at all. The asset
// tables keep their first eight columns, with their own names; the maintenance tables take the
// seven fields by name. The records keep their order. Throws AppError.
std::vector<TableCount> writeDatabase(const std::vector<AccessTable>& tables, const QString& path);

QString keptOriginalPath(const QString& path);

// What came across, for the user.
QString reportText(const Result& result);

} // namespace AccessConversion
