// Pieces the reliability tests share: saving a self-checking record the way the maintenance window
// does, reading back what the file holds, and the helper process.
#pragma once

#include "FaultVfs.h"
#include "cases/MaintenanceCases.h"
#include "storage/Schema.h"

#include <QProcess>
#include <QString>
#include <optional>
#include <set>

class Database;
class Recordset;

namespace ReliabilitySupport {

// BeginTrans, AddNew, the seven field writes, Update, CommitTrans; on a failure Rollback and the
// failure passed on, as the save's handler does.
void saveSerial(Database& db, Recordset& rs, qint64 serial);

// The serials of the whole records of a maintenance table, through a connection of its own;
// nullopt when the table holds a record that is not whole.
std::optional<std::set<qint64>> serialsIn(const QString& path, DeviceKind kind);

// The seven boxes of a case as typed: the group number, a fault and a maintenance date, the cause,
// a maintenance note, and the fix date when one is given (it closes the case).
MaintenanceCases::Texts caseTexts(int group, const QString& cause, const QString& repairDate = {});

// A new database at path holding three open host cases (groups 10, 20 and 30, saved by the
// program) and the indexes the program adds at its first open; returns the file's bytes.
QByteArray writeClassroomWithCases(const QString& path);

// PRAGMA integrity_check through a connection of its own.
QString integrity(const QString& path);

// A row of FaultVfs::contentsOf with the time a history row records of its close put as
// "<closed at>": two runs of the same actions differ in nothing else.
QString withoutCloseTime(QString row);
FaultVfs::Contents withoutCloseTimes(FaultVfs::Contents contents);

// reliability_helper, beside the test.
QString helperProgram();

// Starts reliability_helper and waits for its first line; empty when it gave none.
QByteArray startHelper(QProcess& process, const QStringList& arguments);

// Root writes any file whatever its mode. When the test runs as root, runs the test function
// again as an unprivileged user (setpriv), with CLASSROOM_TEST_DATA_HOME set to dataHome (made
// readable to that user); the outcome is the child's exit code, or the reason it could not run.
struct Rerun
{
    bool ran = false;
    int exitCode = -1;
    QString whyNot;
};
Rerun rerunUnprivileged(const QString& testFunction, const QString& dataHome);

} // namespace ReliabilitySupport
