// Tells an Access (Jet) file from an SQLite one by the first bytes of the file, never by its name.
#pragma once

#include <QByteArray>
#include <QString>

namespace AccessHeader {

enum class Format {
    Other, // not an Access file (SQLite, empty, missing, anything else)
    Jet3,  // Access 97 and earlier
    Jet4,  // Access 2000 to 2003
    Ace,   // Access 2007 and later (.accdb)
};

Format ofBytes(const QByteArray& head);
// Reads only the first page header; a file that cannot be read is Other.
Format ofFile(const QString& path);

inline bool isJet(Format format)
{
    return format == Format::Jet3 || format == Format::Jet4;
}

} // namespace AccessHeader
