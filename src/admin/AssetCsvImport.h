// Appending assets of one kind from a CSV file, checked whole before anything is written.
#pragma once

#include "admin/TextDecoding.h"
#include "storage/Schema.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QVariantList>
#include <optional>
#include <vector>

class Database;

namespace AssetCsvImport {

struct Options
{
    std::optional<TextDecoding::Encoding> encoding; // found from the bytes when not given
    std::optional<QChar> separator;                 // found from the heading when not given
    // The kind the assets are for: its group numbers are then checked against its devices (1 to
    // ClassroomSize::deviceCount).
    std::optional<DeviceKind> kind;
};

struct Problem
{
    int line = 0;
    QString message;
};

struct Plan
{
    TextDecoding::Encoding encoding = TextDecoding::Encoding::Utf8;
    QChar separator = u',';
    // Eight values per asset, by position (Null, qlonglong, double or QString; the purchase date
    // in its stored form), with the line each came from.
    std::vector<QVariantList> assets;
    std::vector<int> lines;
    // Every row that is wrong and why; when there is one, nothing may be written.
    std::vector<Problem> problems;
};

// The heading row names the columns with the asset list's headings (組別, 資產名稱, ...), in any
// order and any subset; rows that are wholly empty are skipped.
Plan read(const QByteArray& bytes, const Options& options = {});

// Appends the assets of a plan without problems to the kind's asset table, in one transaction:
// all of them or none. Returns how many. Throws AppError.
qsizetype append(Database& db, DeviceKind kind, const Plan& plan);

} // namespace AssetCsvImport
