// Another program holds the database file: a save waits for a short hold and succeeds, and after a
// long one it fails with the busy message at its start or at its commit, rolled back, nothing
// lost, and the next save succeeds.
#include "ReliabilitySupport.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReliabilitySupport;

namespace {
const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
}

class TestFileHeld : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        m_path = m_home->root() + u"/lsm.mdb"_s;
        Database::create(m_path);
        m_db = Database::open(m_path);
        m_rs = m_db->OpenRecordset(hosts);
        for (qint64 serial : {1, 2, 3})
            saveSerial(*m_db, *m_rs, serial);
    }
    void cleanup()
    {
        m_rs.reset();
        m_db.reset();
        m_home.reset();
    }

    void holds_data()
    {
        // hold: "hold-write" takes the write lock (the save cannot begin), "hold-read" reads in a
        // transaction (the save can begin but not commit).
        // failsAt: how the failed save's description begins.
        QTest::addColumn<QString>("hold");
        QTest::addColumn<QString>("failsAt");
        QTest::newRow("another program writing") << u"hold-write"_s << u"無法開始交易"_s;
        QTest::newRow("another program reading") << u"hold-read"_s << u"無法確認儲存"_s;
    }

    void shortHoldIsWaitedFor_data() { holds_data(); }
    void shortHoldIsWaitedFor()
    {
        QFETCH(QString, hold);
        QProcess other;
        QCOMPARE(startHelper(other, {hold, m_path, u"600"_s}), QByteArray("held"));
        QElapsedTimer clock;
        clock.start();
        saveSerial(*m_db, *m_rs, 4); // the busy timeout is 5 s
        // It did wait for the other program rather than go past its lock.
        QVERIFY2(clock.elapsed() >= 300, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(serialsIn(m_path, DeviceKind::Host), (std::set<qint64>{1, 2, 3, 4}));
    }

    void longHoldFailsTheSaveAndTheNextSaveSucceeds_data() { holds_data(); }
    void longHoldFailsTheSaveAndTheNextSaveSucceeds()
    {
        QFETCH(QString, hold);
        m_db->setBusyTimeout(300);
        QProcess other;
        QCOMPARE(startHelper(other, {hold, m_path, u"4000"_s}), QByteArray("held"));

        std::optional<AppError> failure;
        try {
            saveSerial(*m_db, *m_rs, 4);
        } catch (const AppError& e) {
            failure = e;
        }
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::DatabaseBusy));
        QFETCH(QString, failsAt);
        QVERIFY2(failure->description().startsWith(failsAt), qPrintable(failure->description()));
        QVERIFY2(failure->description().contains(u"資料庫正被其他程式使用中，請稍後再試。"_s),
                 qPrintable(failure->description()));
        QVERIFY(!m_db->inTransaction());

        QVERIFY(other.waitForFinished(10000));
        QCOMPARE(serialsIn(m_path, DeviceKind::Host), (std::set<qint64>{1, 2, 3}));
        QCOMPARE(integrity(m_path), u"ok"_s);

        // The user saves again, now that the other program has let go; the record set still walks.
        saveSerial(*m_db, *m_rs, 4);
        QCOMPARE(serialsIn(m_path, DeviceKind::Host), (std::set<qint64>{1, 2, 3, 4}));
        int visited = 0;
        for (m_rs->MoveFirst(); !m_rs->Eof(); m_rs->MoveNext())
            ++visited;
        QCOMPARE(visited, 4);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_path;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<Recordset> m_rs;
};

QTEST_GUILESS_MAIN(TestFileHeld)
#include "test_file_held.moc"
