#include "storage/InputFile.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

InputFile::Fault InputFile::faultOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Fault::Missing;
    if (info.isDir())
        return Fault::Folder;
    // Opening a pipe waits for a writer, and a device such as /dev/zero never ends.
    if (!info.isFile())
        return Fault::NotRegular;
    // By its permissions, without opening it: a file another program holds on Windows is the
    // database layer's to name as busy.
    if (!info.isReadable())
        return Fault::Unreadable;
    return Fault::None;
}

QString InputFile::describe(Fault fault, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    switch (fault) {
    case Fault::None:
        break;
    case Fault::Missing:
        return u"找不到檔案「%1」。"_s.arg(shown);
    case Fault::Folder:
        return u"「%1」是一個資料夾，不是檔案；請指定一個檔案。"_s.arg(shown);
    case Fault::NotRegular:
        return u"「%1」不是一般的檔案（是裝置、具名管道之類的特殊檔案），本程式不會讀取它。"_s.arg(shown);
    case Fault::Unreadable:
        return u"無法讀取「%1」：沒有讀取這個檔案的權限。"_s.arg(shown);
    }
    return {};
}

std::optional<QString> InputFile::refusal(const QString& path)
{
    const Fault fault = faultOf(path);
    if (fault == Fault::None)
        return std::nullopt;
    return describe(fault, path);
}
