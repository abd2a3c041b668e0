// Reads the tables of an Access (Jet 3 or Jet 4) file with libmdb. Run it only in the reader
// process: libmdb is C code reading a file from outside, and a damaged file can crash it.
#pragma once

#include "AccessTable.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AccessReader
{
public:
    // Opens the file for reading only. Throws AppError when it is no Jet 3 or Jet 4 file libmdb
    // can read.
    explicit AccessReader(const QString& path);
    ~AccessReader();
    AccessReader(const AccessReader&) = delete;
    AccessReader& operator=(const AccessReader&) = delete;

    int jetVersion() const; // 0 Jet 3, 1 Jet 4
    // The user tables (no system or linked tables), in catalogue order.
    QStringList tableNames() const;
    // Every record of the table, in stored order, its values mapped by JetValue; nullopt when the
    // file has no such table. Throws AppError when the table cannot be read.
    std::optional<AccessTable> readTable(const QString& name);

    // A text or memo longer than this (in UTF-8 bytes) is refused rather than cut short.
    static constexpr std::size_t textLimit = 1024 * 1024;

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_path;
};
