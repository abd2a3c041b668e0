// A program killed at any moment of a save or a delete loses nothing it reported saved, keeps
// nothing it did not, and never leaves a record half written or the file damaged; a case it closed
// or deleted into the history is either still open or in the history once, never both or neither.
#include "ReliabilitySupport.h"
#include "SerialRecord.h"
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <QtTest>
#include <map>
#include <set>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kills = 200;

using Tables = std::array<std::set<qint64>, 3>; // serials per maintenance table, by kind

// What the file holds: the open cases, and the closed ones in the history with how they ended.
struct Held
{
    Tables open;
    std::array<std::map<qint64, QString>, 3> closed; // serial to 修復 or 刪除, by kind
    bool operator==(const Held&) const = default;
};

struct Pending
{
    QString what; // add, edit, delete (the bare record); close, remove (into the history)
    int kind = 0;
    qint64 serial = 0;    // add: the new one; the others: the old one
    qint64 newSerial = 0; // edit
    bool rollBack = false;
};

Held applied(Held held, const Pending& p)
{
    std::set<qint64>& table = held.open[std::size_t(p.kind)];
    if (p.what == u"add"_s) {
        table.insert(p.serial);
    } else if (p.what == u"edit"_s) {
        table.erase(p.serial);
        table.insert(p.newSerial);
    } else {
        table.erase(p.serial);
        if (p.what != u"delete"_s)
            held.closed[std::size_t(p.kind)][p.serial] = p.what == u"close"_s ? u"修復"_s : u"刪除"_s;
    }
    return held;
}

std::optional<Pending> parseBegin(const QString& line)
{
    const QStringList words = line.split(u' ');
    if (words.size() < 4 || words.at(0) != u"begin"_s)
        return std::nullopt;
    Pending p;
    p.what = words.at(1);
    p.kind = words.at(2).toInt();
    p.serial = words.at(3).toLongLong();
    int next = 4;
    if (p.what == u"edit"_s)
        p.newSerial = words.value(next++).toLongLong();
    p.rollBack = words.value(next) == u"rollback"_s;
    return p;
}

} // namespace

class TestKilledWhileWriting : public QObject
{
    Q_OBJECT

private slots:
    void killedAtRandomMomentsLosesNothing()
    {
        TemporaryDataHome home;
        const QString path = home.root() + u"/lsm.mdb"_s;
        Database::create(path);
        const QString helper = ReliabilitySupport::helperProgram();
        QVERIFY(QFile::exists(helper));

        QRandomGenerator random(20261218);
        Held model;
        qint64 nextSerial = 1;
        int commitsSeen = 0;
        int killedInFlight = 0; // kills that came while a save or delete was under way
        int killedClosing = 0;  // of them, while a case went into the history

        for (int round = 0; round < kills; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(helper,
                        {u"write"_s, path, QString::number(nextSerial), QString::number(random.generate())});
            QVERIFY2(child.waitForStarted(10000), qPrintable(child.errorString()));
            QVERIFY2(child.waitForReadyRead(20000), "the writer never got ready");
            QVERIFY(child.canReadLine() || child.waitForReadyRead(5000));
            QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));

            // Any moment from right away to a few commits later: after 0 to 3 commits the child
            // reported (so that the run holds committed work however slow the disk is today),
            // then 0 to 25 ms more.
            QByteArray output;
            // Windows writes the child's line ends as CR LF.
            const auto commitsReported = [&output] {
                return output.count("committed\n") + output.count("committed\r\n");
            };
            const qsizetype commitsFirst = random.bounded(4);
            while (commitsReported() < commitsFirst) {
                QVERIFY2(child.waitForReadyRead(20000), "the writer stopped reporting");
                output += child.readAllStandardOutput();
            }
            QThread::usleep(random.bounded(25000u));
            child.kill(); // SIGKILL: no handler, no clean-up
            QVERIFY(child.waitForFinished(10000));
            QCOMPARE(child.exitStatus(), QProcess::CrashExit);
            output += child.readAllStandardOutput();

