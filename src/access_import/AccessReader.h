// Reads the tables of an Access file (Jet 3, Jet 4 or ACE) with libmdb; the texts of Jet 4 and ACE
// files it converts itself (JetText), every character kept. Run it only in the reader process:
// libmdb is C code reading a file from outside, and a damaged file can crash it.
#pragma once

#include "access_import/AccessTable.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class AccessReader
{
public:
    // Opens the file for reading only. Throws AppError when it is no Access file libmdb can read,
    // or one locked by a password or encryption.
    explicit AccessReader(const QString& path);
    ~AccessReader();
    AccessReader(const AccessReader&) = delete;
    AccessReader& operator=(const AccessReader&) = delete;

    int jetVersion() const; // 0 Jet 3, 1 Jet 4, 2 to 6 ACE (Access 2007 to 2019)
    // The user tables (no system or linked tables), in catalogue order.
    QStringList tableNames() const;
    // Every record of the table, in stored order, its values mapped by JetValue; nullopt when the
    // file has no such table. A value some of whose characters cannot be carried is kept with
    // those replaced and listed in the table's losses. Throws AppError when the table cannot be
    // read.
    std::optional<AccessTable> readTable(const QString& name);
    // The same, handed to sink value by value as it is read; false when the file has no such table.
    bool readTable(const QString& name, AccessRowSink& sink);

    // A text or memo longer than this (in UTF-8 bytes) is refused rather than cut short.
    static constexpr std::size_t textLimit = 1024 * 1024;

    // Why a file with a database password or encryption is not read.
    static QString lockedMessage(const QString& path);

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    QString m_path;
};
