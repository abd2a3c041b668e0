/*
 * Fills and inspects the database files of the reliability tests and runs the processes they need.
 * Records go in through the program's data layer or MaintenanceCases and are read back through a
 * SecondConnection, so a check sees what the file holds. SerialRecord supplies the values on the
 * way in and judges the rows on the way out. The process functions report failure in their return
 * value, so a caller must look at it before going on.
 */
#include "ReliabilitySupport.h"

#include "SerialRecord.h"
#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

// BeginTrans stands inside the try, so an AppError from any of these steps ends in Rollback before
// the caller gets the same exception.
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

MaintenanceCases::Texts ReliabilitySupport::caseTexts(int group, const QString& cause,
                                                      const QString& repairDate)
{
    // The last text stays empty. With the default repairDate the sixth is empty too, which leaves
    // the case open.
    return {QString::number(group), u"2026-03-02"_s, cause, u"2026-03-03"_s, u"換風扇"_s, repairDate, {}};
}

QByteArray ReliabilitySupport::writeClassroomWithCases(const QString& path)
{
    Database::create(path);
    {
        // The block ends before the file is read, so the record set and then the database are
        // destroyed first and the bytes are those of a closed database.
        auto db = Database::open(path);
        StatusRegistry registry;
        MaintenanceCases cases(*db, registry);
        auto records = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        for (int group = 10; group <= 30; group += 10)
            cases.save(MaintenanceCases::Edit::Append, DeviceKind::Host, records.get(),
                       caseTexts(group, u"第 %1 台不開機"_s.arg(group)));
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::optional<std::set<qint64>> ReliabilitySupport::serialsIn(const QString& path, DeviceKind kind)
{
    SecondConnection check(path);
    std::set<qint64> serials;
    // SerialRecord::check takes the fields by position, so the column order of SELECT * matters
    // here.
    for (const auto& row : check.rows(
             u"SELECT * FROM %1 ORDER BY rowid"_s.arg(Schema::quotedName(Schema::maintenanceTable(kind))))) {
        const std::optional<qint64> serial = SerialRecord::check(row);
        if (!serial)
            return std::nullopt;
        // A serial found in two rows appears once, so the size of the set is not a row count.
        serials.insert(*serial);
    }
    return serials;
}

QString ReliabilitySupport::integrity(const QString& path)
{
    SecondConnection check(path);
    // SQLite answers "ok" in a single row for a sound file and lists the problems otherwise; just
    // the first row is returned.
    const auto rows = check.rows(u"PRAGMA integrity_check"_s);
    return rows.empty() ? QString() : rows.front().front().toString();
}

QString ReliabilitySupport::helperProgram()
{
    QString path = QCoreApplication::applicationDirPath() + u"/reliability_helper"_s;
#ifdef Q_OS_WIN
    path += u".exe"_s;
#endif
    return path;
}

QByteArray ReliabilitySupport::startHelper(QProcess& process, const QStringList& arguments)
{
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(helperProgram(), arguments);
    if (!process.waitForStarted(10000))
        return {};
    // Output can arrive in pieces, so this waits for a whole line. The 20 seconds apply to each
    // wait, not to the sum, and later lines stay in process for the caller.
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(20000))
            return {};
    }
    return process.readLine().trimmed();
}

ReliabilitySupport::Rerun ReliabilitySupport::rerunUnprivileged(const QString& testFunction,
                                                                const QString& dataHome)
{
    Rerun outcome;
    const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
    if (setpriv.isEmpty()) {
        outcome.whyNot = u"no setpriv to become another user"_s;
        return outcome;
    }
    const QStringList become{u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s};
    // A trial with a harmless command tells a refused change of user apart from a failure of the
    // test itself.
    if (QProcess::execute(setpriv, become + QStringList{u"true"_s}) != 0) {
        outcome.whyNot = u"setpriv may not change the user here"_s;
        return outcome;
    }
    // Every folder readable and passable, no file or folder writable for the other user.
    const auto open = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                      QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(dataHome, open);
    QDirIterator it(dataHome, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        QFile::setPermissions(it.next(), open);

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"CLASSROOM_TEST_DATA_HOME"_s, dataHome);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(setpriv, become + QStringList{QCoreApplication::applicationFilePath(), testFunction});
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        child.kill();
        outcome.whyNot = u"the unprivileged run did not start or end: %1"_s.arg(child.errorString());
        return outcome;
    }
    // After a crash ran is true but exitCode keeps its -1, so it cannot pass for a success.
    if (child.exitStatus() != QProcess::NormalExit) {
        outcome.whyNot = u"the unprivileged run crashed"_s;
        outcome.ran = true;
        return outcome;
    }
    outcome.ran = true;
    outcome.exitCode = child.exitCode();
    return outcome;
}

QString ReliabilitySupport::withoutCloseTime(QString row)
{
    // The history row's last column; no other row ends in a date and a time.
    static const QRegularExpression closedAt(u"^維修歷史: .*\\K\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s);
    // \K drops the text before it from the match, so just the date and time are replaced. A row
    // with another beginning comes back unchanged.
    return row.replace(closedAt, u"<closed at>"_s);
}

FaultVfs::Contents ReliabilitySupport::withoutCloseTimes(FaultVfs::Contents contents)
{
    for (QString& row : contents.rows)
        row = withoutCloseTime(row);
    return contents;
}
