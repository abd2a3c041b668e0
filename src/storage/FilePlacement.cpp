#include "storage/FilePlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QUuid>
#include <algorithm>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <cstddef>
#include <cstring>
#include <qt_windows.h>
#include <vector>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

std::function<bool(FilePlacement::Step)>& refusal()
{
    static std::function<bool(FilePlacement::Step)> refuse;
    return refuse;
}

bool refused(FilePlacement::Step step)
{
    return refusal() && refusal()(step);
}

std::filesystem::path native(const QString& path)
{
    return std::filesystem::path(path.toStdU16String());
}

#ifdef Q_OS_WIN
std::wstring windowsPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()).toStdWString();
}

// FileRenameInfoEx, which mingw-w64's headers leave out.
constexpr auto fileRenameInfoEx = static_cast<FILE_INFO_BY_HANDLE_CLASS>(22);

// The rename NTFS has had since Windows 10 (1607): like POSIX rename(), it replaces a file that
// other programs have open with FILE_SHARE_DELETE, and they go on reading the old file. False,
// with the reason in GetLastError(), also where the system or the file system lacks it.
bool renameAsPosix(const std::wstring& from, const std::wstring& to)
{
    const HANDLE file = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    // The new name runs on past the end of the structure.
    std::vector<std::byte> buffer(sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t));
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
    info->Flags = FILE_RENAME_FLAG_REPLACE_IF_EXISTS | FILE_RENAME_FLAG_POSIX_SEMANTICS;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, to.c_str(), info->FileNameLength);
    const bool renamed =
        SetFileInformationByHandle(file, fileRenameInfoEx, info, static_cast<DWORD>(buffer.size())) != 0;
    const DWORD error = GetLastError();
    // The file under its new name, with its new entry, put on the disk.
    if (renamed)
        FlushFileBuffers(file);
    CloseHandle(file);
    SetLastError(error);
    return renamed;
}

// What kept a rename from replacing a file, in words.
QString replaceFailure(DWORD error)
{
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return u"另一個程式正開著這個檔案。"_s;
    case ERROR_ACCESS_DENIED:
        // Also what a file open in another program gives where the rename is the classic one.
        return FilePlacement::heldReason();
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return FilePlacement::diskFullReason();
    default:
        return qt_error_string(static_cast<int>(error));
    }
}
#endif

#ifdef Q_OS_UNIX
bool syncDescriptor(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return ::close(fd) == 0 && synced;
}
#endif

} // namespace

QString FilePlacement::partialBeside(const QString& path)
{
    const QFileInfo target(path);
    return target.absolutePath() + u"/."_s + target.fileName() + u'.' +
           QUuid::createUuid().toString(QUuid::Id128) + u".partial"_s;
}

void FilePlacement::removePartial(const QString& partial)
{
    QFile::remove(partial);
    QFile::remove(partial + u"-journal"_s);
}

QStringList FilePlacement::leftoverPartials(const QString& path)
{
    const QFileInfo target(path);
    // Exactly the names partialBeside gives (the id is a 128-bit one in 32 hex digits), so that a
    // file of anybody else's is never taken.
    const QRegularExpression own(
        QRegularExpression::anchoredPattern(u"\\."_s + QRegularExpression::escape(target.fileName()) +
                                            u"\\.[0-9a-f]{32}\\.partial(-journal)?"_s));
    const QDir folder(target.absolutePath());
    QStringList found;
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDir::Name)) {
        if (own.match(name).hasMatch())
            found.append(folder.filePath(name));
    }
    return found;
}

void FilePlacement::removeLeftoverPartials(const QString& path)
{
    for (const QString& leftover : leftoverPartials(path))
        QFile::remove(leftover);
}

QString FilePlacement::freeName(const QString& path, const QString& suffix)
{
    QString name = path + suffix;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + suffix + u'-' + QString::number(n);
    return name;
}

bool FilePlacement::keepAs(const QString& path, const QString& keep)
{
    if (QFileInfo::exists(keep) || refused(Step::KeepAs))
        return false;
    // On Windows this is CreateHardLinkW: NTFS has links; FAT and exFAT (most USB sticks) have
    // none, and get the copy.
    std::error_code error;
    std::filesystem::create_hard_link(native(path), native(keep), error);
    if (!error)
        return true;
    return QFile::copy(path, keep);
}

bool FilePlacement::replace(const QString& from, const QString& to, QString* why)
{
    if (refused(Step::Replace)) {
        if (why)
            *why = u"檔案系統拒絕取代這個檔案。"_s;
        return false;
    }
#ifdef Q_OS_WIN
    if (!replaceable(to, why))
        return false;
    const std::wstring source = windowsPath(from);
    const std::wstring target = windowsPath(to);
    bool replaced = renameAsPosix(source, target);
    DWORD error = replaced ? ERROR_SUCCESS : GetLastError();
    if (!replaced && (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
                      error == ERROR_INVALID_FUNCTION || error == ERROR_CALL_NOT_IMPLEMENTED)) {
        // No such rename here (Windows before 10, FAT and exFAT, Wine): the classic one, which any
        // other program's handle on the file refuses. Never with MOVEFILE_COPY_ALLOWED, as
        // std::filesystem::rename asks: a copy is not one step. from is always beside to, so this
        // is a rename within the volume, which NTFS makes at once; WRITE_THROUGH returns only once
        // it is on the disk.
        replaced = MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        error = replaced ? ERROR_SUCCESS : GetLastError();
    }
    if (!replaced && why)
        *why = replaceFailure(error);
    return replaced;
#else
    std::error_code error;
    std::filesystem::rename(native(from), native(to), error);
    if (error && why)
        *why = error == std::errc::no_space_on_device ? diskFullReason()
                                                      : QString::fromStdString(error.message());
    return !error;
#endif
}

