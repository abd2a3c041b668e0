#include "admin/StandardStream.h"

#include "admin/ConsoleText.h"

#include <algorithm>

#ifdef Q_OS_WIN
#include <io.h>
#include <qt_windows.h>
#endif

StandardStream::StandardStream(std::FILE* stream) : m_stream(stream)
{
#ifdef Q_OS_WIN
    // A console answers GetConsoleMode; a file, a pipe or NUL does not.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode))
        m_console = handle;
#endif
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 StandardStream::readData(char* data, qint64 maxSize)
{
    Q_UNUSED(data);
    Q_UNUSED(maxSize);
    return -1;
}

qint64 StandardStream::writeData(const char* data, qint64 size)
{
    // A control that a message quotes of a file, or that came in by any other way, is shown.
    const QString text = ConsoleText::lines(QString(m_decoder.decode(QByteArrayView(data, size))));
#ifdef Q_OS_WIN
    if (m_console) {
        // UTF-8 bytes written to a console are read in its code page (Big5 in Taiwan, or 1252)
        // and come out garbled; the text itself is shown as it is.
        for (qsizetype done = 0; done < text.size();) {
            qsizetype part = std::min<qsizetype>(text.size() - done, 8192);
            // Never half of a character outside the first 65,536.
            if (done + part < text.size() && text.at(done + part - 1).isHighSurrogate())
                --part;
            DWORD written = 0;
            if (!WriteConsoleW(m_console, text.utf16() + done, static_cast<DWORD>(part), &written, nullptr) ||
                written == 0)
                return -1;
            done += written;
        }
        return size;
    }
#endif
    // The C stream keeps what fwrite takes in its buffer: a full disk or a closed pipe shows only
    // at the flush.
    const QByteArray bytes = m_encoder.encode(text);
    const auto length = static_cast<std::size_t>(bytes.size());
    const std::size_t written = std::fwrite(bytes.constData(), 1, length, m_stream);
    const bool flushed = std::fflush(m_stream) == 0;
    return written == length && flushed ? size : -1;
}
