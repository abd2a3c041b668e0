// Tells an Access (Jet) file from an SQLite one by the first bytes of the file, never by its name,
// and whether a password or encryption keeps its records from being read.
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

inline bool isAccess(Format format)
{
    return format != Format::Other;
}

// The engine's version byte: 0 Jet 3, 1 Jet 4, 2 and above the versions of ACE (Access 2007, 2010,
// 2013, 2016, 2019). -1 when head is no Access header.
int versionOf(const QByteArray& head);

enum class Lock {
    None,
    Password,  // a database password is set (the file may be readable, but it is not ours to open)
    Encrypted, // the pages are encrypted (Access 2007 and later, "encrypt with password")
};

// From the first page of an Access file (at least headerSize bytes of it); None for anything
// shorter or no Access header.
Lock lockOfBytes(const QByteArray& head);
Lock lockOfFile(const QString& path);

// The part of the first page that says what the file is and whether it is locked.
constexpr int headerSize = 0x18 + 128;

} // namespace AccessHeader
