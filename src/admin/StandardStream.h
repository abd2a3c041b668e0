// Standard output or standard error as a device for the admin tool's text streams. On a Windows
// console the text goes in as text (WriteConsoleW), so that the console shows the Chinese whatever
// its code page (950, 1252, ...), and nothing of the console's own setting changes; to a file or a
// pipe, and on other systems, the UTF-8 bytes go out through the C stream as they always have.
// Whichever way, no character a terminal would obey rather than show leaves raw (the line feed
// aside): whatever a message quotes of a file is shown as ConsoleText::lines shows it.
#pragma once

#include <QIODevice>
#include <QStringDecoder>
#include <QStringEncoder>
#include <cstdio>

class StandardStream : public QIODevice
{
public:
    // stdout or stderr; the device is open for writing.
    explicit StandardStream(std::FILE* stream);

    bool isSequential() const override { return true; }
    // Whether the text goes to a console as text.
    bool isConsole() const { return m_console != nullptr; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    std::FILE* m_stream;
    void* m_console = nullptr;
    // A character whose bytes two writes split is kept until the rest comes.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    QStringEncoder m_encoder{QStringEncoder::Utf8};
};
