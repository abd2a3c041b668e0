// The disk fills up during a save: the save fails with the disk-full description, nothing of it
// stays, every earlier record is intact, and once there is room again the next save succeeds.
#include "ReliabilitySupport.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReliabilitySupport;

namespace {

const QString hosts = Schema::maintenanceTable(DeviceKind::Host);

} // namespace

class TestDiskFull : public QObject
{
    Q_OBJECT

private slots:
    // Both rows share the steps and checks below; they differ in how space runs out and how it is
    // given back.
    void fullDisk_data()
    {
        QTest::addColumn<bool>("realDisk"); // a small tmpfs, or SQLite's page limit
        QTest::newRow("small RAM disk") << true;
        QTest::newRow("page limit") << false;
    }

    void fullDisk()
    {
        QFETCH(bool, realDisk);
        TemporaryDataHome home;
        // Declared before db and rs, so it is destroyed after them, also when a check returns
        // early.
        std::unique_ptr<SmallDisk> disk;
        QString folder = home.root();
        if (realDisk) {
            disk = std::make_unique<SmallDisk>(u"256k"_s);
            if (!disk->isMounted())
                QSKIP(qPrintable(
                    u"cannot mount a small tmpfs here (%1); the page limit stands in"_s.arg(disk->whyNot())));
            folder = disk->path();
        }
        const QString path = folder + u"/lsm.mdb"_s;
        Database::create(path);
        auto db = Database::open(path);
        auto rs = db->OpenRecordset(hosts);
        std::set<qint64> saved;
        for (qint64 serial = 1; serial <= 5; ++serial) {
            saveSerial(*db, *rs, serial);
            saved.insert(serial);
        }
        if (realDisk) {
            QVERIFY(leaveRoom(folder + u"/ballast"_s, 6000));
        } else {
            // The limit belongs to a connection and is not stored in the file, so it is set on the
            // program's own. With the limit at the present page count the file cannot grow, though
            // saves that fit into existing pages still succeed.
            QSqlQuery limit(db->connection());
            QVERIFY(limit.exec(u"PRAGMA page_count"_s) && limit.next());
            const int pages = limit.value(0).toInt();
            // Ends the reading of page_count before the same query object is used again.
            limit.finish();
            QVERIFY(limit.exec(u"PRAGMA max_page_count = %1"_s.arg(pages)));
        }

        std::optional<AppError> failure;
        // The first failure ends the loop, and the bound of 2000 ends it if space never runs out.
        for (qint64 serial = 6; serial < 2000 && !failure; ++serial) {
            try {
                saveSerial(*db, *rs, serial);
                // Reached only after the commit, so saved holds exactly the serials the file must
                // have.
                saved.insert(serial);
            } catch (const AppError& e) {
                failure = e;
            }
        }
        QVERIFY2(failure, "the disk never filled up");
        QCOMPARE(failure->number(), int(ErrorNumber::DiskFull));
        QVERIFY2(failure->description().contains(u"磁碟已滿"_s), qPrintable(failure->description()));
        QVERIFY2(failure->description().contains(QDir::toNativeSeparators(path)),
                 qPrintable(failure->description()));
        // The Rollback in saveSerial has ended the transaction of the failed save.
        QVERIFY(!db->inTransaction());
        // A record written in part makes serialsIn return nullopt, which differs from any set.
        QCOMPARE(serialsIn(path, DeviceKind::Host), saved);
        QCOMPARE(integrity(path), u"ok"_s);
        // An empty journal may stay, as SQLite finds nothing in it to roll back.
        QVERIFY(!QFile::exists(path + u"-journal"_s) || QFileInfo(path + u"-journal"_s).size() == 0);

        // Room again: the next save goes through.
        if (realDisk) {
            QVERIFY(QFile::remove(folder + u"/ballast"_s));
        } else {
            QSqlQuery limit(db->connection());
            QVERIFY(limit.exec(u"PRAGMA max_page_count = 1000000"_s));
        }
        // 5000 lies beyond the loop's range, so it cannot coincide with a serial already saved.
        saveSerial(*db, *rs, 5000);
        saved.insert(5000);
        QCOMPARE(serialsIn(path, DeviceKind::Host), saved);
        // The record set goes before the database it was opened from.
        rs.reset();
        db.reset();
    }
};

QTEST_GUILESS_MAIN(TestDiskFull)
#include "test_disk_full.moc"
