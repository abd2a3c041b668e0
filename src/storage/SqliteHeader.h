// Tells an SQLite 3 database file by its first 16 bytes, never by its name.
#pragma once

#include <QByteArray>
#include <QString>

namespace SqliteHeader {

// True when head begins with the 16 bytes "SQLite format 3\0" every SQLite 3 database begins with.
bool matches(const QByteArray& head);
// Reads only those 16 bytes; a file that cannot be read is no SQLite file.
bool isSqliteFile(const QString& path);

} // namespace SqliteHeader
