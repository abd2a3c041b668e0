// Whether a file named for a command to read is a file it can read, and in words why not.
#pragma once

#include <QString>
#include <optional>

namespace InputFile {

enum class Fault {
    None,
    Missing,    // nothing at the name (or a link to nothing)
    Folder,     // a folder
    NotRegular, // a device, a pipe or a socket: reading one could wait for ever or never end
    Unreadable, // a file this user may not read
};

// Looks at the file's entry only: opens nothing.
Fault faultOf(const QString& path);

// What a command says of path with that fault, naming it: 找不到檔案「path」。 and so on. Empty for
// None.
QString describe(Fault fault, const QString& path);

// The fault of path in words, or nothing when it is a regular file that can be read.
std::optional<QString> refusal(const QString& path);

} // namespace InputFile
