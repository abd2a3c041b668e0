// The power fails while the program saves: at every sync point of a run of saves and deletes the
// disk is left as it would be after a power cut (the writes since each file's last sync dropped, or
// all but the last, which is torn; a folder entry not yet synced lost), and the file then opens
// sound, with every save that was reported done and nothing of one that was not.
#include "FaultVfs.h"
#include "ReliabilitySupport.h"
#include "TestSupport.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QFile>
#include <QtTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;
using ReliabilitySupport::caseTexts;

namespace {

using Edit = MaintenanceCases::Edit;

// The program at work on the file, as the maintenance window drives it.
struct Program
{
    std::unique_ptr<Database> db;
    StatusRegistry registry;
    std::unique_ptr<MaintenanceCases> cases;
    std::unique_ptr<Recordset> hosts;
};

// One user action after another; each throws AppError when it fails.
const std::vector<std::pair<const char*, std::function<void(Program&)>>>& actions()
{
    static const std::vector<std::pair<const char*, std::function<void(Program&)>>> all{
        {"a new case",
         [](Program& p) {
             p.cases->save(Edit::Append, DeviceKind::Host, p.hosts.get(), caseTexts(7, u"新的"_s));
         }},
        {"the first case modified",
         [](Program& p) {
             p.hosts->MoveFirst();
             p.cases->save(Edit::Modify, DeviceKind::Host, p.hosts.get(), caseTexts(10, u"改過的"_s));
         }},
        {"the second case closed",
         [](Program& p) {
             p.hosts->MoveFirst();
             p.hosts->MoveNext();
             p.cases->save(Edit::Modify, DeviceKind::Host, p.hosts.get(),
                           caseTexts(20, u"修好了"_s, u"2026-03-04"_s));
         }},
        {"the case after it deleted", [](Program& p) { p.cases->remove(DeviceKind::Host, *p.hosts); }},
        {"another new case",
         [](Program& p) {
             p.cases->save(Edit::Append, DeviceKind::Host, p.hosts.get(), caseTexts(8, u"又一個"_s));
         }},
    };
    return all;
}

} // namespace

Q_DECLARE_METATYPE(FaultVfs::Disk)

class TestPowerCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_vfs = &FaultVfs::install();
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        m_classroom = ReliabilitySupport::writeClassroomWithCases(DataFolder::databasePath());
        QVERIFY(!m_classroom.isEmpty());
    }

    void cleanupTestCase()
    {
        m_home.reset();
        qInfo("%d power cuts, %d left the file damaged, %d lost a save reported done, %d kept part of one",
              m_cuts, m_damaged, m_lost, m_partial);
    }

    void everySyncPoint_data()
    {
        QTest::addColumn<FaultVfs::Disk>("disk");
        QTest::addColumn<bool>("wal");
        QTest::newRow("unsynced writes dropped") << FaultVfs::Disk::Dropped << false;
        QTest::newRow("last unsynced write torn") << FaultVfs::Disk::Torn << false;
        QTest::newRow("file kept in WAL, unsynced writes dropped") << FaultVfs::Disk::Dropped << true;
        QTest::newRow("file kept in WAL, last unsynced write torn") << FaultVfs::Disk::Torn << true;
    }

    void everySyncPoint()
    {
        QFETCH(FaultVfs::Disk, disk);
        QFETCH(bool, wal);
        const QString path = DataFolder::databasePath();

        // A run without a cut: how many sync points, and what the file holds after each action.
        std::vector<FaultVfs::Contents> held;
        int syncPoints = 0;
        {
            Program program;
            std::unique_ptr<SecondConnection> keeper;
            start(program, keeper, wal);
            held.push_back(ReliabilitySupport::withoutCloseTimes(FaultVfs::contentsOf(path)));
            m_vfs->followDisk();
            for (const auto& [name, action] : actions()) {
                action(program);
                held.push_back(ReliabilitySupport::withoutCloseTimes(FaultVfs::contentsOf(path)));
            }
            syncPoints = m_vfs->syncPoints();
            m_vfs->reset();
        }
        QVERIFY(syncPoints >= int(actions().size()));
        for (std::size_t i = 0; i < held.size(); ++i) {
            QCOMPARE(held[i].integrity, u"ok"_s);
            if (i > 0)
                QVERIFY2(held[i] != held[i - 1], actions()[i - 1].first);
        }

        // The power goes off at each sync point in turn, and once after the last action.
        for (int cut = 1; cut <= syncPoints + 1; ++cut) {
            std::size_t done = 0;
            {
                Program program;
                std::unique_ptr<SecondConnection> keeper;
                start(program, keeper, wal);
                m_vfs->followDisk(cut);
                for (const auto& [name, action] : actions()) {
                    try {
                        action(program);
                    } catch (const AppError&) {
                        break;
                    }
                    // An action the power cut stopped never reports success.
                    QVERIFY2(!m_vfs->powerWentOff(), name);
                    ++done;
                }
                QCOMPARE(done < actions().size(), cut <= syncPoints);
                m_vfs->powerOffNow();
                // Every program that had the file open ends with the power.
            }
            m_vfs->leaveDiskAfterPowerCut(disk);
            ++m_cuts;

            const FaultVfs::Contents found =
                ReliabilitySupport::withoutCloseTimes(FaultVfs::contentsOf(path));
            const QString where =
                u"power cut at sync point %1 of %2, after %3 actions reported done"_s.arg(cut)
                    .arg(syncPoints)
                    .arg(done);
            if (found.integrity != u"ok"_s) {
                ++m_damaged;
                QFAIL(qPrintable(where + u": integrity_check says "_s + found.integrity));
            }
            // Every action reported done is there; the one under way is there whole or not at all.
            if (found == held[done])
                continue;
            if (done + 1 < held.size() && found == held[done + 1])
                continue;
            for (std::size_t earlier = 0; earlier < done; ++earlier) {
                if (found == held[earlier]) {
                    ++m_lost;
                    QFAIL(
                        qPrintable(where + u": the file holds what it held after %1 of them"_s.arg(earlier)));
                }
            }
            ++m_partial;
            QFAIL(qPrintable(where + u": the file holds what no run of the actions left"_s));
        }
    }

private:
    // The file as before the actions, the program with it open, and (for WAL) another program
    // that holds it in WAL mode, so that the program cannot turn it back to its rollback journal.
    void start(Program& program, std::unique_ptr<SecondConnection>& keeper, bool wal)
    {
        const QString path = DataFolder::databasePath();
        for (const QString& suffix : {u""_s, u"-journal"_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(path + suffix);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(m_classroom) == m_classroom.size());
        file.close();
        if (wal) {
            keeper = std::make_unique<SecondConnection>(path);
            QCOMPARE(keeper->rows(u"PRAGMA journal_mode = WAL"_s).at(0).at(0).toString(), u"wal"_s);
            QCOMPARE(keeper->rows(u"SELECT count(*) FROM sqlite_master"_s).size(), std::size_t(1));
        }
        program.db = Database::open(path);
        program.cases = std::make_unique<MaintenanceCases>(*program.db, program.registry);
        program.hosts = program.db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
    }

    FaultVfs* m_vfs = nullptr;
    std::unique_ptr<TemporaryDataHome> m_home;
    QByteArray m_classroom;
    int m_cuts = 0;
    int m_damaged = 0;
    int m_lost = 0;
    int m_partial = 0;
};

QTEST_GUILESS_MAIN(TestPowerCut)
#include "test_power_cut.moc"
