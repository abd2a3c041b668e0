#include "storage/OutputTarget.h"

#include "storage/FilePlacement.h"
#include "storage/ProtectedFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <filesystem>
#include <system_error>

using namespace Qt::Literals::StringLiterals;

namespace {

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// What the target is when it is something other than a plain file or a folder; nothing for a
// plain file, a folder, or a name where nothing is. A link is never followed: a rename would put
// the new file in the link's place and leave what it points to as it was.
std::optional<QString> notPlain(const QString& target)
{
    const QFileInfo info(target);
#ifdef Q_OS_WIN
    // The names Windows keeps for its devices, in every folder and with any extension.
    static const QRegularExpression device(
        u"^(con|prn|aux|nul|com[1-9]|lpt[1-9]|conin\\$|conout\\$)(\\..*)?$"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (device.match(info.fileName()).hasMatch())
        return u"裝置"_s;
    if (info.isShortcut())
        return u"捷徑"_s;
#endif
    if (info.isSymLink())
        return u"符號連結"_s;
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(std::filesystem::path(target.toStdU16String()), error);
    if (error)
        return std::nullopt;
    switch (status.type()) {
    case std::filesystem::file_type::not_found:
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::directory:
        return std::nullopt;
    case std::filesystem::file_type::regular:
        break;
    case std::filesystem::file_type::character:
    case std::filesystem::file_type::block:
        return u"裝置"_s;
    case std::filesystem::file_type::fifo:
        return u"具名管道（FIFO）"_s;
    case std::filesystem::file_type::socket:
        return u"通訊端（socket）"_s;
    default:
        return u"特殊檔案"_s;
    }
#ifdef Q_OS_UNIX
    // The system's devices and what it keeps beside them: never replaced, whatever they are.
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (folder == u"/dev"_s || folder.startsWith(u"/dev/"_s))
        return u"系統的裝置資料夾 /dev 裡的項目"_s;
#endif
    return std::nullopt;
}

} // namespace

std::optional<OutputTarget::Refusal> OutputTarget::check(const QString& target, const QString& database,
                                                         const QString& what, bool replaceExisting)
{
    const QString name = shown(target);
    // Not even when told to replace: the records themselves would be lost.
    if (const std::optional<QString> kind = ProtectedFiles::whatIs(target, database))
        return Refusal{Problem::ProgramFile,
                       u"「%1」是本程式的%2，%3不會寫到它上面；請換一個檔名。"_s.arg(name, *kind, what),
                       *kind};
    const QFileInfo info(target);
    if (info.isDir())
        return Refusal{Problem::Folder, u"「%1」是一個資料夾；請指定一個檔名。"_s.arg(name), u"資料夾"_s};
    if (const std::optional<QString> kind = notPlain(target))
        return Refusal{Problem::NotPlainFile,
                       u"「%1」是%2，不是一般的檔案，%3不會寫到它上面，也不會取代它；請換一個檔名。"_s.arg(
                           name, *kind, what),
                       *kind};
    if (!info.exists())
        return std::nullopt;
    if (!replaceExisting)
        return Refusal{
            Problem::Exists, u"「%1」已經存在，不會覆蓋它；要覆蓋請加上 --force。"_s.arg(name), {}};
    // Said in words of our own, before anything is written.
    if (!info.isWritable())
        return Refusal{
            Problem::ReadOnly, u"無法寫入「%1」：%2"_s.arg(name, FilePlacement::readOnlyReason()), {}};
    return std::nullopt;
}
