/*
 * Turns the assets of all device kinds into one CSV text and writes it to a file. text takes one
 * row from each table in turn until all are used up; write builds that text completely before it
 * hands the bytes to FilePlacement, so an error while reading leaves the target untouched.
 */
#include "admin/AssetCsvExport.h"

#include "admin/Csv.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QDir>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

QByteArray AssetCsvExport::text(Database& db, qsizetype* assets)
{
    // All tables stay open together because their rows are interleaved.
    std::vector<std::unique_ptr<Recordset>> tables;
    for (DeviceKind kind : allDeviceKinds)
        tables.push_back(db.OpenRecordset(Schema::assetTable(kind)));

    // The heading is written even when there are no assets.
    QStringList lines{Csv::line(Schema::assetHeadings())};
    qsizetype count = 0;
    const auto anyLeft = [&tables] {
        return std::any_of(tables.begin(), tables.end(), [](const auto& rs) { return !rs->Eof(); });
    };
    // Tables of 3, 3 and 1 rows give passes of 3, 2 and 2 rows, 7 in all.
    while (anyLeft()) {
        for (const std::unique_ptr<Recordset>& rs : tables) {
            if (rs->Eof())
                continue;
            QStringList cells;
            for (int position = 0; position < Schema::assetColumnCount; ++position) {
                // A table with fewer columns shows the missing ones empty, as the grid does.
                if (position >= rs->fieldCount()) {
                    cells.append(QString());
                    continue;
                }
                // A stored value never runs in a spreadsheet as a formula, whatever its type;
                // numbers are numbers.
                const QVariant value = rs->Fields(position).Value();
                cells.append(Csv::storedValueCell(value, ValueConversion::displayText(value)));
            }
            lines.append(Csv::line(cells));
            ++count;
            rs->MoveNext();
        }
    }
    if (assets)
        *assets = count;
    // The byte order mark lets spreadsheets recognise UTF-8.
    return QByteArray("\xEF\xBB\xBF") + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

qsizetype AssetCsvExport::write(Database& db, const QString& file, bool replaceExisting)
{
    qsizetype count = 0;
    const QByteArray bytes = text(db, &count);
    const QString shown = QDir::toNativeSeparators(file);
    QString why;
    // Thrown so that callers handle it like a database error.
    if (!FilePlacement::writeWhole(file, bytes, replaceExisting, &why))
        throw AppError(ErrorNumber::CannotOpen, u"無法寫入「%1」：%2"_s.arg(shown, why));
    return count;
}
