// The files no admin command may write over: the database, the journals SQLite keeps beside it,
// and the originals the program kept when it converted or replaced it.
#pragma once

#include <QString>
#include <optional>

namespace ProtectedFiles {

// What target is when it is one of those files of the database at database, by its name or by
// being the same file under another name (a symbolic or hard link): for instance "資料庫檔案".
// Nothing when writing at target leaves them alone.
std::optional<QString> whatIs(const QString& target, const QString& database);

} // namespace ProtectedFiles
