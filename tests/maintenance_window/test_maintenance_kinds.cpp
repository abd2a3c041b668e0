// Which kind the maintenance window shows on activation and on a choice, and how "end &E" leaves it.
#include "MaintenanceWindowFixture.h"
#include "controls/CommandButton.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"

#include <QWindow>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// boxCount empty strings: what boxes() returns when no record is shown.
const QStringList allEmpty(MaintenanceWindow::boxCount);

// A record per kind whose fault cause names it: "host 4", "monitor 7", "printer 3".
Case named(const QString& kind, int group)
{
    // Fault date is skipped and the members after the cause keep their defaults, so boxes 0 and 2
    // are the ones with text.
    return Case{group, {}, u"%1 %2"_s.arg(kind).arg(group)};
}

} // namespace

class MaintenanceKinds : public QObject
{
    Q_OBJECT

private slots:
    // Kinds are tried in the order host, monitor, printer, whatever the group numbers: in "hosts
    // first" host 4 wins although printer 3 has the lower number. With all tables empty the
    // expected kind is -1.
    void opensOnTheFirstKindThatHasARecord_data()
    {
        // 0 leaves that kind's table empty.
        QTest::addColumn<int>("host");
        QTest::addColumn<int>("monitor");
        QTest::addColumn<int>("printer");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("cause");
        QTest::newRow("all three empty") << 0 << 0 << 0 << -1 << QString();
        QTest::newRow("hosts first") << 4 << 7 << 3 << 0 << u"host 4"_s;
        QTest::newRow("no host: monitors") << 0 << 7 << 3 << 1 << u"monitor 7"_s;
        QTest::newRow("only printers") << 0 << 0 << 3 << 2 << u"printer 3"_s;
    }

