#include "AssetCsvExport.h"

#include "AppError.h"
#include "Csv.h"
#include "Database.h"
#include "FilePlacement.h"
#include "Recordset.h"
#include "Schema.h"
#include "ValueConversion.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::Literals::StringLiterals;

QByteArray AssetCsvExport::text(Database& db, qsizetype* assets)
{
    std::vector<std::unique_ptr<Recordset>> tables;
    for (DeviceKind kind : allDeviceKinds)
        tables.push_back(db.OpenRecordset(Schema::assetTable(kind)));

    QStringList lines{Csv::line(Schema::assetHeadings())};
    qsizetype count = 0;
    const auto anyLeft = [&tables] {
        return std::any_of(tables.begin(), tables.end(), [](const auto& rs) { return !rs->Eof(); });
    };
    while (anyLeft()) {
        for (const std::unique_ptr<Recordset>& rs : tables) {
            if (rs->Eof())
                continue;
            QStringList cells;
            for (int position = 0; position < Schema::assetColumnCount; ++position) {
                // A table with fewer columns shows the missing ones empty, as the grid does.
                cells.append(position < rs->fieldCount()
                                 ? ValueConversion::displayText(rs->Fields(position).Value())
                                 : QString());
            }
            lines.append(Csv::line(cells));
            ++count;
            rs->MoveNext();
        }
    }
    if (assets)
        *assets = count;
    return QByteArray("\xEF\xBB\xBF") + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}

qsizetype AssetCsvExport::write(Database& db, const QString& file)
{
    qsizetype count = 0;
    const QByteArray bytes = text(db, &count);
    const QString shown = QDir::toNativeSeparators(file);
    // QSaveFile refuses such a file too, but says so in English and with the path in Qt's form.
    const QFileInfo target(file);
    if (target.exists() && !target.isWritable())
        throw AppError(ErrorNumber::CannotOpen,
                       u"無法寫入「%1」：%2"_s.arg(shown, FilePlacement::readOnlyReason()));
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        // The file is written beside its place and renamed over it; on Windows another program
        // that has the old file open refuses the rename. The system's own words follow.
        const QString reason = out.error() == QFileDevice::RenameError
                                   ? u"%1（%2）"_s.arg(FilePlacement::heldReason(), out.errorString())
                                   : out.errorString();
        throw AppError(ErrorNumber::CannotOpen, u"無法寫入「%1」：%2"_s.arg(shown, reason));
    }
    return count;
}
