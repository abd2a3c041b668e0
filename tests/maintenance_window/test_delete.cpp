// "deleter &D": the confirmation, the record that goes, where the record set stands after it, and the status.
#include "MaintenanceWindowFixture.h"
#include "TestEngine.h"
#include "controls/CommandButton.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"

#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Clicks the delete button of a real maintenance window and compares what is left behind: the
// messages, the stored rows, the current record with its boxes, and the device statuses. A test
// adds its records before it opens the window, brings the window into the state in question, marks
// the statuses where they matter, and then clicks. The fixture collects the messages, and its
// answer to the question lets the delete go ahead; a test that wants another answer installs its
// own handler. Rows are read back over a separate connection, so a delete that was not committed
// would still show its row.
const QString programTitle = MessageService::programTitle();
const QString busyText = u"資料庫正被其他程式使用中"_s;

// The cause text doubles as the record's identity: kind "host" and group 4 give "host 4", and a
// null group gives "host none", so even a record without a number can be recognised in a box or a
// table.
Case named(const QString& kind, const QVariant& group)
{
    return Case{group, {}, u"%1 %2"_s.arg(kind, group.isNull() ? u"none"_s : group.toString())};
}

// The cases keep the order of the list, which the tests rely on when they speak of the first or
// the last record.
QList<Case> hosts(const QVariantList& groups)
{
    QList<Case> cases;
    for (const QVariant& group : groups)
        cases.append(named(u"host"_s, group));
    return cases;
}

// The fault causes of a maintenance table in stored order, read through a second connection:
// each record of these tests is named by its cause.
QStringList causes(DeviceKind kind)
{
    SecondConnection second;
    // The explicit order lets callers compare with a literal list; without it SQL promises no
    // order of rows.
    const auto rows = second.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
        Schema::quotedName(Schema::FaultCause), Schema::quotedName(Schema::maintenanceTable(kind))));
    QStringList all;
    for (const auto& row : rows)
        all.append(row.at(0).toString());
    return all;
}

// Every entry Faulty, so that a write of InOrder shows wherever it lands.
void allFaulty(StatusRegistry& registry)
{
    for (DeviceKind kind : allDeviceKinds) {
        StatusArray& status = registry.statusOf(kind);
        // Status entries are numbered from 1 up to and including the upper bound, so there is no
        // entry 0 to set.
        for (int n = 1; n <= status.upperBound(); ++n)
            status(n) = Faulty;
    }
}

// The messages other than the confirmation.
QList<MessageService::Request> failures(const QList<MessageService::Request>& messages)
{
    QList<MessageService::Request> others;
    for (const MessageService::Request& m : messages) {
        // Selection is by title alone, so whatever carries another title counts as a failure,
        // including a message no test foresaw.
        if (m.title != u"刪除確定"_s)
            others.append(m);
    }
    return others;
}

// The question is answered while the click is being handled, so when this returns the delete has
// either finished, failed or been declined, and the results can be compared at once.
void remove(MaintenanceWindowFixture& f)
{
    f.click(f->deleteButton());
}

} // namespace

