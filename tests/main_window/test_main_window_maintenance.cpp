// The way from the main window into the maintenance window and back.
#include "ClassroomFixture.h"
#include "controls/CommandButton.h"
#include "controls/PictureBox.h"
#include "maintenance_window/MaintenanceWindow.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class MainWindowMaintenance : public QObject
{
    Q_OBJECT

private slots:
    void opensOnceDisablesAndComesBack()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 5, u"不開機"_s, QVariant()));
        QVERIFY(room.start());
        MainWindow& form = room.form();
        QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(4)), u"broken01.ico"_s);

        QTest::mouseClick(form.maintainButton(), Qt::LeftButton);
        MaintenanceWindow* maintenance = form.maintenanceWindow();
        QVERIFY(maintenance);
        QVERIFY(maintenance->isVisible());
        QVERIFY(!maintenance->parentWidget()); // a window of its own, without owner
        QVERIFY(!form.isEnabled());
        QCOMPARE(room.registry.activationMode, qint16(2));
        QVERIFY(QTest::qWaitForWindowActive(maintenance));

        // A status the registry holds but no table does: the first return paints from the
        // registry alone, so it shows.
        room.registry.hostStatus(9) = UnderMaintenance;
        QTest::mouseClick(maintenance->endButton(), Qt::LeftButton);
        QVERIFY(!maintenance->isVisible());
        QVERIFY(form.isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QTRY_COMPARE(ClassroomFixture::shownFile(form.seatPicture(8)), u"maintain01.ico"_s);
        QCOMPARE(room.registry.activationMode, qint16(1));

        // The second opening shows the same window without loading it again.
        QTest::mouseClick(form.maintainButton(), Qt::LeftButton);
        QCOMPARE(form.maintenanceWindow(), maintenance);
        QCOMPARE(room.registry.activationMode, qint16(1));
        QVERIFY(!form.isEnabled());
        maintenance->close(); // from its frame: hidden, not destroyed, the main window back
        QVERIFY(!maintenance->isVisible());
        QVERIFY(form.isEnabled());
        QCOMPARE(form.maintenanceWindow(), maintenance);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        // A later return rescans on top of the registry: host 5's record still counts.
        QTRY_COMPARE(ClassroomFixture::shownFile(form.seatPicture(4)), u"broken01.ico"_s);
        QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(8)), u"maintain01.ico"_s);
    }
};

QTEST_MAIN(MainWindowMaintenance)
#include "test_main_window_maintenance.moc"
