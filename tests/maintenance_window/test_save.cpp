// "save &S": what reaches the table, the device's status, the modes, and every way a save is refused or
// fails.
#include "MaintenanceWindowFixture.h"
#include "TestEngine.h"
#include "assets/MapPictures.h"
#include "cases/NumberReading.h"
#include "controls/CommandButton.h"
#include "controls/OptionButton.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "main_window/MainWindow.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"

#include <QFileInfo>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Title the tests expect on failures such as an unreadable text or a busy file. Refusals are told
// apart by it: they carry an empty title or the lookup's own one.
const QString programTitle = MessageService::programTitle();
// Part of the busy message. The tests look for it with contains(), so the rest of the prompt may
// change freely.
const QString busyText = u"資料庫正被其他程式使用中"_s;

// Builds a case with a group number and a fault cause made of kind and number, such as "host 4".
// Box 2 therefore tells which record of which table is shown, and no date is set that could touch
// a status.
Case named(const QString& kind, int group)
{
    return Case{group, {}, u"%1 %2"_s.arg(kind).arg(group)};
}

// A maintenance table as stored, read through a second connection: one row per record in stored
// order, "<null>" for Null.
QList<QStringList> stored(DeviceKind kind)
{
    SecondConnection second;
    const auto rows = second.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
        Schema::maintenanceFields().join(u", "_s), Schema::quotedName(Schema::maintenanceTable(kind))));
    QList<QStringList> all;
    for (const auto& row : rows) {
        QStringList texts;
        for (const QVariant& value : row)
            texts.append(value.isNull() ? u"<null>"_s : value.toString());
        all.append(texts);
    }
    return all;
}

// The seven boxes as the table stores them: Null for an empty box.
QStringList asStored(const QStringList& boxes)
{
    // For example {"4", "", "host 4"} becomes {"4", "<null>", "host 4"}. Filled boxes pass
    // unchanged, so a date has to be given in the form in which it is stored.
    QStringList texts;
    for (const QString& box : boxes)
        texts.append(box.isEmpty() ? u"<null>"_s : box);
    return texts;
}

// "append &A", the kind (none for -1), then the boxes that have text.
void append(MaintenanceWindowFixture& f, int kind, const QStringList& boxes)
{
    // The list may be shorter than seven: {"12", "2026-03-01"} fills boxes 0 and 1 and leaves the
    // rest as the append button left them.
    f.click(f->appendButton());
    if (kind >= 0)
        f.clickOption(kind);
    for (int i = 0; i < boxes.size(); ++i) {
        // Tests that compare f.boxes() with the typed list count on a skipped box being empty
        // after the click on the append button.
        if (!boxes.at(i).isEmpty())
            f.type(i, boxes.at(i));
    }
}

// Clicks into a box of a window built without the fixture and types at its end.
void typeInto(MaintenanceWindow& form, int box, const QString& text)
{
    // The click gives the editor the focus, but it also puts the cursor wherever it lands. The End
    // key then moves it behind the existing text, so the new text is added and not inserted.
    QWidget* editor = form.box(box)->editor();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, text);
}

// Clicks near the left edge at half height. Without a point, mouseClick would go to the centre of
// the widget.
void clickOption(MaintenanceWindow& form, int index)
{
    QTest::mouseClick(form.kindOption(index), Qt::LeftButton, {},
                      QPoint(8, form.kindOption(index)->height() / 2));
}

// Saves with the mouse. The keyboard way, Alt+S, is taken by doesNothingInBrowseMode.
void save(MaintenanceWindowFixture& f)
{
    f.click(f->saveButton());
}

// Stands on the host record of that group number by typing it into box 0 in browse mode.
void lookUp(MaintenanceWindowFixture& f, int group)
{
    // The last argument replaces the text of the box. Without it the digits would be added to the
    // number shown, and looking up 8 while 3 is shown would ask for 38.
    f.type(0, QString::number(group), true);
}

} // namespace

class SaveTest : public QObject
{
    Q_OBJECT

private slots:
    // With the box emptied, a save that looked at the number before the mode would warn about the
    // missing number. This row proves that the mode is looked at first.
    void doesNothingInBrowseMode_data()
    {
        QTest::addColumn<QString>("groupText");
        QTest::newRow("group number shown") << u"4"_s;
        QTest::newRow("group number box emptied") << QString();
    }