    void opensOnTheFirstKindThatHasARecord()
    {
        QFETCH(int, host);
        QFETCH(int, monitor);
        QFETCH(int, printer);
        QFETCH(int, kind);
        QFETCH(QString, cause);
        MaintenanceWindowFixture f;
        // A group number of 0 means no record is added, which leaves that table empty for the row.
        if (host)
            QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, host)}));
        if (monitor)
            QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, monitor)}));
        if (printer)
            QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, printer)}));
        QVERIFY(f.open());

        QCOMPARE(f.selectedKind(), kind);
        // Without a selected kind there is no group number or cause to compare, so the boxes are
        // checked as a whole.
        if (kind < 0) {
            QCOMPARE(f.boxes(), allEmpty);
        } else {
            // Picks the number belonging to the expected kind: for "no host: monitors" kind is 1,
            // so box 0 must show "7".
            QCOMPARE(f.boxes().at(0), QString::number(kind == 0 ? host : kind == 1 ? monitor : printer));
            QCOMPARE(f.boxes().at(2), cause);
        }
        QVERIFY(!f->isAppending());
        QVERIFY(!f->isModifying());
        QVERIFY(f.messages.isEmpty());
        // The window's first focus lands on "computer host" without showing anything anew.
        QCOMPARE(QApplication::focusWidget(), f->kindOption(0));
    }

    void choosingAKindShowsItsCurrentRecord()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 7)}));
        QVERIFY(f.open());
        f.clickOption(1);
        QCOMPARE(f.selectedKind(), 1);
        QCOMPARE(f.boxes().at(0), u"7"_s);
        QCOMPARE(f.boxes().at(2), u"monitor 7"_s);
    }

    void choosingAKindIsCheckedAgainstThatKindOnly()
    {
        // Host 12 is no printer number: showing it while "printer" is still selected would warn.
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 12)}));
        QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, 3)}));
        QVERIFY(f.open());
        // Printers come first so that the step back to host 12 happens while another kind is still
        // selected, the case the check could get wrong.
        f.clickOption(2);
        QCOMPARE(f.boxes().at(2), u"printer 3"_s);
        f.clickOption(0);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(0), u"12"_s);
        QCOMPARE(f.boxes().at(2), u"host 12"_s);
    }

    void tabbingOverTheKindsShowsNothingUntilOneIsChosen()
    {
        // Group 3 exists both as a host and as a monitor, so only the fault cause tells which kind
        // is on display.
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 3), named(u"host"_s, 12)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 3)}));
        QVERIFY(f.open());
        // With true as its third argument type() replaces the text, and the new group number moves
        // the hosts from record 3 to record 12.
        f.type(0, u"12"_s, true);
        f->kindOption(0)->setFocus(Qt::OtherFocusReason);
        const QStringList shown = f.boxes();

        // Tab moves the focus alone; the selection, the boxes and the hosts' position must all
        // stay as they were.
        QTest::keyClick(f->kindOption(0), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), f->kindOption(1));
        QCOMPARE(f.boxes(), shown);
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 12"_s);

        // Space is what chooses the focused option, and only now do the boxes change.
        QTest::keyClick(f->kindOption(1), Qt::Key_Space);
        QCOMPARE(f.selectedKind(), 1);
        QCOMPARE(f.boxes().at(2), u"monitor 3"_s);
        // Each kind keeps its own position: showing monitor 3 leaves the hosts on record 12.
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 12"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void choosingAKindWithoutRecordsEmptiesTheBoxesAndSelectsNone()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        f.clickOption(2);
        QCOMPARE(f.boxes(), allEmpty);
        QCOMPARE(f.selectedKind(), -1);
        // The buttons are asked one by one, because the click has just landed on the printer
        // option and it must not stay checked either.
        for (int i = 0; i < MaintenanceWindow::kindCount; ++i)
            QVERIFY(!f->kindOption(i)->isChecked());
    }

    // Both editing modes must behave alike here, so the same steps run once after Alt+A and once
    // after Alt+M.
    void choosingAnotherKindWhileEditingOnlyChangesTheSelection_data()
    {
        QTest::addColumn<char>("key");
        QTest::newRow("appending") << 'a';
        QTest::newRow("modifying") << 'm';
    }

    void choosingAnotherKindWhileEditingOnlyChangesTheSelection()
    {
        QFETCH(char, key);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 7)}));
        QVERIFY(f.open());
        f.altKey(key);
        // Both texts replace what the boxes held, so the expected content is the same whether
        // append emptied them or modify kept "host 4". No record has group number 33.
        f.type(0, u"33"_s, true);
        f.type(2, u"typed"_s, true);
        const QStringList typed = f.boxes();

        // The printer table is empty: in browse mode this would blank everything.
        f.clickOption(2);
        // While editing, the empty kind stays selected; in browse mode the same click ends with
        // -1.
        QCOMPARE(f.selectedKind(), 2);
        QCOMPARE(f.boxes(), typed);
        // Monitors do have a record, so a redisplay would show "monitor 7" over the typed text.
        f.clickOption(1);
        QCOMPARE(f.selectedKind(), 1);
        QCOMPARE(f.boxes(), typed);
        QVERIFY(f.messages.isEmpty());
    }

    void endWhileEditingDropsTheInputAtTheNextOpening_data()
    {
        QTest::addColumn<char>("key");
        QTest::newRow("appending") << 'a';
        QTest::newRow("modifying") << 'm';
    }

    void endWhileEditingDropsTheInputAtTheNextOpening()
    {
        QFETCH(char, key);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 7)}));
        QVERIFY(f.open());
        f.altKey(key);
        // The selection is moved off hosts as well, so the reopened window has a mode, a kind and
        // a text to reset.
        f.clickOption(1);
        f.type(2, u"typed"_s, true);
        f.altKey('e');
        QVERIFY(!f->isVisible());

        // The same window object is opened again; the checks below would pass trivially on a new
        // one.
        QVERIFY(f.open());
        QVERIFY(!f->isAppending());
        QVERIFY(!f->isModifying());
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(0), u"4"_s);
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
    }

    void workingOnPrintersThenReopeningComesBackOnHosts()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 2)}));
        QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, 3)}));
        QVERIFY(f.open());
        f.clickOption(2);
        QCOMPARE(f.boxes().at(2), u"printer 3"_s);
        f.click(f->endButton());

        QVERIFY(f.open());
        // Hosts come back although printers still have a record: the choice of kind is made afresh
        // at each opening and does not remember the last one.
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(0), u"2"_s);
        QCOMPARE(f.boxes().at(2), u"host 2"_s);
    }

    void reopeningShowsTheRecordAsItWasLeft()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 3), named(u"host"_s, 9)}));
        QVERIFY(f.open());
        // Moves the hosts from record 3 to record 9. Unlike the selected kind, this position has
        // to outlive hiding and reopening.
        f.type(0, u"9"_s, true);
        QCOMPARE(f.boxes().at(2), u"host 9"_s);
        f.click(f->endButton());

        QVERIFY(f.open());
        QCOMPARE(f.boxes().at(0), u"9"_s);
        QCOMPARE(f.boxes().at(2), u"host 9"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 9"_s);
    }

    void endAndTheFrameGiveTheInputBackToTheMainWindow_data()
    {
        QTest::addColumn<bool>("byFrame");
        QTest::newRow("end &E") << false;
        QTest::newRow("the frame's close control") << true;
    }

    void endAndTheFrameGiveTheInputBackToTheMainWindow()
    {
        QFETCH(bool, byFrame);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        // The main window must be on screen, since the test later waits for it to become the
        // active window.
        QVERIFY(f.showMain());
        QVERIFY(f.open());
        // While the maintenance window is open the main window takes no input; closing it either
        // way must enable it again.
        QVERIFY(!f.mainWindow().isEnabled());
        // Counted after the maintenance window has opened, so earlier activations drop out and the
        // return must add exactly one.
        const int mainActivations = f.mainWindow().activations;
        // A text that matches no record marks the window's state: finding it again after closing
        // shows that the window was hidden, not rebuilt.
        f.type(2, u"kept"_s, true);

        if (byFrame)
            QVERIFY(!f->windowHandle()->close()); // refused: the window only hides
        else
            f.click(f->endButton());

        QVERIFY(!f->isVisible());
        QVERIFY(f.mainWindow().isEnabled());
        // Activation arrives from the window system some time after the close, so the count is
        // compared only after waiting for it.
        QVERIFY(QTest::qWaitForWindowActive(&f.mainWindow()));
        QCOMPARE(f.mainWindow().activations, mainActivations + 1);
        // Still the same window with its state.
        QCOMPARE(f.boxes().at(2), u"kept"_s);
        QCOMPARE(f.selectedKind(), 0);
    }

    void loadRunsOnlyAtTheFirstOpening()
    {
        MaintenanceWindowFixture f;
        f.registry.activationMode = 1; // as the main window's load leaves it
        // Creating the window must leave the mode at 1; it is the first opening that changes it to
        // 2.
        f.create();
        QCOMPARE(f.registry.activationMode, qint16(1));
        QVERIFY(f.open());
        QCOMPARE(f.registry.activationMode, qint16(2));

        f.registry.activationMode = 1; // the main window's activation after "end &E"
        f.click(f->endButton());
        QVERIFY(f.open());
        // Had the load run again, the mode would be 2 once more; the 1 set above must still be
        // there.
        QCOMPARE(f.registry.activationMode, qint16(1));
    }
};

// As the test class lives in this .cpp file, its moc output has to be included after it for the
// slots to be known.
QTEST_MAIN(MaintenanceKinds)
#include "test_maintenance_kinds.moc"