// Each test function builds its own fixture, so no window or record set carries over from one data
// row to the next. The message handler is set through a static function and does outlive a
// fixture, so a test that replaces it has to remove it again.
class DeleteTest : public QObject
{
    Q_OBJECT

private slots:
    void asksFirst()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4})));
        QVERIFY(f.open());
        remove(f);
        QCOMPARE(f.messages.size(), 1);
        const MessageService::Request& m = f.messages.first();
        QCOMPARE(m.prompt, u"確定刪除這筆記錄嗎?"_s);
        QCOMPARE(m.title, u"刪除確定"_s);
        QCOMPARE(m.icon, MessageService::Icon::Question);
        QCOMPARE(m.buttons, MessageService::Buttons::OkCancel);
        QCOMPARE(m.defaultButton, MessageService::Answer::Ok);
        // The empty table shows that the fixture's answer did confirm the delete; the count of one
        // above also rules out a second message reporting success.
        QVERIFY(causes(DeviceKind::Host).isEmpty());
    }

    // Cancel, or Escape on the real message box, changes nothing at all.
    void notConfirmedChangesNothing_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::addColumn<bool>("modifying");
        QTest::newRow("Cancel") << false << false;
        QTest::newRow("Escape on the real box") << true << false;
        QTest::newRow("Cancel while modifying") << false << true;
    }

    // Declines the question in one of two ways, through a handler that answers Cancel or by a key
    // press on the real box, and then compares table, boxes, mode and statuses with what they were
    // before the click.
    void notConfirmedChangesNothing()
    {
        QFETCH(bool, escape);
        QFETCH(bool, modifying);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4, 9})));
        QVERIFY(f.open());
        allFaulty(f.registry);
        if (modifying) {
            f.click(f->modifyButton());
            f.type(2, u" edited"_s);
        }
        // Taken after the typing, so in the modifying row it includes " edited", and the
        // comparison below fails if declining redisplays the stored text.
        const QStringList shown = f.boxes();

        QString seenTitle;
        QTimer escaper;
        if (escape) {
            // Without a handler the real message box appears, and its modal loop holds up remove()
            // until the box closes. The key press must therefore come from a timer that is started
            // before the click and fires inside that loop.
            MessageService::setHandler({});
            connect(&escaper, &QTimer::timeout, this, [&] {
                // A tick may come before the box is up; it then does nothing and the next one
                // looks again.
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                escaper.stop();
                seenTitle = box->windowTitle();
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
                QTest::keyClick(box, Qt::Key_Escape);
            });
            escaper.start(20);
        } else {
            // This handler takes the place of the fixture's, so it has to collect the request
            // itself for the count below to hold.
            MessageService::setHandler([&f](const MessageService::Request& request) {
                f.messages.append(request);
                return MessageService::Answer::Cancel;
            });
        }
        remove(f);
        // The handler refers to the local fixture, and a failing QCOMPARE leaves the function at
        // once, so it is removed before the first check.
        MessageService::setHandler({});
        if (escape)
            QCOMPARE(seenTitle, u"刪除確定"_s);
        else
            QCOMPARE(f.messages.size(), 1);

        QCOMPARE(causes(DeviceKind::Host), QStringList({u"host 4"_s, u"host 9"_s}));
        QCOMPARE(f.boxes(), shown);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 4"_s);
        QCOMPARE(f->isModifying(), modifying);
        // The statuses form one flat list over all kinds: 51 hosts, 51 monitors and 5 printers
        // make 107 entries.
        QList<int> expected(107, Faulty);
        QCOMPARE(statuses(f.registry), expected);
    }

    // The record set ends on the record that followed the deleted one, or on the new last one.
    void deletesTheCurrentRecord_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<QStringList>("remaining");
        QTest::addColumn<QString>("shown");

        QTest::newRow("first") << 3 << QStringList{u"host 5"_s, u"host 8"_s} << u"host 5"_s;
        QTest::newRow("middle") << 5 << QStringList{u"host 3"_s, u"host 8"_s} << u"host 8"_s;
        QTest::newRow("last") << 8 << QStringList{u"host 3"_s, u"host 5"_s} << u"host 5"_s;
    }

    // Monitor 5 shares its number with a host, so in the "middle" row a delete or a status write
    // that went by number alone would show up on the monitor side.
    void deletesTheCurrentRecord()
    {
        QFETCH(int, current);
        QFETCH(QStringList, remaining);
        QFETCH(QString, shown);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({3, 5, 8})));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 5)}));
        QVERIFY(f.open());
        // Typing the number makes the window look it up and moves the host record set there; the
        // last argument replaces the old contents of the box instead of adding to them. The next
        // line makes sure the lookup arrived before anything is deleted.
        f.type(0, QString::number(current), true);
        QCOMPARE(f.boxes().at(2), u"host %1"_s.arg(current));
        allFaulty(f.registry);
        QList<int> expected = statuses(f.registry);
        // Exactly one entry may differ from the all-Faulty list: that of the deleted record's
        // device.
        expected[slot(0, current)] = InOrder;

        remove(f);
        QVERIFY(failures(f.messages).isEmpty());
        QCOMPARE(causes(DeviceKind::Host), remaining);
        QCOMPARE(causes(DeviceKind::Monitor), QStringList{u"monitor 5"_s});
        QCOMPARE(f.current(0, Schema::FaultCause), shown);
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(2), shown);
        QCOMPARE(statuses(f.registry), expected);
    }

    // The window comes up on the first kind that still has a record, or on none.
    void deletingTheLastRecordOfAKind_data()
    {
        QTest::addColumn<bool>("hostRecord");
        QTest::newRow("host records remain") << true;
        QTest::newRow("no record remains") << false;
    }

    // Deletes the only printer record. With hosts 2 and 4 stored the window returns to kind 0 and
    // shows host 2; with no record anywhere the selection becomes -1 and the boxes are empty.
    void deletingTheLastRecordOfAKind()
    {
        QFETCH(bool, hostRecord);
        MaintenanceWindowFixture f;
        if (hostRecord)
            QVERIFY(f.add(DeviceKind::Host, hosts({2, 4})));
        QVERIFY(f.add(DeviceKind::Printer, {named(u"printer"_s, 3)}));
        QVERIFY(f.open());
        f.clickOption(2);
        QCOMPARE(f.boxes().at(2), u"printer 3"_s);
        // A starting value other than the Faulty used elsewhere shows that closing a case does not
        // depend on which status the device had.
        f.registry.printerStatus(3) = UnderMaintenance;

        remove(f);
        QCOMPARE(failures(f.messages).size(), 0);
        QVERIFY(causes(DeviceKind::Printer).isEmpty());
        QCOMPARE(f.registry.printerStatus(3), qint16(InOrder));
        QVERIFY(!f->printerCases().recordset().hasCurrentRecord());
        if (hostRecord) {
            QCOMPARE(f.selectedKind(), 0);
            QCOMPARE(f.boxes(), QStringList({u"2"_s, {}, u"host 2"_s, {}, {}, {}, {}}));
        } else {
            QCOMPARE(f.selectedKind(), -1);
            // A QStringList built from a number holds that many null strings, and a null QString
            // compares equal to an empty one.
            QCOMPARE(f.boxes(), QStringList(MaintenanceWindow::boxCount));
        }
    }

    // The entry that closes is the one of the record deleted, whatever box 0 says by then.
    void closesTheCaseOfTheRecordsOwnDevice_data()
    {
        QTest::addColumn<QVariantList>("groups");
        QTest::addColumn<QString>("typed"); // typed into box 0 after "clear"; "-" leaves it
        QTest::addColumn<int>("closed");    // 0: no entry changes

        QTest::newRow("box 0 emptied") << QVariantList{5, 9} << QString() << 5;
        QTest::newRow("box 0 holding a number no record carries") << QVariantList{5, 9} << u"20"_s << 5;
        // 40000 does not fit a 16-bit number, whose largest value is 32767, so this row covers
        // text that cannot even be converted to a group number.
        QTest::newRow("box 0 holding 40000") << QVariantList{5, 9} << u"40000"_s << 5;
        QTest::newRow("record without group number") << QVariantList{QVariant(), 9} << u"-"_s << 0;
        // Host numbers run from 1 to 51, so 60 and 0 lie just outside on either side: the record
        // is still deleted, but no status entry belongs to it.
        QTest::newRow("record of group 60") << QVariantList{60, 9} << u"-"_s << 0;
        QTest::newRow("record of group 0") << QVariantList{0, 9} << u"-"_s << 0;
    }

    // In each row the window stands on the first record and host 9 must be what remains. With
    // groups 5 and 9 and "20" typed, the lookup finds nothing, the record set stays on host 5, and
    // entry 5 is the one that becomes InOrder, not 20.
    void closesTheCaseOfTheRecordsOwnDevice()
    {
        QFETCH(QVariantList, groups);
        QFETCH(QString, typed);
        QFETCH(int, closed);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts(groups)));
        QVERIFY(f.open());
        const QString first = f.boxes().at(2);
        if (typed != u"-"_s)
            f.type(0, typed, true);
        f.messages.clear(); // the lookup's warnings about what was typed
        // Marked only after the typing, so that the list compared below reflects the delete alone.
        allFaulty(f.registry);
        QList<int> expected = statuses(f.registry);
        if (closed)
            expected[slot(0, closed)] = InOrder;

        remove(f);
        QVERIFY(failures(f.messages).isEmpty());
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 9"_s});
        // Confirms that the window began on the other record, so that host 9 in the box at the end
        // is a real change of display.
        QVERIFY(first != u"host 9"_s);
        QCOMPARE(statuses(f.registry), expected);
        QCOMPARE(f.boxes().at(2), u"host 9"_s);
    }

    // Both tables hold number 12, so only the selected kind can tell the two devices apart.
    void closesOnlyTheDeviceOfItsKind()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({12})));
        QVERIFY(f.add(DeviceKind::Monitor, {named(u"monitor"_s, 12)}));
        QVERIFY(f.open());
        f.clickOption(1);
        allFaulty(f.registry);

        remove(f);
        QCOMPARE(causes(DeviceKind::Monitor), QStringList());
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 12"_s});
        QCOMPARE(f.registry.monitorStatus(12), qint16(InOrder));
        QCOMPARE(f.registry.hostStatus(12), qint16(Faulty));
    }

    // While modifying, the stored record the boxes came from is deleted, edits and all.
    void deletesTheStoredRecordWhileModifying()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4, 9})));
        QVERIFY(f.open());
        f.click(f->modifyButton());
        f.type(0, u"1"_s); // 41
        f.type(2, u" edited"_s);
        f.registry.hostStatus(4) = Faulty;
        // Both candidates start Faulty: 4 is the number stored in the record, 41 the one now in
        // the box. Only 4 may change, which proves the number is taken from the record.
        f.registry.hostStatus(41) = Faulty;

        remove(f);
        QVERIFY(failures(f.messages).isEmpty());
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 9"_s});
        QCOMPARE(f.registry.hostStatus(4), qint16(InOrder));
        QCOMPARE(f.registry.hostStatus(41), qint16(Faulty));
        QVERIFY(!f->isModifying() && !f->isAppending());
        QCOMPARE(f.boxes().at(2), u"host 9"_s);
    }

    // The boxes of an append hold no stored record: the delete gives them up, as "cancel &C"
    // does, and the table keeps every record.
    void givesUpAnAppend_data()
    {
        QTest::addColumn<bool>("alsoModifying");
        QTest::newRow("appending") << false;
        QTest::newRow("appending and modifying") << true;
    }

    void givesUpAnAppend()
    {
        QFETCH(bool, alsoModifying);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4, 9})));
        QVERIFY(f.open());
        // Moves off the first record, so that the return to host 9 at the end can be told from a
        // plain redisplay of host 4.
        f.type(0, u"9"_s, true);
        f.click(f->appendButton());
        if (alsoModifying)
            f.altKey('m');
        // Starting an append clears the selected kind; without choosing one here the delete would
        // run into the case where no kind is selected.
        f.clickOption(0);
        f.type(0, u"7"_s);
        f.type(2, u"new case"_s);
        allFaulty(f.registry);

        remove(f);
        QCOMPARE(f.messages.size(), 1); // the confirmation only
        QCOMPARE(causes(DeviceKind::Host), QStringList({u"host 4"_s, u"host 9"_s}));
        QVERIFY(!f->isAppending() && !f->isModifying());
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes(), QStringList({u"9"_s, {}, u"host 9"_s, {}, {}, {}, {}}));
        QCOMPARE(statuses(f.registry), QList<int>(107, Faulty));
    }

    void withNoKindSelectedNothingHappens()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4})));
        QVERIFY(f.open());
        f.clickOption(2); // an empty table: no kind stays selected
        QCOMPARE(f.selectedKind(), -1);
        allFaulty(f.registry);

        remove(f);
        // The question is asked even though no kind is selected; confirming it then leads to no
        // delete and no error message.
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 4"_s});
        QCOMPARE(statuses(f.registry), QList<int>(107, Faulty));
        QCOMPARE(f.boxes(), QStringList(MaintenanceWindow::boxCount));
    }

    // Choosing a kind whose table is empty while modifying: there is no record to delete.
    void aKindWithoutRecordsFails()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4})));
        QVERIFY(f.open());
        f.click(f->modifyButton());
        f.clickOption(2);
        // While modifying, the empty kind stays selected, whereas in browse mode the same click
        // leaves -1. That is how the delete reaches a table with no current record.
        QCOMPARE(f.selectedKind(), 2);
        const QStringList shown = f.boxes();
        allFaulty(f.registry);

        remove(f);
        const auto failed = failures(f.messages);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().title, programTitle);
        QCOMPARE(failed.first().icon, MessageService::Icon::None);
        QCOMPARE(failed.first().buttons, MessageService::Buttons::Ok);
        // The failed delete must not leave a transaction open, and the mode and the boxes stay so
        // that the user's input is not lost.
        QVERIFY(!f.database().inTransaction());
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 4"_s});
        QCOMPARE(statuses(f.registry), QList<int>(107, Faulty));
        QVERIFY(f->isModifying());
        QCOMPARE(f.boxes(), shown);
    }

    // Another program holding the file: the delete fails at its start, or at its commit while
    // another program keeps it from finishing (on the file a reader, on the server a check at the
    // commit), is undone, and can be made again.
    void aBusyFileDeletesNothing_data()
    {
        QTest::addColumn<bool>("writer"); // another writer, else the commit held
        QTest::addColumn<QString>("said");
        QTest::newRow("another writer") << true << busyText;
        QTest::newRow("commit held") << false << TestEngine::either(busyText, u"無法確認儲存"_s);
    }

    void aBusyFileDeletesNothing()
    {
        QFETCH(bool, writer);
        QFETCH(QString, said);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4, 9})));
        QVERIFY(f.open());
        // Keeps the wait for the lock short, since the first delete is meant to run into it.
        f.database().setBusyTimeout(100);
        allFaulty(f.registry);

        const QString table = Schema::maintenanceTable(DeviceKind::Host);
        SecondConnection other;
        // The lock is taken only after the window has opened and loaded its records, so that the
        // delete is the step that fails.
        QVERIFY(writer ? TestEngine::beginWrite(other.db()) : TestEngine::holdCommits(other.db(), table));
        remove(f);
        const auto failed = failures(f.messages);
        QCOMPARE(failed.size(), 1);
        QVERIFY2(failed.first().prompt.contains(said), qPrintable(failed.first().prompt));
        QCOMPARE(failed.first().title, programTitle);
        QVERIFY(!f.database().inTransaction());
        // Still on the record the user meant, so that the delete can be made again.
        QVERIFY(f->hostCases().recordset().hasCurrentRecord());
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 4"_s);
        QCOMPARE(statuses(f.registry), QList<int>(107, Faulty));
        // The other connection has to let go before the second attempt, which must find the file
        // free.
        QVERIFY(writer ? other.exec(u"ROLLBACK"_s) : TestEngine::releaseCommits(other.db(), table));
        QCOMPARE(causes(DeviceKind::Host), QStringList({u"host 4"_s, u"host 9"_s}));

        remove(f);
        // The messages were not cleared in between, so a count still at 1 means the second attempt
        // added no failure.
        QCOMPARE(failures(f.messages).size(), 1);
        QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 9"_s});
        QCOMPARE(f.registry.hostStatus(4), qint16(InOrder));
    }

    // The fixture's own connection stores the record; the window under test is a second one built
    // on a read-only connection, so clicks go to its buttons directly and not through the
    // fixture's helpers.
    void aReadOnlyFileCannotBeWritten()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, hosts({4})));
        std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        MainStandIn main;
        QVERIFY(activateWindow(&main));
        // Declared after the database and the main window it is given, so it is destroyed before
        // them.
        MaintenanceWindow form(*db, f.registry, &main);
        form.load();
        QVERIFY(activateWindow(&form));
        allFaulty(f.registry);

        // Browsing comes first because a failed delete keeps the mode: the second round enters
        // modify mode in the same window and has no need to leave it.
        for (bool modifying : {false, true}) {
            if (modifying)
                QTest::mouseClick(form.modifyButton(), Qt::LeftButton);
            f.messages.clear();
            QTest::mouseClick(form.deleteButton(), Qt::LeftButton);
            const auto failed = failures(f.messages);
            QCOMPARE(failed.size(), 1);
            QVERIFY2(failed.first().prompt.contains(u"唯讀"_s), qPrintable(failed.first().prompt));
            QCOMPARE(form.isModifying(), modifying);
            QCOMPARE(causes(DeviceKind::Host), QStringList{u"host 4"_s});
            QCOMPARE(statuses(f.registry), QList<int>(107, Faulty));
            QCOMPARE(form.box(2)->text(), u"host 4"_s);
        }
    }
};

QTEST_MAIN(DeleteTest)
#include "test_delete.moc"
