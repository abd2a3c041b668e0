#include "access_import/AccessReadProcess.h"

#include "storage/AppError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>

#ifdef Q_OS_WIN
#include <qt_windows.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// Far above any classroom's records; a reader that writes more has gone astray.
constexpr qsizetype outputLimit = qsizetype(512) * 1024 * 1024;

QString& helperOverride()
{
    static QString path;
    return path;
}

std::chrono::milliseconds& timeLimitSetting()
{
    static std::chrono::milliseconds limit = std::chrono::seconds(60);
    return limit;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

AppError damaged(const QString& file, const QString& what)
{
    return AppError(ErrorNumber::NotADatabase,
                    u"無法讀取 Access 檔「%1」：%2檔案可能已損壞。"_s.arg(shown(file), what));
}

void stop(QProcess& child)
{
    child.kill();
    child.waitForFinished(5000);
}

#ifdef Q_OS_WIN
// Windows has no setrlimit, and a process there does not end with its parent: the reader runs in a
// job that limits its memory and its processor time (as the reader limits its own address space
// and processor time elsewhere), ends it at a crash without an error report waiting for somebody
// to close it, and ends it when this process lets go of the job, by dying too.
class ReaderJob
{
public:
    explicit ReaderJob(QProcess& child) : m_job(CreateJobObjectW(nullptr, nullptr))
    {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_DIE_ON_UNHANDLED_EXCEPTION |
            JOB_OBJECT_LIMIT_PROCESS_MEMORY | JOB_OBJECT_LIMIT_PROCESS_TIME;
        limits.ProcessMemoryLimit = SIZE_T(1024) * 1024 * 1024;
        // In units of 100 ns: the same 60 s the reader sets itself elsewhere.
        limits.BasicLimitInformation.PerProcessUserTimeLimit.QuadPart = LONGLONG(60) * 10000000;
        if (m_job &&
            !SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
            CloseHandle(m_job);
            m_job = nullptr;
        }
        // Started suspended, so that it reads nothing before it is in the job.
        child.setCreateProcessArgumentsModifier([this](QProcess::CreateProcessArguments* arguments) {
            arguments->flags |= CREATE_SUSPENDED;
            m_started = arguments->processInformation;
        });
    }
    ~ReaderJob()
    {
        if (m_job)
            CloseHandle(m_job);
    }
    ReaderJob(const ReaderJob&) = delete;
    ReaderJob& operator=(const ReaderJob&) = delete;

    // Once started: puts the reader in the job and lets it run. Where the job cannot be had (an
    // older Windows, inside a job that forbids another), it runs without, as without setrlimit.
    void admit()
    {
        if (!m_started || !m_started->hThread)
            return;
        if (m_job)
            AssignProcessToJobObject(m_job, m_started->hProcess);
        ResumeThread(m_started->hThread);
    }

private:
    HANDLE m_job;
    // Filled by CreateProcess; QProcess keeps it, with the thread's handle, while the child lives.
    PROCESS_INFORMATION* m_started = nullptr;
};
#endif

} // namespace

QString AccessReadProcess::helperProgram()
{
    if (!helperOverride().isEmpty())
        return helperOverride();
    return helperProgramFor(QCoreApplication::applicationDirPath());
}

QString AccessReadProcess::helperProgramFor(const QString& programFolder)
{
    QString name = u"classroom-assets-import"_s;
#ifdef Q_OS_WIN
    name += u".exe"_s;
#endif
    const QString beside = programFolder + u'/' + name;
    // An installed program lives in bin/ and its helper, which no one starts by hand, in
    // libexec/classroom-assets/ beside it (Debian's /usr/libexec); a build tree and the Windows
    // folder keep both together.
    const QString installed = QDir::cleanPath(programFolder + u"/../libexec/classroom-assets/"_s + name);
    for (const QString& candidate : {beside, installed}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable())
            return candidate;
    }
    return beside;
}

void AccessReadProcess::setHelperProgram(const QString& path)
{
    helperOverride() = path;
}

std::chrono::milliseconds AccessReadProcess::defaultTimeLimit()
{
    return timeLimitSetting();
}

void AccessReadProcess::setDefaultTimeLimit(std::chrono::milliseconds limit)
{
    timeLimitSetting() = limit;
}

ReaderOutput AccessReadProcess::read(const QString& accessFile, const QStringList& tables,
                                     std::optional<std::chrono::milliseconds> limit)
{
    const std::chrono::milliseconds timeLimit = limit.value_or(defaultTimeLimit());
    const QString program = helperProgram();
    if (!QFileInfo(program).isExecutable())
        throw AppError(ErrorNumber::CannotOpen,
                       u"找不到讀取 Access 檔的程式「%1」，請重新安裝本程式。"_s.arg(shown(program)));

    QProcess child;
    child.setProgram(program);
    // An absolute path: a file named "-x" is never taken for an option.
    child.setArguments(QStringList{QFileInfo(accessFile).absoluteFilePath()} + tables);
    child.setStandardInputFile(QProcess::nullDevice());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"MDBICONV"_s);
    // The reader ends itself when this process is gone (Linux); it checks it still has this parent.
    environment.insert(u"CLASSROOM_ASSETS_IMPORT_PARENT"_s,
                       QString::number(QCoreApplication::applicationPid()));
    child.setProcessEnvironment(environment);
#ifdef Q_OS_WIN
    ReaderJob job(child);
#endif
    child.start(QIODevice::ReadOnly);
    if (!child.waitForStarted(30000))
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法啟動讀取 Access 檔的程式「%1」：%2"_s.arg(shown(program), child.errorString()));
#ifdef Q_OS_WIN
    job.admit();
#endif

    const QDeadlineTimer deadline(timeLimit);
    QByteArray output;
    while (child.state() != QProcess::NotRunning) {
        child.waitForFinished(int(std::min<qint64>(200, std::max<qint64>(1, deadline.remainingTime()))));
        output += child.readAllStandardOutput();
        // Only the last words matter, and only to someone looking into a failure.
        child.readAllStandardError();
        if (output.size() > outputLimit) {
            stop(child);
            throw damaged(accessFile, u"讀取的結果大得不合理。"_s);
        }
        if (child.state() != QProcess::NotRunning && deadline.hasExpired()) {
            stop(child);
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeLimit).count();
            throw damaged(accessFile, u"讀取超過 %1 秒仍未完成，已經停止。"_s.arg(seconds));
        }
    }
    output += child.readAllStandardOutput();

    if (child.exitStatus() != QProcess::NormalExit)
        throw damaged(accessFile, u"讀取的程式意外結束。"_s);
    const std::optional<ReaderOutput> result = ReaderOutput::decode(output);
    if (!result || (child.exitCode() == 0) != result->error.isEmpty() || child.exitCode() > 1)
        throw damaged(accessFile, u"讀取的結果不完整。"_s);
    if (!result->error.isEmpty())
        throw AppError(ErrorNumber::NotADatabase, result->error);
    if (!tables.isEmpty() && result->tables.size() != std::size_t(tables.size()))
        throw damaged(accessFile, u"讀取的結果不完整。"_s);
    return *result;
}
