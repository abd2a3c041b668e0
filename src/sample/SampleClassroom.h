// Writes a realistic sample classroom into a new database file: assets of every kind, a few open
// cases and a short history of closed ones.
#pragma once

#include <QString>

namespace SampleClassroom {

// Writes the sample into a new file at path (which must not exist); the file appears whole or not
// at all. Throws AppError.
void write(const QString& path);

} // namespace SampleClassroom
