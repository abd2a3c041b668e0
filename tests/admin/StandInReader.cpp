// stand_in_reader: the tests' stand-in Access reader where there is no /bin/sh (Windows). A copy
// named NAME.exe does what the shell line in NAME.exe.sh beside it would: only the few commands
// the tests give their stand-ins; any other line fails loudly.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

// Sets rest only when the prefix matches. A text shorter than the prefix does not match.
bool startsWith(const std::string& text, const char* prefix, std::string& rest)
{
    const std::size_t length = std::strlen(prefix);
    if (text.compare(0, length, prefix) != 0)
        return false;
    rest = text.substr(length);
    return true;
}

// The text between single quotes, as the shell takes it.
bool quoted(const std::string& word, std::string& text)
{
    // The size test keeps a single quote mark on its own from counting as both the opening and the
    // closing one.
    if (word.size() < 2 || word.front() != '\'' || word.back() != '\'')
        return false;
    text = word.substr(1, word.size() - 2);
    return true;
}

// Flushes after each block, so a failure to deliver the bytes shows up in this result.
bool write(const std::string& bytes)
{
    return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size() && std::fflush(stdout) == 0;
}

// printf's escapes: \NNN in octal and \\.
std::string unescaped(const std::string& format)
{
    std::string bytes;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '\\' || i + 1 == format.size()) {
            bytes += format[i];
            continue;
        }
        if (format[i + 1] == '\\') {
            bytes += '\\';
            ++i;
            continue;
        }
        int value = 0;
        std::size_t digits = 0;
        // Takes at most three digits, as printf does: \0011 gives the byte 1 followed by the
        // character 1.
        while (digits < 3 && i + 1 + digits < format.size() && format[i + 1 + digits] >= '0' &&
               format[i + 1 + digits] <= '7') {
            value = value * 8 + (format[i + 1 + digits] - '0');
            ++digits;
        }
        // Before any other character the backslash stays, and the next round copies that character
        // as it is.
        if (digits == 0) {
            bytes += '\\';
            continue;
        }
        bytes += static_cast<char>(value);
        // Leaves i on the last digit; the loop's own step then moves past it.
        i += digits;
    }
    return bytes;
}

// Gives the command line stored beside this program, or an empty string when it cannot be read,
// which main then refuses like any unknown line.
std::string ownScript()
{
    char path[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path that does not fit is cut and reported with the full buffer size, so that length
    // counts as a failure.
    if (length == 0 || length >= sizeof path)
        return {};
    std::FILE* file = std::fopen((std::string(path, length) + ".sh").c_str(), "rb");
    if (!file)
        return {};
    std::string text;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, n);
    std::fclose(file);
    // The script is written with a line end. Left in place, it would hide the closing quote from
    // quoted and break the exact comparison in main.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

} // namespace

int main()
{
    // In text mode Windows would write each LF byte as CR LF and so change binary output such as
    // the encoded CBOR.
    _setmode(_fileno(stdout), _O_BINARY);
    const std::string line = ownScript();
    std::string rest;
    std::string text;
    if (startsWith(line, "exec cat ", rest) && quoted(rest, text)) {
        std::FILE* file = std::fopen(text.c_str(), "rb");
        if (!file)
            return 1;
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
            if (!write(std::string(buffer, n)))
                return 1;
        std::fclose(file);
        return 0;
    }
    // Ends the process by an unhandled exception, so the caller sees a crash and not an ordinary
    // exit status.
    if (line == "kill -SEGV $$")
        RaiseException(EXCEPTION_ACCESS_VIOLATION, EXCEPTION_NONCONTINUABLE, 0, nullptr);
    if (startsWith(line, "printf ", rest) && quoted(rest, text))
        return write(unescaped(text)) ? 0 : 1;
    if (startsWith(line, "exit ", rest))
        return std::atoi(rest.c_str());
    if (startsWith(line, "exec sleep ", rest)) {
        // The command counts in seconds, Sleep in milliseconds.
        Sleep(static_cast<DWORD>(std::atoi(rest.c_str())) * 1000);
        return 0;
    }
    std::fprintf(stderr, "stand_in_reader: no Windows form for: %s\n", line.c_str());
    return 125;
}
