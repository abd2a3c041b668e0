// Runs the Access reader in a child process with a time limit and takes back what it read.
#pragma once

#include "access_import/ReaderOutput.h"

#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace AccessReadProcess {

// Reads the named tables (all user tables when none is named) of the Access file. Whatever the
// file does to the reader (a crash, an endless loop, garbage), this returns or throws AppError
// with a description for the user; the file is only ever read.
ReaderOutput read(const QString& accessFile, const QStringList& tables = {},
                  std::optional<std::chrono::milliseconds> timeLimit = std::nullopt);

// How long a read may take when the caller gives no limit: a classroom's file reads in well under
// a second, so this only ever stops a reader that a damaged file sent into a loop.
std::chrono::milliseconds defaultTimeLimit();
void setDefaultTimeLimit(std::chrono::milliseconds limit);

// The reader program: helperProgramFor() the running program's folder, unless set (tests).
QString helperProgram();
// classroom-assets-import beside a program in programFolder, else in ../libexec/classroom-assets/
// (where an installed package keeps it); when neither is there, the path beside, for the message.
QString helperProgramFor(const QString& programFolder);
void setHelperProgram(const QString& path); // an empty path restores the default

} // namespace AccessReadProcess
