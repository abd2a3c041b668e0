/*
 * Lets new content be finished under a hidden partial name beside its target and then take the
 * final name by a rename, with the old file kept under another name if wanted. Keeping and moving
 * report failure as false, and first ask one process-wide hook through which tests can make them
 * fail. Syncing reports nothing.
 */
#include "FilePlacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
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

#ifdef Q_OS_UNIX
void syncDescriptor(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(), flags);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}
#endif

} // namespace

QString FilePlacement::partialBeside(const QString& path)
{
    const QFileInfo target(path);
    // The same folder normally means the same file system, where a rename moves no content.
    return target.absolutePath() + u"/."_s + target.fileName() + u'.' +
           QUuid::createUuid().toString(QUuid::Id128) + u".partial"_s;
}

void FilePlacement::removePartial(const QString& partial)
{
    QFile::remove(partial);
    // SQLite names a rollback journal after its database plus "-journal", so one left by a broken
    // write goes too.
    QFile::remove(partial + u"-journal"_s);
}

void FilePlacement::removeLeftoverPartials(const QString& path)
{
    const QFileInfo target(path);
    // Exactly the names partialBeside gives (the id is a 128-bit one in 32 hex digits), so that a
    // file of anybody else's, or the partial of another file being written now, is never taken.
    const QRegularExpression own(
        QRegularExpression::anchoredPattern(u"\\."_s + QRegularExpression::escape(target.fileName()) +
                                            u"\\.[0-9a-f]{32}\\.partial(-journal)?"_s));
    const QDir folder(target.absolutePath());
    // Partial names begin with a dot: without Hidden, Unix would leave them out of the list.
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks)) {
        if (own.match(name).hasMatch())
            QFile::remove(folder.filePath(name));
    }
}

QString FilePlacement::freeName(const QString& path, const QString& suffix)
{
    QString name = path + suffix;
    // If "a.mdb.bak" is taken, "a.mdb.bak-2" is tried next, then "-3". Nothing reserves the name
    // found.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = path + suffix + u'-' + QString::number(n);
    return name;
}

bool FilePlacement::keepAs(const QString& path, const QString& keep)
{
    if (QFileInfo::exists(keep) || refused(Step::KeepAs))
        return false;
    std::error_code error;
    // A hard link copies no content and still holds the old file after replace renames another
    // over path. Until then both names share one content, so writing into path in place would
    // change both. Where linking fails, a copy is made.
    std::filesystem::create_hard_link(native(path), native(keep), error);
    if (!error)
        return true;
    return QFile::copy(path, keep);
}

bool FilePlacement::replace(const QString& from, const QString& to)
{
    if (refused(Step::Replace))
        return false;
    std::error_code error;
    // Unlike QFile::rename, this takes the place of an existing file.
    std::filesystem::rename(native(from), native(to), error);
    return !error;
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

void FilePlacement::syncToDisk(const QString& path)
{
#ifdef Q_OS_UNIX
    syncDescriptor(path, O_RDONLY);
    // A file's name is stored in its folder, so a rename needs the folder synced as well as the
    // content.
    syncDescriptor(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
#else
    Q_UNUSED(path);
#endif
}
