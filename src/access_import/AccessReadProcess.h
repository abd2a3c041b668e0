// Runs the Access reader in a child process with a time limit and takes back what it read.
#pragma once

#include "ReaderOutput.h"

#include <QString>
#include <QStringList>
#include <chrono>

namespace AccessReadProcess {

using namespace std::chrono_literals;

// Reads the named tables (all user tables when none is named) of the Access file. Whatever the
// file does to the reader (a crash, an endless loop, garbage), this returns or throws AppError
// with a description for the user; the file is only ever read.
ReaderOutput read(const QString& accessFile, const QStringList& tables = {},
                  std::chrono::milliseconds timeLimit = 120s);

// The reader program: classroom-assets-import beside the running program, unless set (tests).
QString helperProgram();
void setHelperProgram(const QString& path); // an empty path restores the default

} // namespace AccessReadProcess
