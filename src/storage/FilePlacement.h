// Putting a finished file in its place so that the place holds the old file or the new one, never
// half of either.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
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
// The files removeLeftoverPartials would remove, by path.
QStringList leftoverPartials(const QString& path);

// path + suffix, or path + suffix + "-2", "-3", ... when that is taken.
QString freeName(const QString& path, const QString& suffix);

// Makes keep a second name of the file at path (a hard link, so not a byte is copied or written),
// or a copy where the file system has no links. keep must not exist. False on failure.
bool keepAs(const QString& path, const QString& keep);

// Renames from to to, replacing a file at to in one step. False on failure, with the reason in
// words in why when given; from and to are then untouched. Programs that have it open go on
// reading the old file. On Windows a read-only file is never replaced, nor a file another program
// has open: without FILE_SHARE_DELETE never, with it only where the system renames as POSIX does
// (Windows 10 and later, on NTFS).
bool replace(const QString& from, const QString& to, QString* why = nullptr);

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

// Whether replace() may put a file at path, as far as can be known before trying: false, with the
// reason in why when given, for a read-only file on Windows. (A file another program has open shows
// only when replacing.) True where nothing is at path.
bool replaceable(const QString& path, QString* why = nullptr);

// In words, why a file cannot be replaced: it is read-only; another program has it open (or this
// user may not replace it).
QString readOnlyReason();
QString heldReason();
// In words, that the disk is full: what a write that failed for want of room says, instead of the
// system's own words.
QString diskFullReason();
// Whether the disk that holds path (a file or a name that is not there yet) has less room left
// than needed bytes: after a write failed, whether it failed for want of room. False where the
// system does not tell.
bool lacksRoom(const QString& path, qint64 needed);

// Asks the system to put the file's bytes, and the folder's entry for it, on the disk. Windows
// cannot flush a folder: there replace() puts its change on the disk itself. False when the file's
// bytes could not be put there (a full disk, a failing one); on Windows a file another program
// holds is flushed by nobody and counts as done.
bool syncToDisk(const QString& path);

// Writes bytes as the file at path in one step: into partialBeside(path), checked at every write,
// closed and put on the disk, then renamed into place (over an existing file only when
// replaceExisting). On any failure path is as it was, no partial is left, false, and why says
// what failed.
bool writeWhole(const QString& path, const QByteArray& bytes, bool replaceExisting, QString* why = nullptr);

// The last steps of writeWhole, for a file another writer finished at partial (a name
// partialBeside(path) gave): put on the disk, then renamed into place (over an existing file only
// when replaceExisting). On any failure path is as it was, partial is removed, false, and why says
// what failed.
bool placeFinished(const QString& partial, const QString& path, bool replaceExisting, QString* why = nullptr);

} // namespace FilePlacement
