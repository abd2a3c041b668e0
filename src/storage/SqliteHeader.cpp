#include "storage/SqliteHeader.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QByteArrayView magic("SQLite format 3\0", 16);

} // namespace

bool SqliteHeader::matches(const QByteArray& head)
{
    return head.startsWith(magic);
}

bool SqliteHeader::isSqliteFile(const QString& path)
{
    // A pipe would wait for a writer, and a device may never end: neither is a database.
    if (!QFileInfo(path).isFile())
        return false;
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && matches(file.read(magic.size()));
}
