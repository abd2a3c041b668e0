/*
 * Recognises an SQLite 3 file by its first 16 bytes; an unreadable or shorter file does not match.
 */
#include "SqliteHeader.h"

#include <QByteArrayView>
#include <QFile>

namespace {

// The explicit length keeps the final zero byte in the comparison.
constexpr QByteArrayView magic("SQLite format 3\0", 16);

} // namespace

bool SqliteHeader::matches(const QByteArray& head)
{
    return head.startsWith(magic);
}

bool SqliteHeader::isSqliteFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && matches(file.read(magic.size()));
}
