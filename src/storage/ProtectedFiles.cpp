#include "storage/ProtectedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace {

// What a name beside the database is, when it is one of its own files.
std::optional<QString> kindOfName(const QString& name, const QString& databaseName)
{
    if (name == databaseName)
        return u"資料庫檔案"_s;
    if (!name.startsWith(databaseName))
        return std::nullopt;
    static const QRegularExpression journal(u"^-(journal|wal|shm)$"_s);
    static const QRegularExpression kept(u"^\\.(access(-\\d+)?|backup-.+)$"_s);
    const QString rest = name.mid(databaseName.size());
    if (journal.match(rest).hasMatch())
        return u"資料庫的日誌檔"_s;
    if (kept.match(rest).hasMatch())
        return u"保留下來的原始資料庫"_s;
    return std::nullopt;
}

std::filesystem::path native(const QString& path)
{
    return std::filesystem::path(QDir::toNativeSeparators(path).toStdWString());
}

} // namespace

std::optional<QString> ProtectedFiles::whatIs(const QString& target, const QString& database)
{
    const QFileInfo place(target);
    const QFileInfo db(database);
    const QString folder = QFileInfo(db.absolutePath()).canonicalFilePath();
    const QString placeFolder = QFileInfo(place.absolutePath()).canonicalFilePath();
    // By name, where the target's folder is the database's (through any link to it); Windows'
    // names are the same in any case.
    const Qt::CaseSensitivity cs =
#ifdef Q_OS_WIN
        Qt::CaseInsensitive;
#else
        Qt::CaseSensitive;
#endif
    if (!folder.isEmpty() && placeFolder.compare(folder, cs) == 0) {
        const QString name = cs == Qt::CaseInsensitive ? place.fileName().toLower() : place.fileName();
        const QString dbName = cs == Qt::CaseInsensitive ? db.fileName().toLower() : db.fileName();
        if (std::optional<QString> kind = kindOfName(name, dbName))
            return kind;
    }
    // By identity: a link elsewhere to one of those files is that file.
    if (!place.exists() || folder.isEmpty())
        return std::nullopt;
    const QDir dir(folder);
    for (const QString& name :
         dir.entryList({db.fileName() + u'*'}, QDir::Files | QDir::Hidden | QDir::System)) {
        std::optional<QString> kind = kindOfName(name, db.fileName());
        if (!kind)
            continue;
        std::error_code error;
        if (std::filesystem::equivalent(native(target), native(dir.filePath(name)), error) && !error)
            return kind;
    }
    return std::nullopt;
}
