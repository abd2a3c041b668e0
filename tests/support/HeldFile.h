// A file that another program has open, as Windows sees one: its handle's share mode says what
// everybody else may still do with the file (read, write, rename or delete it) while it is held.
// Elsewhere the same open file, which keeps nobody out.
#pragma once

#include <QByteArray>
#include <QString>

class HeldFile
{
public:
    enum class Sharing {
        Nothing,             // share mode 0
        Reading,             // FILE_SHARE_READ
        ReadingAndWriting,   // FILE_SHARE_READ | FILE_SHARE_WRITE, as most programs (and QFile) open
        ReadingWritingDelete // FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE
    };

    // Opens path for reading and writing with that share mode.
    HeldFile(const QString& path, Sharing sharing);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

    bool isOpen() const;
    // The whole file as this handle sees it now.
    QByteArray readAll() const;

private:
    qintptr m_handle;
};