            std::optional<Pending> pending;
            for (const QByteArray& raw : output.split('\n')) {
                const QString line = QString::fromUtf8(raw.trimmed());
                if (line.isEmpty())
                    continue;
                QVERIFY2(!line.startsWith(u"failed"_s), qPrintable(line));
                if (const std::optional<Pending> begun = parseBegin(line)) {
                    pending = begun;
                    if (begun->what == u"add"_s || begun->what == u"edit"_s)
                        nextSerial = std::max(
                            nextSerial, (begun->what == u"add"_s ? begun->serial : begun->newSerial) + 1);
                } else if (line == u"committed"_s) {
                    QVERIFY(pending);
                    model = applied(model, *pending);
                    pending.reset();
                    ++commitsSeen;
                } else if (line == u"rolledback"_s) {
                    pending.reset();
                }
            }
            if (pending)
                ++killedInFlight;
            if (pending && (pending->what == u"close"_s || pending->what == u"remove"_s))
                ++killedClosing;

            // What the next start of the program finds.
            SecondConnection check(path);
            const auto integrity = check.rows(u"PRAGMA integrity_check"_s);
            QVERIFY(!integrity.empty());
            QCOMPARE(integrity.front().front().toString(), u"ok"_s);
            Held found;
            for (DeviceKind kind : allDeviceKinds) {
                const auto rows =
                    check.rows(u"SELECT * FROM %1"_s.arg(Schema::quotedName(Schema::maintenanceTable(kind))));
                for (const std::vector<QVariant>& row : rows) {
                    const std::optional<qint64> serial = SerialRecord::check(row);
                    QVERIFY2(serial,
                             qPrintable(u"a record that is not whole, after kill %1"_s.arg(round + 1)));
                    QVERIFY2(found.open[std::size_t(int(kind))].insert(*serial).second,
                             "a record stored twice");
                }
            }
            // The history: kind, the seven fields, how it ended, when.
            for (const std::vector<QVariant>& row : check.rows(u"SELECT * FROM 維修歷史"_s)) {
                QCOMPARE(row.size(), std::size_t(10));
                const std::optional<qint64> serial =
                    SerialRecord::check(std::vector<QVariant>(row.begin() + 1, row.begin() + 8));
                QVERIFY2(serial,
                         qPrintable(u"a history row that is not whole, after kill %1"_s.arg(round + 1)));
                int kind = -1;
                for (DeviceKind k : allDeviceKinds) {
                    if (CaseHistory::kindText(k) == row.at(0).toString())
                        kind = int(k);
                }
                QVERIFY2(kind >= 0, qPrintable(row.at(0).toString()));
                QVERIFY2(found.closed[std::size_t(kind)].emplace(*serial, row.at(8).toString()).second,
                         qPrintable(u"case %1 kept twice in the history, after kill %2"_s.arg(*serial).arg(
                             round + 1)));
                QVERIFY2(!found.open[std::size_t(kind)].contains(*serial),
                         qPrintable(u"case %1 both open and in the history, after kill %2"_s.arg(*serial).arg(
                             round + 1)));
            }
            if (found != model) {
                // Only the one change under way may have reached the disk before the kill, and
                // only if it was to be committed.
                QVERIFY2(pending && !pending->rollBack && found == applied(model, *pending),
                         qPrintable(
                             u"after kill %1 the file holds other records than were saved"_s.arg(round + 1)));
                model = found;
            }
        }
        qInfo("%d kills, %d commits reported, %d kills during a save or delete, %d of them while a case "
              "went into the history; %d cases in the history at the end",
              kills, commitsSeen, killedInFlight, killedClosing,
              int(model.closed[0].size() + model.closed[1].size() + model.closed[2].size()));
        // The kills must have come in the middle of the work, not only between runs.
        QVERIFY(commitsSeen > kills);
        QVERIFY(killedInFlight > kills / 2);
        QVERIFY(killedClosing > 0);
    }
};

QTEST_GUILESS_MAIN(TestKilledWhileWriting)
#include "test_killed_while_writing.moc"
