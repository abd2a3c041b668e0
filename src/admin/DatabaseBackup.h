// A consistent copy of the database file, taken while the program may be running.
#pragma once

#include "storage/AppError.h"

#include <QString>

namespace DatabaseBackup {

// The refusal of a target where a file is that may not be replaced (there at the check, or put
// there by another program while the copy was made): what a caller may offer to replace.
class TargetExists : public AppError
{
public:
    using AppError::AppError;
};

// Copies the database at source into target through SQLite (VACUUM INTO): the copy is one
// committed state of the file even while another program writes it, never a half-written one.
// The copy is checked before it is put in place; an existing target is refused unless replace,
// with TargetExists. Throws AppError.
void copy(const QString& source, const QString& target, bool replace = false);

} // namespace DatabaseBackup
