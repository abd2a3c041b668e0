#include "FilePlacement.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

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
    return target.absolutePath() + u"/."_s + target.fileName() + u'.' +
           QUuid::createUuid().toString(QUuid::Id128) + u".partial"_s;
}

void FilePlacement::removePartial(const QString& partial)
{
    QFile::remove(partial);
    QFile::remove(partial + u"-journal"_s);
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
    if (QFileInfo::exists(keep))
        return false;
    std::error_code error;
    std::filesystem::create_hard_link(native(path), native(keep), error);
    if (!error)
        return true;
    return QFile::copy(path, keep);
}

bool FilePlacement::replace(const QString& from, const QString& to)
{
    std::error_code error;
    std::filesystem::rename(native(from), native(to), error);
    return !error;
}

void FilePlacement::syncToDisk(const QString& path)
{
#ifdef Q_OS_UNIX
    syncDescriptor(path, O_RDONLY);
    syncDescriptor(QFileInfo(path).absolutePath(), O_RDONLY | O_DIRECTORY);
#else
    Q_UNUSED(path);
#endif
}
