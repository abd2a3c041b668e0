// "append &A", "modify &M" and "cancel &C": the modes they set, the boxes, the focus, and nothing stored.
#include "MaintenanceWindowFixture.h"
#include "controls/CommandButton.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "storage/DataFolder.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Presses the append, modify and cancel buttons by mouse or Alt key and checks the two mode flags,
// the selected kind, the focus and the box texts after each. The fixture opens the window on the
// first kind that has records, and tests often switch to another kind or record first, so that a
// return to the starting point becomes visible. Where input is dropped, the rows of all
// maintenance tables are read before and after and must be equal.
const QStringList allEmpty(MaintenanceWindow::boxCount);

Case named(const QString& kind, int group)
{
    return Case{group, {}, u"%1 %2"_s.arg(kind).arg(group)};
}

// Gives two kinds with records and leaves the printer table empty. The two hosts allow a current
// record other than the first, and the monitor a kind other than the first.
struct Classroom : MaintenanceWindowFixture
{
    Classroom()
    {
        QVERIFY(add(DeviceKind::Host, {named(u"host"_s, 4), named(u"host"_s, 9)}));
        QVERIFY(add(DeviceKind::Monitor, {named(u"monitor"_s, 7)}));
    }
};

// Every maintenance record as stored, kind by kind, read through a second connection.
QList<QStringList> stored()
{
    SecondConnection second;
    QList<QStringList> all;
    for (DeviceKind kind : allDeviceKinds) {
        const auto rows = second.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
            Schema::maintenanceFields().join(u", "_s), Schema::quotedName(Schema::maintenanceTable(kind))));
        for (const auto& row : rows) {
            // Each row begins with the number of its kind, so a record that moved to another table
            // would not compare equal.
            QStringList texts{QString::number(int(kind))};
            for (const QVariant& value : row)
                texts.append(value.isNull() ? u"<null>"_s : value.toString());
            all.append(texts);
        }
    }
    return all;
}

} // namespace

