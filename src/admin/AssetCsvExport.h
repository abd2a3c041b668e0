// The asset list as the grid shows it, written as a CSV file a spreadsheet opens.
#pragma once

#include <QByteArray>
#include <QString>

class Database;

namespace AssetCsvExport {

// One heading row, then the assets in the grid's rotation (one host, one monitor, one printer, and
// again; a table that runs out drops out), each cell as ValueConversion::displayText gives it.
// UTF-8 with a byte-order mark and CRLF line ends, so that a spreadsheet shows the Chinese text.
QByteArray text(Database& db, qsizetype* assets = nullptr);

// Writes text() to file (whole or not at all; over an existing file only where replaceExisting).
// Returns how many assets. Throws AppError.
qsizetype write(Database& db, const QString& file, bool replaceExisting);

} // namespace AssetCsvExport
