// A consistent copy of the database file, taken while the program may be running.
#pragma once

#include <QString>

namespace DatabaseBackup {

// Copies the database at source into target through SQLite (VACUUM INTO): the copy is one
// committed state of the file even while another program writes it, never a half-written one.
// The copy is checked before it is put in place; an existing target is refused unless replace.
// Throws AppError.
void copy(const QString& source, const QString& target, bool replace = false);

} // namespace DatabaseBackup
