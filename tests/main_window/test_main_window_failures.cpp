// The main window when the file fails it: a failure of the map or the asset list gets a message and
// the window reads the file again; only a file it cannot read at all ends the program. No failure
// reaches the application's last resort.
#include "ClassroomFixture.h"
#include "controls/Application.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/MessageService.h"
#include "storage/DataFolder.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class MainWindowFailures : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Application::resetFailureRecord();
        MessageService::setHandler([this](const MessageService::Request& request) {
            m_messages.append(request);
            return MessageService::Answer::Ok;
        });
    }

    void cleanup()
    {
        MessageService::setHandler({});
        m_messages.clear();
    }

    // An asset table lost its last column while the program ran: the list fails once, with a
    // message; the window reads the file again, its buttons are back, and the list then shows
    // the asset with that column empty.
    void theAssetListAfterAnotherProgramChangedItsTable()
    {
        ClassroomFixture room;
        const QString hosts = Schema::quotedName(Schema::assetTable(DeviceKind::Host));
        {
            SecondConnection other;
            QVERIFY(other.exec(
                u"INSERT INTO %1 VALUES (1, 'PC', 'A-1', 'i5', 20000, '2020-09-01', 1, 5)"_s.arg(hosts)));
        }
        QVERIFY(room.start());
        MainWindow& form = room.form();
        {
            SecondConnection other;
            QVERIFY(other.exec(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(
                hosts, Schema::quotedName(Schema::assetHeadings().at(Schema::assetColumnCount - 1)))));
        }
        QTest::mouseClick(form.assetDetailButton(), Qt::LeftButton);
        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(Application::endStatus(), 0);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(form.assetDetailButton()->isVisible());
        QVERIFY(!form.assetGrid()->isVisible());

        QTest::mouseClick(form.assetDetailButton(), Qt::LeftButton);
        QCOMPARE(m_messages.size(), 1);
        FlexGrid& grid = *form.assetGrid();
        QVERIFY(grid.isVisible());
        QCOMPARE(grid.cellText(1, 2), u"A-1"_s);
        QCOMPARE(grid.cellText(1, Schema::assetColumnCount - 1), QString());
    }

    // A maintenance table lost a column the map reads: the rescan cannot be made, so the
    // program says so and ends.
    void aMapThatCannotBeReadEndsTheProgram()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 5, u"不開機"_s, QVariant()));
        QVERIFY(room.start());
        {
            SecondConnection other;
            QVERIFY(other.exec(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(
                Schema::quotedName(Schema::maintenanceTable(DeviceKind::Host)),
                Schema::quotedName(Schema::FaultCause))));
        }
        QVERIFY(room.comeBack());
        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(Application::endStatus(), Application::failureExitStatus);
        QVERIFY(!m_messages.isEmpty());
        QVERIFY2(m_messages.last().prompt.contains(Schema::FaultCause), qPrintable(m_messages.last().prompt));
    }

private:
    QList<MessageService::Request> m_messages;
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    MainWindowFailures test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_main_window_failures.moc"
