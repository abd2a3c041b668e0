/*
 * Opens an existing file in the constructor and holds it until the destructor, as a native handle
 * on Windows and a descriptor elsewhere. A failed open shows only through isOpen(), which the
 * destructor and readAll() ask first.
 */
#include "HeldFile.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
DWORD shareMode(HeldFile::Sharing sharing)
{
    switch (sharing) {
    case HeldFile::Sharing::Nothing:
        return 0;
    case HeldFile::Sharing::Reading:
        return FILE_SHARE_READ;
    case HeldFile::Sharing::ReadingAndWriting:
        return FILE_SHARE_READ | FILE_SHARE_WRITE;
    case HeldFile::Sharing::ReadingWritingDelete:
        break;
    }
    return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
}

HANDLE handleOf(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}
#endif

} // namespace

HeldFile::HeldFile(const QString& path, Sharing sharing)
{
#ifdef Q_OS_WIN
    const std::wstring name = path.toStdWString();
    // OPEN_EXISTING never creates the file: a missing one leaves INVALID_HANDLE_VALUE here.
    m_handle =
        reinterpret_cast<qintptr>(CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, shareMode(sharing),
                                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
#else
    Q_UNUSED(sharing);
    m_handle = ::open(QFile::encodeName(path).constData(), O_RDWR);
#endif
}

HeldFile::~HeldFile()
{
    if (!isOpen())
        return;
#ifdef Q_OS_WIN
    CloseHandle(handleOf(m_handle));
#else
    ::close(static_cast<int>(m_handle));
#endif
}

bool HeldFile::isOpen() const
{
#ifdef Q_OS_WIN
    return handleOf(m_handle) != INVALID_HANDLE_VALUE;
#else
    // A failed open() gives -1; 0 is a valid descriptor.
    return m_handle >= 0;
#endif
}

QByteArray HeldFile::readAll() const
{
    QByteArray bytes;
    if (!isOpen())
        return bytes;
    char block[65536];
#ifdef Q_OS_WIN
    // ReadFile moves the handle's position, so without this a second call would start at the end.
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handleOf(m_handle), start, nullptr, FILE_BEGIN))
        return bytes;
    DWORD read = 0;
    while (ReadFile(handleOf(m_handle), block, sizeof block, &read, nullptr) && read > 0)
        bytes.append(block, qsizetype(read));
#else
    // pread leaves the descriptor's position alone, so the offset is counted here: 70000 bytes
    // come as 65536, then 4464, then 0. An error also ends the loop, keeping the bytes already
    // read.
    off_t offset = 0;
    ssize_t read = 0;
    while ((read = ::pread(static_cast<int>(m_handle), block, sizeof block, offset)) > 0) {
        bytes.append(block, qsizetype(read));
        offset += read;
    }
#endif
    return bytes;
}
