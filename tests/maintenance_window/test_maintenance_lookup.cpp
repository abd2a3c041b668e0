// The group-number box as search field: range checks, the search, and the display it nests with.
#include "MaintenanceWindowFixture.h"
#include "TestEngine.h"
#include "controls/CommandButton.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/ValueConversion.h"

#include <QClipboard>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kindNames{u"host"_s, u"monitor"_s, u"printer"_s};

Case named(int kind, int group)
{
    return Case{group, {}, u"%1 %2"_s.arg(kindNames.at(kind)).arg(group)};
}

// Records of every kind, each first record of its table being group 1.
struct Classroom : MaintenanceWindowFixture
{
    Classroom()
    {
        QVERIFY(add(DeviceKind::Host, {named(0, 1), named(0, 4), named(0, 6), named(0, 12), named(0, 51)}));
        QVERIFY(add(DeviceKind::Monitor, {named(1, 1), named(1, 2), named(1, 51)}));
        QVERIFY(add(DeviceKind::Printer, {named(2, 1), named(2, 4), named(2, 5)}));
    }

    // The whole text arrives in the box as one change, as a paste does: typing it key by key
    // would look up every shorter beginning of it on the way.
    void paste(const QString& text)
    {
        QApplication::clipboard()->setText(text);
        QWidget* editor = form().box(0)->editor();
        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, 4));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
        QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    }
};

void verifyRangeMessage(const MessageService::Request& request)
{
    QCOMPARE(request.title, u"錯誤輸入"_s);
    QCOMPARE(request.icon, MessageService::Icon::Warning);
    QCOMPARE(request.buttons, MessageService::Buttons::Ok);
    // It names the valid numbers of every kind.
    QCOMPARE(request.prompt, u"組別編號輸入錯誤：電腦主機與螢幕為 1 到 51，印表機為 1 到 5。"_s);
}

} // namespace

