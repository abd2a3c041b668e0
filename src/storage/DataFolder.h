// Where the database file and the map's picture files live.
#pragma once

#include <QString>

namespace DataFolder {

// C:\computer class asset\kadu\ on Windows; elsewhere "computer class asset/kadu" under the
// user's data folder ($XDG_DATA_HOME, by default ~/.local/share). Ends without a separator.
QString path();
QString databasePath(); // <folder>/lsm.mdb
QString filePath(const QString& name);
// Creates the folder when missing; false when it cannot be made.
bool ensureExists();

// Puts the folder at path instead, until called with an empty path; returns the path it replaces.
// Only the tests call it, to work in a folder of their own where the folder is fixed (Windows): no
// command line, environment variable or file of the program reaches it.
QString setPathForTests(const QString& path);

} // namespace DataFolder
