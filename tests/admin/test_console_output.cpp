// The admin tool's messages in a Windows console whose code page is not UTF-8 (950 in Taiwan, 1252
// in the West): the console shows the Chinese text. The tool runs in a pseudo console, and what
// that console draws is read back as a terminal would show it. (Written to a pipe, the same
// messages stay UTF-8 bytes: the other admin tests read them so.)
#include "admin/AdminProgram.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <qt_windows.h>
#include <thread>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Set for this program run again inside the console: the code page to give that console.
const char* const codePageVariable = "CLASSROOM_TEST_CONSOLE_CODE_PAGE";

#ifdef Q_OS_WIN
// mingw-w64's headers lack the pseudo console's names before Windows 10 1809.
using PseudoConsole = void*;
constexpr DWORD_PTR pseudoConsoleAttribute = 0x00020016; // PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
using CreatePseudoConsoleFunction = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, PseudoConsole*);
using ClosePseudoConsoleFunction = void(WINAPI*)(PseudoConsole);

// Inside the console: standard output and error are pointed at it, as a program started there
// has them, and the admin tool runs as its main() would.
int runInConsole(int argc, char* argv[], UINT codePage)
{
    SetConsoleOutputCP(codePage);
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE)
        return 90;
    const int descriptor = _open_osfhandle(reinterpret_cast<intptr_t>(console), _O_TEXT);
    if (descriptor < 0 || _dup2(descriptor, 1) != 0 || _dup2(descriptor, 2) != 0)
        return 91;
    SetStdHandle(STD_OUTPUT_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(1)));
    SetStdHandle(STD_ERROR_HANDLE, reinterpret_cast<HANDLE>(_get_osfhandle(2)));
    return AdminProgram::main(argc, argv);
}

// What a terminal shows of the console's output: its text without the escape sequences that
// place the cursor and colour the cells.
QString shownText(const QByteArray& output)
{
    static const QRegularExpression escapes(
        u"\\x1b(\\[[0-?]*[ -/]*[@-~]|\\][^\\x07\\x1b]*(\\x07|\\x1b\\\\)|.)"_s);
    QString text = QString::fromUtf8(output);
    text.remove(escapes);
    text.remove(u'\r');
    return text;
}

struct ConsoleRun
{
    QString failure; // why it could not run, else empty
    DWORD exitCode = 0;
    QString shown;
};

// This program run again with arguments, in a new pseudo console of that code page.
ConsoleRun runInPseudoConsole(UINT codePage, const QStringList& arguments)
{
    ConsoleRun run;
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const auto createConsole = reinterpret_cast<CreatePseudoConsoleFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
    const auto closeConsole = reinterpret_cast<ClosePseudoConsoleFunction>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
    if (!createConsole || !closeConsole) {
        run.failure = u"this system has no pseudo console (Windows 10 1809 and later have one)"_s;
        return run;
    }
    HANDLE inputRead = nullptr, inputWrite = nullptr, outputRead = nullptr, outputWrite = nullptr;
    if (!CreatePipe(&inputRead, &inputWrite, nullptr, 0) ||
        !CreatePipe(&outputRead, &outputWrite, nullptr, 0)) {
        run.failure = u"no pipes for the pseudo console"_s;
        return run;
    }
    PseudoConsole console = nullptr;
    // Wide enough that no message wraps.
    if (FAILED(createConsole(COORD{250, 60}, inputRead, outputWrite, 0, &console))) {
        run.failure = u"CreatePseudoConsole failed"_s;
        return run;
    }
    QByteArray output;
    std::thread reader([outputRead, &output] {
        char block[4096];
        DWORD read = 0;
        while (ReadFile(outputRead, block, sizeof block, &read, nullptr) && read > 0)
            output.append(block, qsizetype(read));
    });

    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<std::byte> list(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    InitializeProcThreadAttributeList(attributes, 1, 0, &size);
    UpdateProcThreadAttribute(attributes, 0, pseudoConsoleAttribute, console, sizeof console, nullptr,
                              nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.lpAttributeList = attributes;
    QString commandLine = u'"' + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()) + u'"';
    for (const QString& argument : arguments)
        commandLine += u" \""_s + argument + u'"';
    std::wstring line = commandLine.toStdWString();
    qputenv(codePageVariable, QByteArray::number(codePage));
    PROCESS_INFORMATION process{};
    const bool started =
        CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, EXTENDED_STARTUPINFO_PRESENT, nullptr,
                       nullptr, &startup.StartupInfo, &process);
    qunsetenv(codePageVariable);
    if (started) {
        if (WaitForSingleObject(process.hProcess, 60000) != WAIT_OBJECT_0)
            run.failure = u"the tool did not end within a minute"_s;
        GetExitCodeProcess(process.hProcess, &run.exitCode);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        Sleep(300); // the console draws what is left
    } else {
        run.failure = u"CreateProcessW failed"_s;
    }
    closeConsole(console);
    CloseHandle(inputRead);
    CloseHandle(outputWrite);
    reader.join();
    CloseHandle(inputWrite);
    CloseHandle(outputRead);
    DeleteProcThreadAttributeList(attributes);
    run.shown = shownText(output);
    return run;
}
#endif

} // namespace

class TestConsoleOutput : public QObject
{
    Q_OBJECT

private slots:
    void chineseInAConsole_data()
    {
        QTest::addColumn<uint>("codePage");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        for (const uint codePage : {950u, 1252u}) {
            QTest::addRow("%u, an error on standard error", codePage)
                << codePage << QStringList{u"frobnicate"_s} << 2 << u"錯誤：沒有「frobnicate」這個命令。"_s;
            QTest::addRow("%u, help on standard output", codePage)
                << codePage << QStringList{u"help"_s} << 0
                << u"用法：classroom-assets-admin 命令 [選項] [引數]"_s;
            QTest::addRow("%u, a file named in Chinese", codePage)
                << codePage << QStringList{u"check"_s, u"{dir}\\舊的資料庫.mdb"_s} << 1
                << u"檢查資料庫「{dir}\\舊的資料庫.mdb」"_s;
        }
    }

    void chineseInAConsole()
    {
#ifndef Q_OS_WIN
        QSKIP(
            "only a Windows console reads the bytes in a code page of its own; a terminal here takes UTF-8");
#else
        QFETCH(uint, codePage);
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, shown);
        const QTemporaryDir dir;
        const QString folder = QDir::toNativeSeparators(dir.path());
        arguments.replaceInStrings(u"{dir}"_s, folder);
        shown.replace(u"{dir}"_s, folder);

        const ConsoleRun run = runInPseudoConsole(codePage, arguments);

        if (!run.failure.isEmpty())
            QFAIL(qPrintable(run.failure));
        QCOMPARE(int(run.exitCode), status);
        QVERIFY2(run.shown.contains(shown), run.shown.toUtf8().toPercentEncoding(" \n").constData());
#endif
    }
};

int main(int argc, char* argv[])
{
#ifdef Q_OS_WIN
    if (const QByteArray codePage = qgetenv(codePageVariable); !codePage.isEmpty())
        return runInConsole(argc, argv, codePage.toUInt());
#endif
    QCoreApplication app(argc, argv);
    TestConsoleOutput test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_console_output.moc"
