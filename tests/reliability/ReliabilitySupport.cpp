#include "ReliabilitySupport.h"

#include "AppError.h"
#include "Database.h"
#include "Recordset.h"
#include "SerialRecord.h"
#include "TestSupport.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

void ReliabilitySupport::saveSerial(Database& db, Recordset& rs, qint64 serial)
{
    try {
        db.BeginTrans();
        rs.AddNew();
        const QStringList boxes = SerialRecord::typed(serial);
        const QStringList& fields = Schema::maintenanceFields();
        for (int i = 0; i < fields.size(); ++i)
            rs.Fields(fields.at(i)).setValue(boxes.at(i));
        rs.Update();
        db.CommitTrans();
    } catch (const AppError&) {
        db.Rollback();
        throw;
    }
}

std::optional<std::set<qint64>> ReliabilitySupport::serialsIn(const QString& path, DeviceKind kind)
{
    SecondConnection check(path);
    std::set<qint64> serials;
    for (const auto& row : check.rows(
             u"SELECT * FROM %1 ORDER BY rowid"_s.arg(Schema::quotedName(Schema::maintenanceTable(kind))))) {
        const std::optional<qint64> serial = SerialRecord::check(row);
        if (!serial)
            return std::nullopt;
        serials.insert(*serial);
    }
    return serials;
}

QString ReliabilitySupport::integrity(const QString& path)
{
    SecondConnection check(path);
    const auto rows = check.rows(u"PRAGMA integrity_check"_s);
    return rows.empty() ? QString() : rows.front().front().toString();
}

QByteArray ReliabilitySupport::startHelper(QProcess& process, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationDirPath() + u"/reliability_helper"_s, arguments);
    if (!process.waitForStarted(10000))
        return {};
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000))
            return {};
    }
    return process.readLine().trimmed();
}