class MaintenanceWindowEditing : public QObject
{
    Q_OBJECT

private slots:
    void appendEmptiesTheBoxesAndFocusesComputerHost_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("mouse") << false;
        QTest::newRow("Alt+A") << true;
    }

    // Starts on the monitors, so that both the cleared selection and the move of the focus to
    // option 0 are real changes. Focus and selection are separate here: option 0 has the focus
    // while the selected kind is -1.
    void appendEmptiesTheBoxesAndFocusesComputerHost()
    {
        QFETCH(bool, byKey);
        Classroom f;
        QVERIFY(f.open());
        f.clickOption(1);
        QCOMPARE(f.boxes().at(2), u"monitor 7"_s);
        const auto append = [&] {
            if (byKey)
                f.altKey('a');
            else
                f.click(f->appendButton());
        };

        append();
        // The host table has records: the focus on "computer host" must not bring one back.
        QCOMPARE(f.boxes(), allEmpty);
        QCOMPARE(f.selectedKind(), -1);
        QCOMPARE(QApplication::focusWidget(), f->kindOption(0));
        QVERIFY(f->isAppending());
        QVERIFY(!f->isModifying());

        // A second time, after typing: emptied again, still appending.
        f.type(0, u"12"_s);
        f.type(4, u"a note"_s);
        append();
        QCOMPARE(f.boxes(), allEmpty);
        QCOMPARE(QApplication::focusWidget(), f->kindOption(0));
        QVERIFY(f->isAppending());
        QVERIFY(f.messages.isEmpty());
    }

    void modifyFocusesTheSelectedKindAndKeepsTheBoxes_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("mouse") << false;
        QTest::newRow("Alt+M") << true;
    }

    // Kind 1 is selected beforehand to show that the focus goes to the option of the current kind
    // and not simply to the first one.
    void modifyFocusesTheSelectedKindAndKeepsTheBoxes()
    {
        QFETCH(bool, byKey);
        Classroom f;
        QVERIFY(f.open());
        f.clickOption(1);
        // An edit made before pressing the button stays: the focus must not redisplay.
        f.type(2, u" edited"_s);
        const QStringList shown = f.boxes();
        QCOMPARE(shown.at(2), u"monitor 7 edited"_s);

        if (byKey)
            f.altKey('m');
        else
            f.click(f->modifyButton());
        QCOMPARE(QApplication::focusWidget(), f->kindOption(1));
        QCOMPARE(f.boxes(), shown);
        QCOMPARE(f.selectedKind(), 1);
        QVERIFY(f->isModifying());
        QVERIFY(!f->isAppending());
    }

    void modifyWithNoKindSelectedOnlySetsTheMode()
    {
        MaintenanceWindowFixture f; // no records: no kind is selected
        QVERIFY(f.open());
        f.click(f->modifyButton());
        QVERIFY(f->isModifying());
        // With no option selected there is nowhere to send the focus, so it stays on the button
        // that was clicked.
        QCOMPARE(QApplication::focusWidget(), f->modifyButton());
        QCOMPARE(f.selectedKind(), -1);
        QCOMPARE(f.boxes(), allEmpty);
    }

    void theTwoModesAreIndependent_data()
    {
        QTest::addColumn<QByteArray>("keys");
        QTest::newRow("append, then modify") << QByteArray("am");
        QTest::newRow("modify, then append") << QByteArray("ma");
    }

    // Each letter is sent as an Alt key, so "ma" presses Alt+M and then Alt+A. Neither button may
    // clear the flag the other one set.
    void theTwoModesAreIndependent()
    {
        QFETCH(QByteArray, keys);
        Classroom f;
        QVERIFY(f.open());
        for (char key : keys)
            f.altKey(key);
        QVERIFY(f->isAppending());
        QVERIFY(f->isModifying());
        // Whichever came last, "append &A" has emptied the boxes.
        QCOMPARE(f.boxes(), allEmpty);
    }

    // Cancel has to undo the choice of kind as well as the typing: the append is filled in under
    // the monitors, yet the window comes back on the hosts and on host 9, where the record set
    // stood before, not on host 4.
    void cancelAfterAppendingDropsTheInput()
    {
        Classroom f;
        QVERIFY(f.open());
        f.type(0, u"9"_s, true); // the host record set now stands on host 9
        // Read before the append begins, so that a row added by mistake makes the lists differ.
        const QList<QStringList> before = stored();
        f.altKey('a');
        f.clickOption(1);
        f.type(0, u"5"_s);
        f.type(2, u"new cause"_s);

        f.altKey('c');
        QVERIFY(!f->isAppending());
        QVERIFY(!f->isModifying());
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes(), QStringList({u"9"_s, {}, u"host 9"_s, {}, {}, {}, {}}));
        QCOMPARE(stored(), before);
    }

    void cancelAfterModifyingStoresNothing()
    {
        Classroom f;
        QVERIFY(f.open());
        const QList<QStringList> before = stored();
        f.altKey('m');
        f.type(2, u" changed"_s);
        f.type(3, u"2026-05-06"_s);
        // Makes sure the edit reached the box; otherwise the restored text after the cancel would
        // prove nothing.
        QCOMPARE(f.boxes().at(2), u"host 4 changed"_s);

        f.click(f->cancelButton());
        QVERIFY(!f->isModifying());
        QCOMPARE(f.boxes(), QStringList({u"4"_s, {}, u"host 4"_s, {}, {}, {}, {}}));
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 4"_s);
        QCOMPARE(stored(), before);
    }

    // Cancel is not idle when neither mode is set: it leaves monitor 7 and shows the hosts again,
    // without a message.
    void cancelInBrowseModeReturnsToTheFirstKind()
    {
        Classroom f;
        QVERIFY(f.open());
        f.clickOption(1);
        QCOMPARE(f.boxes().at(2), u"monitor 7"_s);
        f.altKey('c');
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
        QVERIFY(f.messages.isEmpty());
    }

    // With no record in any table, cancel has no kind to fall back on, so the option chosen during
    // the append is cleared along with the typed text.
    void cancelWithAllTablesEmptyLeavesEverythingEmpty()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        f.altKey('a');
        f.clickOption(2);
        f.type(0, u"3"_s);
        f.type(6, u"fixed"_s);
        f.altKey('c');
        QCOMPARE(f.boxes(), allEmpty);
        QCOMPARE(f.selectedKind(), -1);
        QVERIFY(!f->isAppending());
    }
};

QTEST_MAIN(MaintenanceWindowEditing)
#include "test_maintenance_editing.moc"
