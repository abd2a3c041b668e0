// classroom-assets-import: reads tables of an Access file and writes them to its standard output
// for the program that started it. Run by the program, never by hand: the reading happens here so
// that a damaged file that crashes libmdb cannot take the program down with it.
#include "AccessReader.h"
#include "AppError.h"
#include "ReaderOutput.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif
#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ADDRESS_SANITIZER_BUILD 1
#endif
#endif
#ifndef ADDRESS_SANITIZER_BUILD
#define ADDRESS_SANITIZER_BUILD 0
#endif

namespace {

void limitResources()
{
#ifdef Q_OS_UNIX
    // A damaged length field can make libmdb ask for gigabytes: fail fast instead of swapping, and
    // leave no core file behind when it crashes. (Not under AddressSanitizer, whose shadow memory
    // alone is terabytes of address space; it has its own limit on what one allocation may ask.)
#if !defined(__SANITIZE_ADDRESS__) && !ADDRESS_SANITIZER_BUILD
    constexpr rlim_t memoryLimit = rlim_t(1024) * 1024 * 1024;
    const rlimit memory{memoryLimit, memoryLimit};
    setrlimit(RLIMIT_AS, &memory);
#endif
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
#endif
}

int writeOutput(const QByteArray& bytes, bool read)
{
#ifdef Q_OS_WIN
    // In text mode every line feed byte of the output would go out as CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const bool written =
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stdout) == std::size_t(bytes.size()) &&
        std::fflush(stdout) == 0;
    if (!written)
        return 3;
    return read ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    limitResources();
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (arguments.isEmpty() || arguments.first().startsWith(u'-')) {
        std::fputs("usage: classroom-assets-import ACCESS-FILE [TABLE...]\n"
                   "Writes the tables (all user tables when none is named) to standard output.\n"
                   "It is run by classroom-assets and classroom-assets-admin.\n",
                   stderr);
        return 2;
    }

    // Written as the tables are read, into memory: a file found damaged half way still gets one
    // whole answer, the reason, and none of what was read before it.
    try {
        AccessReader reader(arguments.first());
        const QStringList names = reader.tableNames();
        ReaderOutputWriter output;
        output.begin(reader.jetVersion(), names);
        for (const QString& table : arguments.size() > 1 ? arguments.mid(1) : names) {
            if (!reader.readTable(table, output))
                output.missingTable();
        }
        return writeOutput(output.finish(), true);
    } catch (const AppError& e) {
        return writeOutput(ReaderOutputWriter::failure(e.description()), false);
    }
}
