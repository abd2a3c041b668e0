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

} // namespace DataFolder
