// Putting a finished file in its place so that the place holds the old file or the new one, never
// half of either.
#pragma once

#include <QString>
#include <functional>

namespace FilePlacement {

// A name beside path for a file being written, hidden and unique: <folder>/.<name>.<id>.partial
QString partialBeside(const QString& path);

// Removes a file partialBeside gave, with the journal SQLite may have left beside it.
void removePartial(const QString& partial);

// Removes what writers killed before they finished left beside path: every file named as
// partialBeside(path) names them, and the journals beside those. Nothing else is touched; a file
// that cannot be removed is left.
void removeLeftoverPartials(const QString& path);

// path + suffix, or path + suffix + "-2", "-3", ... when that is taken.
QString freeName(const QString& path, const QString& suffix);

// Makes keep a second name of the file at path (a hard link, so not a byte is copied or written),
// or a copy where the file system has no links. keep must not exist. False on failure.
bool keepAs(const QString& path, const QString& keep);

// Renames from to to, replacing a file at to in one step. False on failure; from is then untouched.
bool replace(const QString& from, const QString& to);

// Renames from to to where nothing is at to; a file that appeared there meanwhile is kept. False on
// failure; from is then untouched.
bool placeNew(const QString& from, const QString& to);

// The three steps above that put a file in its place. A file system may refuse any of them, and
// what calls them must then leave everything as it was.
enum class Step { KeepAs, Replace, PlaceNew };
// While set, refuse is asked before each of those steps, and a step it answers true for fails as
// a refusing file system would, doing nothing. Only the tests set it (an empty function ends it):
// no command line, environment variable or file of the program reaches it.
void setRefusalForTests(std::function<bool(Step)> refuse);

// Asks the system to put the file's bytes, and the folder's entry for it, on the disk.
void syncToDisk(const QString& path);

} // namespace FilePlacement
