/*
 * Builds the errors shown when a database cannot be opened, each with the file's path in its text.
 */
#include "storage/OpenRefusal.h"

#include <QDir>

using namespace Qt::Literals::StringLiterals;

namespace OpenRefusal {

AppError namingFile(const AppError& e, const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    // An error passed through here twice gets no second prefix.
    if (e.description().contains(shown))
        return e;
    // One arg call fills both places at once, so a "%2" within the path stays as typed.
    return AppError(e.number(), u"無法開啟資料庫檔案「%1」：%2"_s.arg(shown, e.description()));
}

AppError damaged(const QString& path, const QString& finding)
{
    return AppError(
        ErrorNumber::NotADatabase,
        u"資料庫檔案「%1」已損壞，本程式不會開啟或更改它。請改用備份的檔案。（檢查結果：%2）"_s.arg(
            QDir::toNativeSeparators(path), finding));
}

} // namespace OpenRefusal
