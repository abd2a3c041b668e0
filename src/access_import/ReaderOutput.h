// What the reader process hands back: the tables asked for, or the reason it could not read them.
#pragma once

#include "AccessTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

struct ReaderOutput
{
    // Empty when the file was read; otherwise why not, in words for the user.
    QString error;
    int jetVersion = 0;     // 0 Jet 3, 1 Jet 4, 2 and above ACE (Access 2007 and later)
    QStringList tableNames; // every user table of the file, in catalogue order
    // One entry per table asked for, in the order asked; nullopt when the file has no such table.
    std::vector<std::optional<AccessTable>> tables;

    QByteArray encode() const;
    // Nullopt when the bytes are not one whole, well-formed output (a reader that died half way).
    static std::optional<ReaderOutput> decode(const QByteArray& bytes);
};
