// classroom-assets-import: reads tables of an Access file and writes them to its standard output
// for the program that started it. Run by the program, never by hand: the reading happens here so
// that a damaged file that crashes libmdb cannot take the program down with it.
#include "access_import/AccessReader.h"
#include "access_import/ReaderOutput.h"
#include "storage/AppError.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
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

// Far more than any classroom's file needs (100,000 records read in a tenth of a second); only a
// damaged file that sends libmdb into a loop reaches it, with nobody left to stop it.
constexpr int cpuSeconds = 60;

// A reader whose parent is killed would go on alone, holding the file, until its own end: it dies
// with the parent instead. (On Windows the parent's job object does the same.)
void dieWithParent()
{
#ifdef Q_OS_LINUX
    const pid_t seenAtStart = getppid();
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have died before that line, and the reader then already belongs to another
    // process: the parent names itself, and a reader started by hand compares with its start.
    const QByteArray named = qgetenv("CLASSROOM_ASSETS_IMPORT_PARENT");
    bool ok = false;
    const long long expected = named.toLongLong(&ok);
    if (getppid() != (ok ? pid_t(expected) : seenAtStart))
        _exit(4);
#endif
}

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
    // Its own limit, whatever the parent's watch: SIGXCPU at the soft limit, SIGKILL a little later.
    const rlimit cpu{rlim_t(cpuSeconds), rlim_t(cpuSeconds + 5)};
    setrlimit(RLIMIT_CPU, &cpu);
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
    dieWithParent();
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
