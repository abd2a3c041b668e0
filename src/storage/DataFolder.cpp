#include "storage/DataFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

QString& testPath()
{
    static QString path;
    return path;
}

} // namespace

namespace DataFolder {

QString path()
{
    if (!testPath().isEmpty())
        return testPath();
#ifdef Q_OS_WIN
    return u"C:/computer class asset/kadu"_s;
#else
    // Read on every call: the folder follows XDG_DATA_HOME as it is now, not as it was at start.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           u"/computer class asset/kadu"_s;
#endif
}

QString databasePath()
{
    return filePath(u"lsm.mdb"_s);
}

QString filePath(const QString& name)
{
    return path() + u'/' + name;
}

bool ensureExists()
{
    return QDir().mkpath(path());
}

QString setPathForTests(const QString& path)
{
    return std::exchange(testPath(), path);
}

} // namespace DataFolder
