// The one check of a file the user named as the place to write to: what keeps the program from
// writing there, in words, before anything is written.
#pragma once

#include <QString>
#include <optional>

namespace OutputTarget {

// What is wrong with a target, in the order they are checked.
enum class Problem {
    ProgramFile,  // the database, a journal beside it or an original kept beside it, by any name or link
    Folder,       // a folder (or a link to one)
    NotPlainFile, // a symbolic link, a device, a FIFO, a socket, or anything of the system's /dev
    Exists,       // a file, where an existing one may not be replaced
    ReadOnly,     // a file this user may not write
};

struct Refusal
{
    Problem problem;
    QString words; // the message, with the target named as the user typed it
    QString kind; // what the target is: of the program's files ("資料庫檔案"), or what else than a plain file
};

// Why a file of what ("報告", "資產清單") may not be written at target, where database is the
// program's database: the first problem found, or nothing when it may be written. An existing
// plain file is a problem only where !replaceExisting. Nothing is written or changed.
std::optional<Refusal> check(const QString& target, const QString& database, const QString& what,
                             bool replaceExisting);

} // namespace OutputTarget