bool FilePlacement::placeNew(const QString& from, const QString& to)
{
    // QFile::rename never replaces a file.
    return !refused(Step::PlaceNew) && QFile::rename(from, to);
}

void FilePlacement::setRefusalForTests(std::function<bool(Step)> refuse)
{
    refusal() = std::move(refuse);
}

bool FilePlacement::replaceable(const QString& path, QString* why)
{
#ifdef Q_OS_WIN
    // Windows never replaces a file with the read-only attribute (Wine running as root does): asked
    // first, for the same answer everywhere and a reason in words.
    const DWORD attributes = GetFileAttributesW(windowsPath(path).c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        if (why)
            *why = readOnlyReason();
        return false;
    }
#else
    // A rename asks only the folder: the file's own mode keeps nobody from replacing it.
    Q_UNUSED(path);
    Q_UNUSED(why);
#endif
    return true;
}

QString FilePlacement::readOnlyReason()
{
    return u"這個檔案設成唯讀，不會取代它。"_s;
}

QString FilePlacement::heldReason()
{
    return u"這個檔案可能正被另一個程式開著，或是沒有取代它的權限。"_s;
}

QString FilePlacement::diskFullReason()
{
    return u"磁碟已滿，寫不下這個檔案。"_s;
}

bool FilePlacement::lacksRoom(const QString& path, qint64 needed)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    const qint64 room = disk.isValid() ? disk.bytesAvailable() : -1;
    return room >= 0 && room < needed;
}

bool FilePlacement::syncToDisk(const QString& path)
{
#ifdef Q_OS_UNIX
    const bool file = syncDescriptor(path, O_RDONLY);
    // Some file systems cannot flush a folder; the file's own bytes are what may be lost.
    syncDescriptor(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
    return file;
#elif defined(Q_OS_WIN)
    // FlushFileBuffers needs a handle that may write; shared every way, so that it neither blocks
    // nor waits for another program that has the file open (then, or on a read-only file, it
    // flushes nothing). Windows cannot flush a folder: replace() puts the folder's new entry on
    // the disk itself, through the renamed file or MOVEFILE_WRITE_THROUGH.
    const HANDLE file = CreateFileW(windowsPath(path).c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_SHARING_VIOLATION || GetLastError() == ERROR_ACCESS_DENIED;
    const bool flushed = FlushFileBuffers(file) != 0;
    CloseHandle(file);
    return flushed;
#else
    Q_UNUSED(path);
    return true;
#endif
}

bool FilePlacement::writeWhole(const QString& path, const QByteArray& bytes, bool replaceExisting,
                               QString* why)
{
    const QString partial = partialBeside(path);
    QFile file(partial);
    // What failed, asked before the partial goes and gives its room back: the system's words
    // for a full disk are no more than "Unknown error" where a write stopped short.
    const auto fail = [&](qint64 unwritten, const QString& reason) {
        const QString said = lacksRoom(partial, unwritten) ? diskFullReason() : reason;
        file.close();
        removePartial(partial);
        if (why)
            *why = said;
        return false;
    };
    // Unbuffered: every write reaches the system at once, and its failure is this write's.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        return fail(bytes.size(), file.errorString());
    const qint64 written = file.write(bytes);
    if (written != bytes.size())
        return fail(bytes.size() - std::max<qint64>(written, 0),
                    written < 0 ? file.errorString() : u"檔案沒有寫完。"_s);
    file.close();
    if (file.error() != QFileDevice::NoError)
        return fail(1, file.errorString());
    return placeFinished(partial, path, replaceExisting, why);
}

bool FilePlacement::placeFinished(const QString& partial, const QString& path, bool replaceExisting,
                                  QString* why)
{
    const auto fail = [&](const QString& reason) {
        removePartial(partial);
        if (why)
            *why = reason;
        return false;
    };
    // A full disk may only tell at the flush: nothing is put in place before the bytes are on it.
    if (!syncToDisk(partial))
        return fail(u"無法把檔案寫到磁碟上（磁碟可能已滿或無法寫入）。"_s);
    if (replaceExisting) {
        QString reason;
        if (!replace(partial, path, &reason))
            return fail(reason);
    } else if (!placeNew(partial, path)) {
        return fail(QFileInfo::exists(path) ? u"檔案已經存在。"_s : u"無法把檔案放到它的名稱下。"_s);
    }
    syncToDisk(path);
    return true;
}