class MaintenanceLookup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        if (m_sharedFunction != QTest::currentTestFunction())
            m_shared.reset();
    }
    void cleanup()
    {
        // The next row starts on a new window, not on one a failure left in an unknown state.
        if (QTest::currentTestFailed())
            m_shared.reset();
    }
    void cleanupTestCase() { m_shared.reset(); }

    void aTypedNumberIsCheckedThenLookedUp_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("found"); // 0: the range message
        QTest::newRow("host 51") << 0 << u"51"_s << 51;
        QTest::newRow("host 52") << 0 << u"52"_s << 0;
        QTest::newRow("monitor 0") << 1 << u"0"_s << 0;
        QTest::newRow("monitor -3") << 1 << u"-3"_s << 0;
        QTest::newRow("monitor letters") << 1 << u"abc"_s << 0;
        QTest::newRow("monitor lone minus") << 1 << u"-"_s << 0;
        QTest::newRow("monitor 51") << 1 << u"51"_s << 51;
        QTest::newRow("printer 5") << 2 << u"5"_s << 5;
        QTest::newRow("printer 6") << 2 << u"6"_s << 0;
        QTest::newRow("printer 51") << 2 << u"51"_s << 0;
        QTest::newRow("host beyond 16 bits") << 0 << u"40000"_s << 0;
        QTest::newRow("monitor beyond 16 bits") << 1 << u"40000"_s << 0;
        QTest::newRow("printer beyond 16 bits") << 2 << u"-40000"_s << 0;
        QTest::newRow("12 followed by letters") << 0 << u"12abc"_s << 12;
        QTest::newRow("5.5 rounds to 6") << 0 << u"5.5"_s << 6;
        QTest::newRow("4.5 rounds to 4") << 0 << u"4.5"_s << 4;
        QTest::newRow("hexadecimal") << 0 << u"&HC"_s << 12;
    }

    void aTypedNumberIsCheckedThenLookedUp()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, found);
        Classroom& f = sharedWindow<Classroom>();
        QVERIFY(f.reset());
        f.clickOption(kind);
        QCOMPARE(f.selectedKind(), kind);
        const QStringList before = f.boxes();
        f.messages.clear();

        f.paste(text);

        if (found) {
            QVERIFY(f.messages.isEmpty());
            const QString name = u"%1 %2"_s.arg(kindNames.at(kind)).arg(found);
            QCOMPARE(f.current(kind, Schema::FaultCause), name);
            QCOMPARE(f.boxes().at(0), QString::number(found));
            QCOMPARE(f.boxes().at(2), name);
            QCOMPARE(f.selectedKind(), kind);
        } else {
            QCOMPARE(f.messages.size(), 1);
            verifyRangeMessage(f.messages.first());
            // The text stays as typed; nothing else changes, the record set does not move.
            QCOMPARE(f.boxes().at(0), text);
            QCOMPARE(f.boxes().mid(1), before.mid(1));
            QCOMPARE(f.current(kind, Schema::FaultCause), before.at(2));
        }
    }

    // The host table's index traded places with the monitor table's: looked up through it, host 2
    // is the second host record (host 4). In a file too big for the full check at start, the
    // search itself sees that the record does not hold the number.
    void aDamagedIndexNeverShowsAnotherDevicesCase()
    {
        SKIP_ON_SERVER("the pages of the file's indexes; a server keeps its own sound");
        Classroom f;
        const QString path = DataFolder::databasePath();
        Database::open(path).reset(); // makes the indexes, as a first start does
        QVERIFY(swapIndexRoots(path, Schema::maintenanceTable(DeviceKind::Host) + u"_組別編號"_s,
                               Schema::maintenanceTable(DeviceKind::Monitor) + u"_組別編號"_s));
        {
            SecondConnection tool(path);
            QVERIFY(tool.exec(u"CREATE TABLE padding (b BLOB)"_s));
            QVERIFY(tool.exec(u"INSERT INTO padding VALUES (zeroblob(17 * 1024 * 1024))"_s));
        }
        QVERIFY(f.open());
        f.clickOption(0);
        QCOMPARE(f.boxes().at(2), u"host 1"_s);
        f.messages.clear();

        f.paste(u"2"_s);
        QCOMPARE(f.boxes().at(2), u"host 1"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 1"_s);
        QCOMPARE(f.messages.size(), 1);
        QVERIFY2(f.messages.first().prompt.contains(u"索引已損壞"_s), qPrintable(f.messages.first().prompt));
        QVERIFY2(f.messages.first().prompt.contains(QDir::toNativeSeparators(path)),
                 qPrintable(f.messages.first().prompt));

        // From then on every search reads the rows themselves, and finds what the index misses.
        f.paste(u"12"_s);
        QCOMPARE(f.boxes().at(2), u"host 12"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 12"_s);
        QCOMPARE(f.messages.size(), 1);
    }

    void typingLooksUpAfterEveryKey()
    {
        Classroom f;
        QVERIFY(f.open());
        f.type(0, u"1"_s, true);
        QCOMPARE(f.boxes().at(2), u"host 1"_s);
        f.type(0, u"2"_s);
        QCOMPARE(f.boxes().at(0), u"12"_s);
        QCOMPARE(f.boxes().at(2), u"host 12"_s);
        QTest::keyClick(f->box(0)->editor(), Qt::Key_Backspace);
        QCOMPARE(f.boxes().at(2), u"host 1"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 1"_s);
        // Emptying the box looks nothing up and says nothing.
        QTest::keyClick(f->box(0)->editor(), Qt::Key_Backspace);
        QCOMPARE(f.boxes().at(0), QString());
        QCOMPARE(f.boxes().at(2), u"host 1"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void aNumberNoRecordCarriesKeepsTheRecordShown()
    {
        Classroom f;
        QVERIFY(f.open());
        f.type(0, u"4"_s, true);
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
        f.type(0, u"4"_s); // 44
        QCOMPARE(f.boxes().at(0), u"44"_s);
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 4"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void typingInTheOtherBoxesNeverLooksUp_data()
    {
        QTest::addColumn<int>("box");
        for (int box = 1; box < MaintenanceWindow::boxCount; ++box)
            QTest::newRow(qPrintable(u"box %1"_s.arg(box))) << box;
    }

    void typingInTheOtherBoxesNeverLooksUp()
    {
        QFETCH(int, box);
        Classroom& f = sharedWindow<Classroom>();
        QVERIFY(f.reset());
        f.type(box, u"51"_s, true);
        f.type(box, u"99"_s);
        QCOMPARE(f.boxes().at(box), u"5199"_s);
        QCOMPARE(f.boxes().at(0), u"1"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 1"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void typingWhileEditingChecksAndSearchesNothing_data()
    {
        QTest::addColumn<char>("key");
        QTest::addColumn<QString>("text");
        for (const auto& [key, mode] : {std::pair{'a', "appending"}, std::pair{'m', "modifying"}}) {
            QTest::newRow(qPrintable(u"%1, 51"_s.arg(QLatin1StringView(mode)))) << key << u"51"_s;
            QTest::newRow(qPrintable(u"%1, 99"_s.arg(QLatin1StringView(mode)))) << key << u"99"_s;
            QTest::newRow(qPrintable(u"%1, letters"_s.arg(QLatin1StringView(mode)))) << key << u"abc"_s;
        }
    }

    void typingWhileEditingChecksAndSearchesNothing()
    {
        QFETCH(char, key);
        QFETCH(QString, text);
        Classroom& f = sharedWindow<Classroom>();
        QVERIFY(f.reset());
        f.altKey(key);
        f.clickOption(0); // appending leaves no kind selected: choose one
        f.type(0, text, true);
        QCOMPARE(f.boxes().at(0), text);
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 1"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void withNoKindSelectedTypingDoesNothing()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {named(0, 1), named(0, 4)}));
        QVERIFY(f.open());
        f.clickOption(2); // no printers: no kind is left selected
        QCOMPARE(f.selectedKind(), -1);
        f.type(0, u"4"_s);
        f.type(0, u"0"_s); // 40: out of every range
        QCOMPARE(f.boxes(), QStringList({u"40"_s, {}, {}, {}, {}, {}, {}}));
        QCOMPARE(f.current(0, Schema::FaultCause), u"host 1"_s);
        QVERIFY(f.messages.isEmpty());
    }

    void twoRecordsOfOneNumberShowTheFirst()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host,
                      {named(0, 3), Case{7, {}, u"first seven"_s}, Case{7, {}, u"second seven"_s}}));
        QVERIFY(f.open());
        f->hostCases().recordset().MoveLast(); // the search starts from the first record, not from here
        f.type(0, u"7"_s, true);
        QCOMPARE(f.boxes().at(2), u"first seven"_s);
        QCOMPARE(f.current(0, Schema::FaultCause), u"first seven"_s);
    }

    void valuesWithoutContentShowEmptyBoxes_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        const QString date = ValueConversion::displayText(QDate(2026, 12, 18));
        for (int box : {1, 3, 5}) {
            const QByteArray name = "date box " + QByteArray::number(box);
            QTest::newRow(name + ", Null") << box << QVariant() << QString();
            QTest::newRow(name + ", zero-length") << box << QVariant(u""_s) << QString();
            QTest::newRow(name + ", the zero date") << box << QVariant(u"1899-12-30"_s) << QString();
            QTest::newRow(name + ", a date") << box << QVariant(u"2026-12-18"_s) << date;
            QTest::newRow(name + ", text that is no date")
                << box << QVariant(u"next week"_s) << u"next week"_s;
        }
        for (int box : {2, 4, 6}) {
            const QByteArray name = "note box " + QByteArray::number(box);
            QTest::newRow(name + ", Null") << box << QVariant() << QString();
            QTest::newRow(name + ", zero-length") << box << QVariant(u""_s) << QString();
            // Only a date field's zero is shown empty.
            QTest::newRow(name + ", text like the zero date")
                << box << QVariant(u"1899-12-30"_s) << u"1899-12-30"_s;
            QTest::newRow(name + ", several lines") << box << QVariant(u"one\ntwo"_s) << u"one\ntwo"_s;
        }
        QTest::newRow("group number Null") << 0 << QVariant() << QString();
    }

    void valuesWithoutContentShowEmptyBoxes()
    {
        QFETCH(int, box);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        MaintenanceWindowFixture& f = sharedWindow<MaintenanceWindowFixture>();
        // The other fields hold text, so the box in question is not empty by accident.
        QVariantList values{8,           u"2026-01-02"_s, u"a cause"_s, u"2026-01-03"_s,
                            u"a note"_s, u"2026-01-04"_s, u"a fix"_s};
        values[box] = stored;
        QVERIFY(f.replace(DeviceKind::Host, {Case{values[0], values[1], values[2], values[3], values[4],
                                                  values[5], values[6]}}));
        QVERIFY(f.reset());
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(box), shown);
        for (int other = 0; other < MaintenanceWindow::boxCount; ++other) {
            if (other != box)
                QVERIFY(!f.boxes().at(other).isEmpty());
        }
    }

    void theDisplayLooksUpItsOwnNumberAndShowsTheRecordFound()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{5, u"2026-01-01"_s, u"first five"_s}, named(0, 8),
                                         Case{5, u"2026-02-02"_s, u"second five"_s, {}, u"second note"_s}}));
        QVERIFY(f.open());
        f.type(0, u"8"_s, true);
        QCOMPARE(f.boxes().at(2), u"host 8"_s);
        // The record set now stands on the second record of group 5, as a save can leave it.
        f->hostCases().recordset().MoveLast();

        f.click(f->cancelButton()); // cancel: the activation shows the host record set's record

        // Writing 5 into box 0 looked 5 up inside the display and moved the record set to the
        // first record of group 5; each later box was filled from that record, not from the one
        // the display began on.
        QCOMPARE(f.current(0, Schema::FaultCause), u"first five"_s);
        QCOMPARE(
            f.boxes(),
            QStringList(
                {u"5"_s, ValueConversion::displayText(QDate(2026, 1, 1)), u"first five"_s, {}, {}, {}, {}}));
    }

    // The window writing another kind's number into box 0 (reopened on the hosts while "printer"
    // is still selected, or cancelled, saved or deleted back onto them) is nobody's typing: no
    // warning, and nothing is looked up for the number; the display goes on as before.
    void aNumberTheWindowWritesIsNeverWarnedAbout_data()
    {
        QTest::addColumn<int>("way"); // 0 reopening, 1 cancel, 2 save, 3 delete
        QTest::newRow("reopening") << 0;
        QTest::newRow("cancel") << 1;
        QTest::newRow("save") << 2;
        QTest::newRow("delete") << 3;
    }

    void aNumberTheWindowWritesIsNeverWarnedAbout()
    {
        QFETCH(int, way);
        MaintenanceWindowFixture& f = sharedWindow<MaintenanceWindowFixture>();
        // As stored again after the save or the delete of a row before.
        QVERIFY(f.replace(DeviceKind::Host, {named(0, 12)}));
        QVERIFY(f.replace(DeviceKind::Printer, {named(2, 3), named(2, 4)}));
        QVERIFY(f.reset());
        f.clickOption(2);
        QCOMPARE(f.boxes().at(2), u"printer 3"_s);
        switch (way) {
        case 0:
            f.click(f->endButton());
            QVERIFY(f.open());
            break;
        case 1:
            f.click(f->cancelButton());
            break;
        case 2:
            f.click(f->modifyButton());
            f.type(6, u" checked"_s);
            f.click(f->saveButton());
            f.click(f->cancelButton());
            break;
        default:
            f.click(f->deleteButton());
            break;
        }
        QVERIFY2(f.messages.size() == (way == 3 ? 1 : 0), // the delete's own question
                 qPrintable(f.messages.isEmpty() ? QString() : f.messages.last().prompt));
        QCOMPARE(f.selectedKind(), 0);
        QCOMPARE(f.boxes().at(0), u"12"_s);
        QCOMPARE(f.boxes().at(2), u"host 12"_s);
        // The printer record set was not moved by a lookup of 12: it stands where the user left
        // it, or where the save (its last record) or the delete (the next one) put it.
        QCOMPARE(f.current(2, Schema::FaultCause), way >= 2 ? u"printer 4"_s : u"printer 3"_s);

        // Typed by the user, the same number still gets the warning.
        f.clickOption(2);
        f.type(0, u"12"_s, true);
        QCOMPARE(f.messages.size(), way == 3 ? 2 : 1);
        verifyRangeMessage(f.messages.last());
    }

private:
    // One window for every row of a data-driven test, made at its first row; each row starts with
    // reset() and puts back what it stores. Dropped when a row fails or another test begins.
    template <typename Fixture> Fixture& sharedWindow()
    {
        if (!m_shared) {
            m_shared = std::make_unique<Fixture>();
            m_sharedFunction = QTest::currentTestFunction();
        }
        return static_cast<Fixture&>(*m_shared);
    }

    std::unique_ptr<MaintenanceWindowFixture> m_shared;
    QByteArray m_sharedFunction;
};

QTEST_MAIN(MaintenanceLookup)
#include "test_maintenance_lookup.moc"
