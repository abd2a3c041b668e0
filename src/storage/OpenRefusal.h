// The refusals of a database at its open, shared by Database and its engines.
#pragma once

#include "storage/AppError.h"

#include <QString>

namespace OpenRefusal {

// An open-time failure that names the file: e as it is when its description does, else with
// "無法開啟資料庫檔案「…」：" before it.
AppError namingFile(const AppError& e, const QString& path);
// The refusal of a file the program cannot use as it is, with what was found.
AppError damaged(const QString& path, const QString& finding);

} // namespace OpenRefusal