    void doesNothingInBrowseMode()
    {
        QFETCH(QString, groupText);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        // The record has no date, so a save that went through would set this entry back to
        // InOrder. Faulty makes such a write visible.
        f.registry.hostStatus(4) = Faulty;
        if (groupText.isEmpty())
            f.type(0, {}, true);
        // Taken after the box has been emptied, so the later comparison covers the emptied box as
        // well.
        const QStringList shown = f.boxes();
        const QList<int> registry = statuses(f.registry);

        f.altKey('s');
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(stored(DeviceKind::Host),
                 QList<QStringList>({asStored({u"4"_s, {}, u"host 4"_s, {}, {}, {}, {}})}));
        QCOMPARE(statuses(f.registry), registry);
        QCOMPARE(f.boxes(), shown);
        QVERIFY(!f->isAppending() && !f->isModifying());
    }

    void refusesAnEmptyGroupNumber()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        // The kind, the fault date and the cause are given, so the missing number is the one thing
        // left to refuse.
        const QStringList typed{{}, u"2026-03-01"_s, u"no picture"_s, {}, {}, {}, {}};
        append(f, 1, typed);

        save(f);
        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        QCOMPARE(m.prompt, u"組別編號不可為空白"_s);
        QCOMPARE(m.title, QString()); // an empty title bar, not the program's title
        QCOMPARE(m.icon, MessageService::Icon::Warning);
        QCOMPARE(m.buttons, MessageService::Buttons::Ok);
        QVERIFY(f->isAppending());
        QCOMPARE(f.boxes(), typed);
        QCOMPARE(f.selectedKind(), 1);
        QVERIFY(stored(DeviceKind::Monitor).isEmpty());
        // A registry built on the spot holds the starting values, so this shows that no entry of
        // any kind was touched.
        QCOMPARE(statuses(f.registry), statuses(StatusRegistry()));

