// The device status registry: entries from 1, an index without an entry refused, one array per kind.
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"

#include <QtTest>

// Both tests build their own StatusRegistry, so a status written for one row cannot show up in the
// next.
class TestStatusRegistry : public QObject
{
    Q_OBJECT

private slots:
    void entries_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("exists");
        QTest::newRow("host 1") << int(DeviceKind::Host) << 1 << true;
        QTest::newRow("host 51") << int(DeviceKind::Host) << 51 << true;
        QTest::newRow("host 0") << int(DeviceKind::Host) << 0 << false;
        QTest::newRow("host 52") << int(DeviceKind::Host) << 52 << false;
        QTest::newRow("monitor 51") << int(DeviceKind::Monitor) << 51 << true;
        QTest::newRow("monitor -1") << int(DeviceKind::Monitor) << -1 << false;
        QTest::newRow("printer 5") << int(DeviceKind::Printer) << 5 << true;
        QTest::newRow("printer 6") << int(DeviceKind::Printer) << 6 << false;
    }

    // Checks that hasEntry and element access agree. For "host 52" hasEntry must be false, and the
    // first status(52) must throw, which leads to the catch block; for "host 51" both accesses
    // must return.
    void entries()
    {
        QFETCH(int, kind);
        QFETCH(int, index);
        QFETCH(bool, exists);
        StatusRegistry registry;
        StatusArray& status = registry.statusOf(static_cast<DeviceKind>(kind));
        QCOMPARE(status.hasEntry(index), exists);
        try {
            QCOMPARE(status(index), qint16(InOrder));
            status(index) = UnderMaintenance;
            // Reached when neither access threw, so a row that expects a refusal fails here
            // instead of passing unnoticed.
            QVERIFY(exists);
            // std::as_const selects the const access, so reading is checked apart from the
            // writable access used above.
            QCOMPARE(std::as_const(status)(index), qint16(UnderMaintenance));
        } catch (const AppError& e) {
            QVERIFY(!exists);
            QCOMPARE(e.number(), int(ErrorNumber::SubscriptOutOfRange));
            QVERIFY(!e.description().isEmpty());
        }
    }

    // Index 12 gets a different status for hosts and monitors. If both kinds shared one array, the
    // later write would make hostStatus(12) read UnderMaintenance.
    void statusOfNamesEachKindsArray()
    {
        StatusRegistry registry;
        registry.statusOf(DeviceKind::Host)(12) = Faulty;
        registry.statusOf(DeviceKind::Monitor)(12) = UnderMaintenance;
        registry.statusOf(DeviceKind::Printer)(2) = Faulty;
        QCOMPARE(registry.hostStatus(12), qint16(Faulty));
        QCOMPARE(registry.monitorStatus(12), qint16(UnderMaintenance));
        QCOMPARE(registry.printerStatus(2), qint16(Faulty));
        QCOMPARE(registry.printerStatus.upperBound(), 5);
        QCOMPARE(registry.activationMode, qint16(0));
    }
};

QTEST_GUILESS_MAIN(TestStatusRegistry)
#include "test_status_registry.moc"