        // The user types the number and saves again.
        f.type(0, u"3"_s);
        // The window is still appending with its boxes filled, so neither the append button nor
        // the kind has to be clicked again.
        save(f);
        QCOMPARE(stored(DeviceKind::Monitor).size(), 1);
        QVERIFY(!f->isAppending());
    }

    // The device's status follows the first date box filled: fix, maintenance, fault; notes do
    // not count. A fix date closes the case, so the record goes again.
    void setsTheStatusFromTheDateBoxes_data()
    {
        // The number serves as option index and as DeviceKind value alike: 0 for host, 1 for
        // monitor, 2 for printer.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("typed");
        // 0 is InOrder, 1 is Faulty and 2 is UnderMaintenance.
        QTest::addColumn<int>("status");
        // False for the rows with a date in box 5, the fix date: their record does not stay in the
        // table.
        QTest::addColumn<bool>("kept");

        // The dates belong in boxes 1, 3 and 5, for fault, maintenance and fix. Boxes 2, 4 and 6
        // hold the note of the same stage.
        const QString d1 = u"2026-03-01"_s, d2 = u"2026-03-04"_s, d3 = u"2026-03-09"_s;
        // Box 5 is empty and box 3 holds d2, so the status is 2. The fault date in box 1 no longer
        // counts.
        QTest::newRow("host: fault and maintenance dates")
            << 0 << QStringList{u"7"_s, d1, u"no boot"_s, d2, u"new fan"_s, {}, {}} << 2 << true;
        QTest::newRow("monitor: fault date only")
            << 1 << QStringList{u"7"_s, d1, {}, {}, {}, {}, {}} << 1 << true;
        QTest::newRow("printer: maintenance date only")
            << 2 << QStringList{u"3"_s, {}, {}, d2, {}, {}, {}} << 2 << true;
        QTest::newRow("host: only a fault cause")
            << 0 << QStringList{u"7"_s, {}, u"noisy"_s, {}, {}, {}, {}} << 0 << true;
        QTest::newRow("host: notes of all three stages, no date")
            << 0 << QStringList{u"7"_s, {}, u"a"_s, {}, u"b"_s, {}, u"c"_s} << 0 << true;
        QTest::newRow("host: fix and maintenance dates")
            << 0 << QStringList{u"7"_s, {}, {}, d2, {}, d3, u"done"_s} << 0 << false;
        // The fix date outranks both others, so the status is 0 and not 2 or 1.
        QTest::newRow("monitor: all three dates")
            << 1 << QStringList{u"7"_s, d1, {}, d2, {}, d3, {}} << 0 << false;
        QTest::newRow("printer: fix date only")
            << 2 << QStringList{u"3"_s, {}, {}, {}, {}, d3, {}} << 0 << false;
    }

    void setsTheStatusFromTheDateBoxes()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, typed);
        QFETCH(int, status);
        QFETCH(bool, kept);
        MaintenanceWindowFixture f;
        // Each table gets a record whose number differs from the one typed for its kind. When a
        // closing save removes its own record, the table still has one, and the window has a host
        // to return to.
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 9)}));
        QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, 1)}));
        QVERIFY(f.open());
        const auto kindOf = static_cast<DeviceKind>(kind);
        const int n = typed.at(0).toInt();
        // Something else than the expected status, so that the write shows.
        f.registry.statusOf(kindOf)(n) = status == Faulty ? UnderMaintenance : Faulty;
        // Copied after the entry has been set to the wrong value, then changed in one place.
        // Comparing whole lists also catches a save that writes the entry of another number or
        // kind.
        QList<int> expected = statuses(f.registry);
        expected[slot(kind, n)] = status;
        // Read before the append. A kept record must add exactly one row to this list, and a
        // closed one must leave it as it is.
        QList<QStringList> table = stored(kindOf);

        append(f, kind, typed);
        save(f);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(statuses(f.registry), expected);
        QVERIFY(!f->isAppending() && !f->isModifying());
        if (kept) {
            // The new row has the highest rowid, so it comes last in stored order.
            table.append(asStored(typed));
            QCOMPARE(stored(kindOf), table);
            // Nothing shown anew: the kind and the typed text stay, on the record just stored.
            QCOMPARE(f.boxes(), typed);
            QCOMPARE(f.selectedKind(), kind);
            // The boxes alone would not show where the record set stands. This reads its current
            // record, which has to be the new one.
            QCOMPARE(f.current(kind, Schema::GroupNumber), typed.at(0));
        } else {
            // The record was written and removed again in the same save, so no trace of it remains
            // beside the record that was there before.
            QCOMPARE(stored(kindOf), table);
            // Back on the first kind, showing its current record.
            QCOMPARE(f.selectedKind(), 0);
            // Box 2 shows the host's cause even when a monitor or printer was closed, so the
            // window has left the kind that was saved.
            QCOMPARE(f.boxes().at(2), u"host 4"_s);
        }
    }

    // A fix date on a record appended to an empty table: the table is empty again, and the
    // window comes up on the next kind that has a record, or on none.
    void closesAnAppendToAnEmptyTable_data()
    {
        QTest::addColumn<bool>("printerRecord");
        QTest::newRow("a printer record stays") << true;
        QTest::newRow("every table empty") << false;
    }

    void closesAnAppendToAnEmptyTable()
    {
        QFETCH(bool, printerRecord);
        MaintenanceWindowFixture f;
        if (printerRecord)
            QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, 2)}));
        QVERIFY(f.open());
        // Differs from the InOrder that the fix date brings, so the check further down proves a
        // write.
        f.registry.monitorStatus(5) = UnderMaintenance;

        append(f, 1, {u"5"_s, u"2026-03-01"_s, {}, {}, {}, u"2026-03-02"_s, u"cable"_s});
        save(f);
        QVERIFY(f.messages.isEmpty());
        QVERIFY(stored(DeviceKind::Monitor).isEmpty());
        QCOMPARE(f.registry.monitorStatus(5), qint16(InOrder));
        QVERIFY(!f->monitorCases().recordset().hasCurrentRecord());
        QVERIFY(!f->isAppending() && !f->isModifying());
        if (printerRecord) {
            // Hosts and monitors have no record, so the choice falls through to the printers at
            // index 2.
            QCOMPARE(f.selectedKind(), 2);
            QCOMPARE(f.boxes(), QStringList({u"2"_s, {}, u"printer 2"_s, {}, {}, {}, {}}));
        } else {
            QCOMPARE(f.selectedKind(), -1);
            // A list built from a number holds that many empty strings, so this expects every box
            // to be blank.
            QCOMPARE(f.boxes(), QStringList(MaintenanceWindow::boxCount));
        }
    }

    // A fix date on a modified record removes that record, wherever it stands; the record set
    // stands on the one that followed it, or on the new last one, or on none.
    void closesAModifiedRecord_data()
    {
        // hosts are the numbers stored, modified the one that gets the fix date, and remaining the
        // numbers left in stored order.
        QTest::addColumn<QList<int>>("hosts");
        QTest::addColumn<int>("modified");
        QTest::addColumn<QList<int>>("remaining");
        QTest::addColumn<int>("shownKind");
        QTest::addColumn<QString>("shownCause");

        QTest::newRow("first of three") << QList<int>{3, 5, 8} << 3 << QList<int>{5, 8} << 0 << u"host 5"_s;
        // Removing 5 from 3, 5, 8 leaves 3 and 8, and the window moves on to 8, the one that
        // followed. In the next row nothing follows 8, so it falls back to 5.
        QTest::newRow("middle of three") << QList<int>{3, 5, 8} << 5 << QList<int>{3, 8} << 0 << u"host 8"_s;
        QTest::newRow("last of three") << QList<int>{3, 5, 8} << 8 << QList<int>{3, 5} << 0 << u"host 5"_s;
        // With its one record gone the host table is empty, so the window turns to the monitors,
        // kind 1.
        QTest::newRow("the only one") << QList<int>{5} << 5 << QList<int>{} << 1 << u"monitor 6"_s;
    }

    void closesAModifiedRecord()
    {
        QFETCH(QList<int>, hosts);
        QFETCH(int, modified);
        QFETCH(QList<int>, remaining);
        QFETCH(int, shownKind);
        QFETCH(QString, shownCause);
        MaintenanceWindowFixture f;
        QList<Case> cases;
        for (int n : hosts)
            cases.append(named(u"host"_s, n));
        QVERIFY(f.add(DeviceKind::Host, cases));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 6)}));
        QVERIFY(f.open());
        // Every host starts out Faulty, so the entries of the records not modified can be seen to
        // stay so.
        for (int n : hosts)
            f.registry.hostStatus(n) = Faulty;
        // The lookup has to come before the modify button. While modifying, a number typed into
        // box 0 changes the record's own number instead of searching for another.
        lookUp(f, modified);
        QCOMPARE(f.boxes().at(2), u"host %1"_s.arg(modified));

        f.click(f->modifyButton());
        f.type(5, u"2026-04-01"_s);
        save(f);
        QVERIFY(f.messages.isEmpty());
        QList<QStringList> expectedTable;
        for (int n : remaining)
            expectedTable.append(asStored({QString::number(n), {}, u"host %1"_s.arg(n), {}, {}, {}, {}}));
        QCOMPARE(stored(DeviceKind::Host), expectedTable);
        // With 5 modified, entry 5 must be InOrder while 3 and 8 are still Faulty.
        for (int n : hosts)
            QCOMPARE(f.registry.hostStatus(n), qint16(n == modified ? InOrder : Faulty));
        QCOMPARE(f.selectedKind(), shownKind);
        QCOMPARE(f.boxes().at(2), shownCause);
        // When no host is left, shownCause names the monitor now on show, so it cannot be compared
        // with the host record set.
        if (remaining.isEmpty())
            QVERIFY(!f->hostCases().recordset().hasCurrentRecord());
        else
            QCOMPARE(f.current(0, Schema::FaultCause), shownCause);
        QVERIFY(!f->isAppending() && !f->isModifying());
    }

    // Every field is written: a changed group number, an emptied box as Null, a new date.
    void writesEveryBoxOverTheModifiedRecord()
    {
        MaintenanceWindowFixture f;
        // The second record shows that the write reaches one row alone. It also makes the final
        // position visible, since the window starts on the first record and ends on the last.
        QVERIFY(f.add(DeviceKind::Host,
                      {Case{4, u"2026-01-02"_s, u"host 4"_s, {}, u"old note"_s}, named(u"host"_s, 9)}));
        QVERIFY(f.open());
        f.registry.hostStatus(4) = Faulty;

        f.click(f->modifyButton());
        f.type(0, u"1"_s); // 41
        // Empties the cause. It has to arrive as Null and not as an empty string, which stored()
        // would show differently.
        f.type(2, {}, true);
        // The record now has fault and maintenance dates and no fix date, so its status becomes
        // UnderMaintenance.
        f.type(3, u"2026-01-05"_s);
        save(f);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(stored(DeviceKind::Host),
                 QList<QStringList>({{u"41"_s, u"2026-01-02"_s, u"<null>"_s, u"2026-01-05"_s, u"old note"_s,
                                      u"<null>"_s, u"<null>"_s},
                                     asStored({u"9"_s, {}, u"host 9"_s, {}, {}, {}, {}})}));
        // The entry of the number saved; the old number's entry is left alone.
        QCOMPARE(f.registry.hostStatus(41), qint16(UnderMaintenance));
        QCOMPARE(f.registry.hostStatus(4), qint16(Faulty));
        QVERIFY(!f->isModifying());
        QCOMPARE(f.current(0, Schema::GroupNumber), u"9"_s); // on the last record
    }

    // While modifying, choosing another kind leaves the boxes as they are. The save goes by the
    // kind chosen at that moment, so the host's text with number 4 lands on monitor 7, whose old
    // content is lost, and the host record stays unchanged.
    void modifyingWithAnotherKindChosenWritesThatKindsRecord()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 7)}));
        QVERIFY(f.open());
        f.click(f->modifyButton());
        f.clickOption(1);
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
        f.type(1, u"2026-02-02"_s);
        // The host entry gets a value that this save would not produce: a fault date gives Faulty.
        // If the status went to the host instead of the monitor, it would show.
        f.registry.hostStatus(4) = UnderMaintenance;

        save(f);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(stored(DeviceKind::Host),
                 QList<QStringList>({asStored({u"4"_s, {}, u"host 4"_s, {}, {}, {}, {}})}));
        QCOMPARE(stored(DeviceKind::Monitor),
                 QList<QStringList>({asStored({u"4"_s, u"2026-02-02"_s, u"host 4"_s, {}, {}, {}, {}})}));
        QCOMPARE(f.registry.monitorStatus(4), qint16(Faulty));
        QCOMPARE(f.registry.hostStatus(4), qint16(UnderMaintenance));
    }

    // Appending wins over modifying. Were the modify branch taken, "host 4" would be overwritten
    // and one row would be left instead of two. The test also shows that two records may share a
    // group number, and that one save ends both modes.
    void appendsWhenBothModesAreSet()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        // The empty list just enters append mode and picks the host. The boxes are filled after
        // Alt+M, once both modes are set.
        append(f, 0, {});
        f.altKey('m');
        QVERIFY(f->isAppending() && f->isModifying());
        f.type(0, u"4"_s);
        f.type(2, u"second case"_s);

        save(f);
        QCOMPARE(stored(DeviceKind::Host),
                 QList<QStringList>({asStored({u"4"_s, {}, u"host 4"_s, {}, {}, {}, {}}),
                                     asStored({u"4"_s, {}, u"second case"_s, {}, {}, {}, {}})}));
        QVERIFY(!f->isAppending() && !f->isModifying());
    }

    void asksForAKindWhenNoneIsChosen_data()
    {
        QTest::addColumn<bool>("appending");
        QTest::newRow("appending") << true;
        QTest::newRow("modifying") << false;
    }

    void asksForAKindWhenNoneIsChosen()
    {
        QFETCH(bool, appending);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        if (appending) {
            // A kind of -1 skips the option click, so append mode is entered with no kind chosen.
            append(f, -1, {u"12"_s, u"2026-03-01"_s, u"flicker"_s});
        } else {
            f.clickOption(2); // an empty table: no kind stays selected
            QCOMPARE(f.selectedKind(), -1);
            f.click(f->modifyButton());
            f.type(0, u"12"_s);
            f.type(1, u"2026-03-01"_s);
        }
        // Read back from the window because the comparison needs all seven boxes, while the list
        // typed above has three.
        const QStringList typed = f.boxes();

        save(f);
        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        // Checks for the word for the kind and not the whole sentence, so the wording around it
        // may change.
        QVERIFY2(m.prompt.contains(u"種類"_s), qPrintable(m.prompt));
        QCOMPARE(m.title, QString());
        QCOMPARE(m.icon, MessageService::Icon::Warning);
        QCOMPARE(f->isAppending(), appending);
        QCOMPARE(f->isModifying(), !appending);
        QCOMPARE(f.boxes(), typed);
        QCOMPARE(stored(DeviceKind::Host).size(), 1);
        for (DeviceKind kind : {DeviceKind::Monitor, DeviceKind::Printer})
            QVERIFY(stored(kind).isEmpty());
        QCOMPARE(statuses(f.registry), statuses(StatusRegistry()));
    }

    // A number with no entry for the kind is refused before anything is written, with the
    // lookup's own warning.
    void refusesAGroupNumberWithoutADevice_data()
    {
        // The refused numbers lie around the ends of the ranges: 0 and 52 for hosts and monitors,
        // 0 and 6 for printers. Printer 51 is refused although host 51 is accepted, so the range
        // has to follow the kind. The last three rows are numbers just inside.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("refused");

        QTest::newRow("host 0") << 0 << u"0"_s << true;
        QTest::newRow("host -3") << 0 << u"-3"_s << true;
        QTest::newRow("host 52") << 0 << u"52"_s << true;
        QTest::newRow("monitor 52") << 1 << u"52"_s << true;
        QTest::newRow("monitor 0") << 1 << u"0"_s << true;
        QTest::newRow("printer 6") << 2 << u"6"_s << true;
        QTest::newRow("printer 51") << 2 << u"51"_s << true;
        QTest::newRow("printer 0") << 2 << u"0"_s << true;
        QTest::newRow("host 51") << 0 << u"51"_s << false;
        QTest::newRow("monitor 1") << 1 << u"1"_s << false;
        QTest::newRow("printer 5") << 2 << u"5"_s << false;
    }

    void refusesAGroupNumberWithoutADevice()
    {
        QFETCH(int, kind);
        QFETCH(QString, number);
        QFETCH(bool, refused);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        // The lookup's warning, for comparison.
        f.type(0, u"99"_s, true);
        QCOMPARE(f.messages.size(), 1);
        // Taken out of the list as a copy, so that the save's own message is again the first and
        // the count starts from zero.
        const MessageService::Request lookupWarning = f.messages.takeFirst();
        QCOMPARE(lookupWarning.title, u"錯誤輸入"_s);

        const auto kindOf = static_cast<DeviceKind>(kind);
        QList<QStringList> table = stored(kindOf);
        const QStringList typed{number, u"2026-03-01"_s, u"dead"_s, {}, {}, {}, {}};
        append(f, kind, typed);
        // In the row "monitor 1" this is the very entry being saved, and it has to change to
        // Faulty.
        f.registry.statusOf(kindOf)(1) = UnderMaintenance; // an entry the save must not reach
        const QList<int> registry = statuses(f.registry);
        save(f);
        if (!refused) {
            QVERIFY(f.messages.isEmpty());
            table.append(asStored(typed));
            QCOMPARE(stored(kindOf), table);
            QCOMPARE(f.registry.statusOf(kindOf)(number.toInt()), qint16(Faulty));
            return;
        }
        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        // The lookup was made for a host, yet the same text is expected for monitors and printers.
        QCOMPARE(m.prompt, lookupWarning.prompt);
        QCOMPARE(m.title, u"錯誤輸入"_s);
        QCOMPARE(m.icon, MessageService::Icon::Warning);
        QCOMPARE(stored(kindOf), table);
        QCOMPARE(statuses(f.registry), registry);
        QVERIFY(f->isAppending());
        QCOMPARE(f.boxes(), typed);
        QCOMPARE(f.selectedKind(), kind);
    }

    // 40000 is above 32767, the largest 16-bit value. Reading the number fails before its range
    // can be checked, so this comes up as a failure with the program's title and no icon, unlike
    // the warning given for 52.
    void groupNumberBeyondSixteenBitsIsAFailure()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        append(f, 0, {u"40000"_s, u"2026-03-01"_s});
        save(f);
        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        QString expected;
        // The expected text is taken from the number reader itself, so the test does not depend on
        // its wording.
        try {
            NumberReading::readInt16(u"40000"_s);
        } catch (const AppError& error) {
            expected = error.description();
        }
        // Were readInt16 to accept the text, expected would stay empty. This check stops the test
        // there instead of comparing with nothing.
        QVERIFY(!expected.isEmpty());
        QCOMPARE(m.prompt, expected);
        QCOMPARE(m.title, programTitle);
        QCOMPARE(m.icon, MessageService::Icon::None);
        QVERIFY(f->isAppending());
        QVERIFY(stored(DeviceKind::Host).isEmpty());
        QCOMPARE(statuses(f.registry), statuses(StatusRegistry()));
    }

    // A text the field does not take fails the write: the message names the field and the text,
    // the transaction is rolled back, and the user is still editing.
    void refusesTextTheFieldDoesNotTake_data()
    {
        QTest::addColumn<bool>("appending");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("text");

        QTest::newRow("append: letters as group number") << true << 0 << u"abc"_s;
        // The leading digits must not be enough: the text may not be stored as 12.
        QTest::newRow("append: number then letters") << true << 0 << u"12abc"_s;
        QTest::newRow("append: letters in the fault date") << true << 1 << u"yesterday"_s;
        QTest::newRow("append: letters in the maintenance date") << true << 3 << u"soon"_s;
        QTest::newRow("append: letters in the fix date") << true << 5 << u"done"_s;
        QTest::newRow("modify: letters in the fault date") << false << 1 << u"today"_s;
        QTest::newRow("modify: letters as group number") << false << 0 << u"x"_s;
    }

    void refusesTextTheFieldDoesNotTake()
    {
        QFETCH(bool, appending);
        QFETCH(int, box);
        QFETCH(QString, text);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        // Entries 4 and 12 are the ones a save could reach here. With a fault date it would set
        // Faulty, so UnderMaintenance shows that it did not.
        f.registry.hostStatus(4) = UnderMaintenance;
        f.registry.hostStatus(12) = UnderMaintenance;
        const QList<QStringList> table = stored(DeviceKind::Host);
        const QList<int> registry = statuses(f.registry);

        if (appending) {
            append(f, 0, {u"12"_s, u"2026-03-01"_s});
        } else {
            f.click(f->modifyButton());
            // A valid change next to the bad text. It must not reach the table either, which
            // proves that the record is written whole or not at all.
            f.type(2, u" changed"_s);
        }
        f.type(box, text, true);
        const QStringList typed = f.boxes();
        save(f);

        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        QVERIFY2(m.prompt.contains(MaintenanceWindow::boxField(box)) && m.prompt.contains(text),
                 qPrintable(m.prompt));
        QCOMPARE(m.title, programTitle);
        QCOMPARE(m.icon, MessageService::Icon::None);
        // A transaction left open would keep its lock on the file and get in the way of the next
        // save.
        QVERIFY(!f.database().inTransaction());
        QCOMPARE(stored(DeviceKind::Host), table);
        QCOMPARE(statuses(f.registry), registry);
        QCOMPARE(f->isAppending(), appending);
        QCOMPARE(f->isModifying(), !appending);
        QCOMPARE(f.boxes(), typed);
    }

    // The append that failed is given up whole: mended and saved again, it is stored once.
    void aFailedAppendCanBeMendedAndSavedAgain()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.open());
        // The number and the cause are valid and the date is not, so a field-by-field write could
        // leave half a record behind.
        append(f, 1, {u"12"_s, u"last Monday"_s, u"dim"_s});
        save(f);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY(stored(DeviceKind::Monitor).isEmpty());

        f.type(1, u"2026-03-02"_s, true);
        save(f);
        // Still the one message of the first attempt, so the second save raised none.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(stored(DeviceKind::Monitor),
                 QList<QStringList>({asStored({u"12"_s, u"2026-03-02"_s, u"dim"_s, {}, {}, {}, {}})}));
        QCOMPARE(f.registry.monitorStatus(12), qint16(Faulty));
        QCOMPARE(f.current(1, Schema::FaultCause), u"dim"_s);
        QVERIFY(!f->isAppending());
    }

    // Another program writing the file: the save fails at its start, with the busy message, and
    // can be made again once the file is free.
    void aBusyFileFailsAtTheStart()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        f.database().setBusyTimeout(100);
        f.registry.hostStatus(4) = UnderMaintenance;
        f.click(f->modifyButton());
        f.type(1, u"2026-03-01"_s);
        const QStringList typed = f.boxes();

        SecondConnection other;
        QVERIFY(TestEngine::beginWrite(other.db()));
        save(f);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().prompt.contains(busyText), qPrintable(f.messages.first().prompt));
        QCOMPARE(f.messages.first().title, programTitle);
        QVERIFY(f->isModifying());
        QCOMPARE(f.boxes(), typed);
        QCOMPARE(f.registry.hostStatus(4), qint16(UnderMaintenance));
        QVERIFY(!f.database().inTransaction());
        QVERIFY(other.exec(u"ROLLBACK"_s));
        QCOMPARE(stored(DeviceKind::Host).first().at(1), u"<null>"_s);

        save(f);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(stored(DeviceKind::Host).first().at(1), u"2026-03-01"_s);
        QCOMPARE(f.registry.hostStatus(4), qint16(Faulty));
        QVERIFY(!f->isModifying());
    }

    // Another program keeps the commit from finishing (on the file a reader, on the server a
    // check at the commit): everything is undone.
    void aCommitThatCannotFinishStoresNothing()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(f.open());
        f.database().setBusyTimeout(100);
        f.registry.hostStatus(7) = UnderMaintenance;
        append(f, 0, {u"7"_s, u"2026-03-01"_s});

        const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
        SecondConnection other;
        QVERIFY(TestEngine::holdCommits(other.db(), hosts));
        save(f);
        QCOMPARE(f.messages.size(), 1);
        const QString prompt = f.messages.first().prompt;
        QVERIFY2(prompt.contains(u"無法確認儲存，這次的變更已經還原"_s), qPrintable(prompt));
        QVERIFY2(prompt.contains(TestEngine::either(busyText, QString())), qPrintable(prompt));
        QVERIFY(f->isAppending());
        QCOMPARE(f.registry.hostStatus(7), qint16(UnderMaintenance));
        QVERIFY(!f.database().inTransaction());
        QVERIFY(TestEngine::releaseCommits(other.db(), hosts));
        QCOMPARE(stored(DeviceKind::Host).size(), 1);

        save(f);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(stored(DeviceKind::Host).size(), 2);
        QCOMPARE(f.current(0, Schema::GroupNumber), u"7"_s);
        QCOMPARE(f.registry.hostStatus(7), qint16(Faulty));
    }

    // A fix date closes the case: the record is written and removed in one transaction. When the
    // removal fails, nothing of the save stays: the table, the status and the window are as they
    // were, and the same save made again once the file lets it closes the case once.
    void aClosingSaveThatFailsLeavesEverythingAsItWas_data()
    {
        QTest::addColumn<bool>("appending");
        QTest::newRow("append") << true;
        QTest::newRow("modify") << false;
    }

    void aClosingSaveThatFailsLeavesEverythingAsItWas()
    {
        QFETCH(bool, appending);
        MaintenanceWindowFixture f;
        const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
        {
            SecondConnection second;
            for (const QString& sql : TestEngine::refusingTrigger(hosts, u"DELETE"_s))
                QVERIFY(second.exec(sql));
        }
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4), named(u"host"_s, 7)}));
        QVERIFY(f.open());
        f.registry.hostStatus(7) = UnderMaintenance;
        const QList<QStringList> table = stored(DeviceKind::Host);
        if (appending) {
            append(f, 0, {u"7"_s, {}, {}, u"2026-03-01"_s, {}, u"2026-03-05"_s, u"fixed"_s});
        } else {
            lookUp(f, 7);
            f.click(f->modifyButton());
            f.type(5, u"2026-03-05"_s);
        }
        const QStringList typed = f.boxes();

        save(f);
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages.first().title, programTitle);
        QCOMPARE(f.messages.first().icon, MessageService::Icon::None);
        QVERIFY(!f.database().inTransaction());
        QCOMPARE(stored(DeviceKind::Host), table);
        QCOMPARE(f.registry.hostStatus(7), qint16(UnderMaintenance));
        QCOMPARE(f->isAppending(), appending);
        QCOMPARE(f->isModifying(), !appending);
        QCOMPARE(f.boxes(), typed);
        QCOMPARE(f.current(0, Schema::GroupNumber), appending ? u"4"_s : u"7"_s);

        {
            SecondConnection second;
            QVERIFY(second.exec(TestEngine::droppingTrigger(hosts)));
        }
        save(f);
        QCOMPARE(f.messages.size(), 1);
        QList<QStringList> left = table;
        if (!appending)
            left.removeLast();
        QCOMPARE(stored(DeviceKind::Host), left);
        QCOMPARE(f.registry.hostStatus(7), qint16(InOrder));
        QVERIFY(!f->isAppending() && !f->isModifying());
    }

    void aReadOnlyFileCannotBeWritten()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        MainStandIn main;
        QVERIFY(activateWindow(&main));
        MaintenanceWindow form(*db, f.registry, &main);
        form.load();
        QVERIFY(activateWindow(&form));

        for (bool appending : {true, false}) {
            QTest::mouseClick(appending ? form.appendButton() : form.modifyButton(), Qt::LeftButton);
            if (appending) {
                clickOption(form, 0);
                typeInto(form, 0, u"7"_s);
            }
            typeInto(form, 1, u"2026-03-01"_s);
            f.messages.clear();
            QTest::mouseClick(form.saveButton(), Qt::LeftButton);
            QCOMPARE(f.messages.size(), 1);
            QVERIFY2(f.messages.first().prompt.contains(u"唯讀"_s), qPrintable(f.messages.first().prompt));
            QCOMPARE(f.messages.first().title, programTitle);
            QVERIFY(appending ? form.isAppending() : form.isModifying());
            QCOMPARE(form.box(1)->text(), u"2026-03-01"_s);
            QCOMPARE(stored(DeviceKind::Host),
                     QList<QStringList>({asStored({u"4"_s, {}, u"host 4"_s, {}, {}, {}, {}})}));
            QCOMPARE(statuses(f.registry), statuses(StatusRegistry()));
            QTest::mouseClick(form.cancelButton(), Qt::LeftButton);
        }
    }

    // A fault of monitor 12, from the main window's button to the picture of seat 12.
    void theRoadOfOneEvent()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(u"host"_s, 4)}));
        QVERIFY(Artwork::writeMissingPictures(DataFolder::path()).isEmpty());
        std::unique_ptr<Database> db = Database::openClassroom();
        StatusRegistry registry;
        MainWindow main(*db, registry);
        main.load();
        QVERIFY(activateWindow(&main));
        const auto shownFile = [&] { return QFileInfo(main.seatPicture(11)->sourceFile()).fileName(); };
        QCOMPARE(shownFile(), u"pc04.ico"_s);

        QTest::mouseClick(main.maintainButton(), Qt::LeftButton);
        MaintenanceWindow* form = main.maintenanceWindow();
        QVERIFY(form);
        QVERIFY(QTest::qWaitForWindowActive(form));
        QVERIFY(!main.isEnabled());
        QCOMPARE(form->kindOptions().selectedIndex(), 0);

        QTest::mouseClick(form->appendButton(), Qt::LeftButton);
        clickOption(*form, 1);
        typeInto(*form, 0, u"12"_s);
        typeInto(*form, 1, u"2026-03-01"_s);
        typeInto(*form, 2, u"flicker"_s);
        QTest::mouseClick(form->saveButton(), Qt::LeftButton);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(stored(DeviceKind::Monitor),
                 QList<QStringList>({asStored({u"12"_s, u"2026-03-01"_s, u"flicker"_s, {}, {}, {}, {}})}));
        QCOMPARE(registry.monitorStatus(12), qint16(Faulty));
        QCOMPARE(registry.hostStatus(12), qint16(InOrder));
        QVERIFY(!form->isAppending() && !form->isModifying());

        QTest::mouseClick(form->endButton(), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QVERIFY(main.isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QTRY_COMPARE(shownFile(), u"broken01.ico"_s);
        QCOMPARE(registry.activationMode, qint16(1));
    }
};

// The class with Q_OBJECT stands in a source file, so the moc output has to be included below it.
// Without that include its meta-object would be missing and the program would not link.
QTEST_MAIN(SaveTest)
#include "test_save.moc"
