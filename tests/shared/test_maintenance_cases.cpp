// The maintenance case without any window: which device a number names, what a save and a delete
// leave in the table, the registry and the record set, and that a failure leaves all three as they were.
#include "DatabaseFixture.h"
#include "TestSupport.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QtTest>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

using Texts = MaintenanceCases::Texts;
using Result = MaintenanceCases::SaveResult;
using Edit = MaintenanceCases::Edit;

// The table name for a kind comes from the schema, so these tests and the code under test cannot
// drift apart over it.
QString tableOf(DeviceKind kind)
{
    return Schema::maintenanceTable(kind);
}

// A maintenance table as stored: "group|fault date|...|fix note", "-" for Null, in stored order.
QStringList stored(DeviceKind kind)
{
    // Reads through a connection of its own, so a row shows here once it is committed; work still
    // pending on the fixture's connection does not count as stored.
    SecondConnection second;
    QStringList rows;
    for (const auto& row : second.rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(
             Schema::maintenanceFields().join(u", "_s), Schema::quotedName(tableOf(kind))))) {
        QStringList fields;
        // Null becomes "-" while an empty text stays empty, so the two are told apart: a Null
        // fault date gives "7|-|fan", an empty one would give "7||fan".
        for (const QVariant& value : row)
            fields.append(value.isNull() ? u"-"_s : value.toString());
        rows.append(fields.join(u'|'));
    }
    return rows;
}

// Builds the seven texts of a save from the ones the tests vary. The parameters are not in field
// order: the note is given last but lands third, and the fifth and seventh texts stay empty.
// texts("7", d1, d2, d3) gives {"7", d1, "", d2, "", d3, ""}.
Texts texts(const QString& group, const QString& faultDate = {}, const QString& maintenanceDate = {},
            const QString& repairDate = {}, const QString& note = {})
{
    return {group, faultDate, note, maintenanceDate, {}, repairDate, {}};
}

// Three different days, so that a date stored in the wrong field shows up when the rows are
// compared as text.
const QString d1 = u"2026-03-01"_s, d2 = u"2026-03-04"_s, d3 = u"2026-03-09"_s;

} // namespace

// Qt Test runs init() and cleanup() around each test function, and around each row of its _data()
// function. Every row therefore starts from the same two host cases, 4 and 9, and a fresh
// registry, whatever the row before it stored or broke.
class TestMaintenanceCases : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<DatabaseFixture>();
        // The values fill the fields from the left: group number, Null fault date, fault cause.
        // The other four stay Null, which stored() shows as "4|-|four|-|-|-|-". The tests
        // recognise a record by its fault cause, "four" or "nine".
        m_fx->insertCase(tableOf(DeviceKind::Host), {qlonglong(4), QVariant(), u"four"_s});
        m_fx->insertCase(tableOf(DeviceKind::Host), {qlonglong(9), QVariant(), u"nine"_s});
        m_fx->open();
        // The registry is a plain member that outlives the single test, so statuses set by the row
        // before must be wiped here.
        m_registry = StatusRegistry();
        m_cases = std::make_unique<MaintenanceCases>(m_fx->db(), m_registry);
    }

    // Runs after a failed test too. The cases object was built on the fixture's database, so it
    // goes before the fixture does.
    void cleanup()
    {
        m_cases.reset();
        m_fx.reset();
    }

    // The kind is a plain int that the test casts to DeviceKind: 0 host, 1 monitor, 2 printer. The
    // rows sit on both sides of the limits: 51 is a host and 52 is none, 5 is a printer and 6 is
    // none.
    void lookupNumber_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("n"); // 0: names no device

        QTest::newRow("host 51") << 0 << u"51"_s << 51;
        QTest::newRow("host 52") << 0 << u"52"_s << 0;
        QTest::newRow("monitor 0") << 1 << u"0"_s << 0;
        QTest::newRow("monitor -3") << 1 << u"-3"_s << 0;
        QTest::newRow("printer 5") << 2 << u"5"_s << 5;
        QTest::newRow("printer 6") << 2 << u"6"_s << 0;
        QTest::newRow("leading number") << 0 << u"12abc"_s << 12;
        // A tie goes to the even neighbour: 5.5 gives 6 and 4.5 gives 4. Rounding halves up would
        // give 5 for the second, so both rows are needed.
        QTest::newRow("half to even, up") << 0 << u"5.5"_s << 6;
        QTest::newRow("half to even, down") << 0 << u"4.5"_s << 4;
        QTest::newRow("hexadecimal") << 0 << u"&H10"_s << 16;
        QTest::newRow("letters") << 0 << u"abc"_s << 0;
        // 40000 is above 32767, the largest qint16. The lookup answers with no device here,
        // whereas a save of the same text fails with Overflow.
        QTest::newRow("beyond 16 bits") << 0 << u"40000"_s << 0;
    }

    void lookupNumber()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(int, n);
        const std::optional<qint16> found = m_cases->lookupNumber(text, static_cast<DeviceKind>(kind));
        // No device is folded into 0, the value the rows use for it.
        QCOMPARE(found.value_or(0), n);
    }

    // Every way a save ends before it writes anything, in the order they are checked.
    void savesNothingFor_data()
    {
        QTest::addColumn<int>("kind"); // -1: none chosen
        QTest::addColumn<QString>("group");
        QTest::addColumn<int>("result"); // a SaveResult, or -1 for a failure
        QTest::addColumn<int>("error");

        const int failed = -1;
        QTest::newRow("empty") << 0 << QString() << int(Result::EmptyGroupNumber) << 0;
        QTest::newRow("empty, no kind") << -1 << QString() << int(Result::EmptyGroupNumber) << 0;
        // Together with the next rows this fixes the order of the checks: a number too large fails
        // even with no kind chosen, but "abc" without a kind ends as NoKind and becomes a
        // TypeMismatch only once a kind is given.
        QTest::newRow("beyond 16 bits, no kind") << -1 << u"40000"_s << failed << int(ErrorNumber::Overflow);
        QTest::newRow("beyond 32 bits") << 0 << u"99999999999"_s << failed << int(ErrorNumber::Overflow);
        QTest::newRow("letters, no kind") << -1 << u"abc"_s << int(Result::NoKind) << 0;
        QTest::newRow("no kind") << -1 << u"7"_s << int(Result::NoKind) << 0;
        QTest::newRow("letters") << 0 << u"abc"_s << failed << int(ErrorNumber::TypeMismatch);
        // A save is stricter than lookupNumber(), which takes 12 from "12abc" and 6 from "5.5";
        // here both texts are refused.
        QTest::newRow("number then letters") << 1 << u"12abc"_s << failed << int(ErrorNumber::TypeMismatch);
        QTest::newRow("a fraction") << 1 << u"5.5"_s << failed << int(ErrorNumber::TypeMismatch);
        QTest::newRow("host 52") << 0 << u"52"_s << int(Result::NoSuchDevice) << 0;
        QTest::newRow("monitor 0") << 1 << u"0"_s << int(Result::NoSuchDevice) << 0;
        QTest::newRow("printer 6") << 2 << u"6"_s << int(Result::NoSuchDevice) << 0;
    }

    void savesNothingFor()
    {
        QFETCH(int, kind);
        QFETCH(QString, group);
        QFETCH(int, result);
        QFETCH(int, error);
        const std::optional<DeviceKind> kindOf =
            kind < 0 ? std::nullopt : std::optional<DeviceKind>(static_cast<DeviceKind>(kind));
        // With no kind chosen the host table stands in, so that there is still a table to compare
        // before and after.
        auto records = m_fx->db().OpenRecordset(tableOf(kindOf.value_or(DeviceKind::Host)));
        const QStringList before = stored(kindOf.value_or(DeviceKind::Host));

        std::optional<Result> answer;
        const std::optional<AppError> failure = failureOf([&] {
            // Without a kind the save gets a null record set, so it has to end before it touches
            // one.
            answer =
                m_cases->save(Edit::Append, kindOf, kind < 0 ? nullptr : records.get(), texts(group, d1));
        });
        if (result < 0) {
            QVERIFY(failure);
            QCOMPARE(failure->number(), error);
            // The message must repeat the text as typed, so that the user can see which entry was
            // refused.
            QVERIFY2(failure->description().contains(group), qPrintable(failure->description()));
        } else {
            QVERIFY(!failure);
            QCOMPARE(int(*answer), result);
        }
        QCOMPARE(stored(kindOf.value_or(DeviceKind::Host)), before);
        // Host 4 still has the status a fresh registry gives it, and no transaction is left open
        // that would catch the next write.
        QCOMPARE(m_registry.hostStatus(4), qint16(InOrder));
        QVERIFY(!m_fx->db().inTransaction());
    }

    // What a save stores and the status it leaves: the first date filled of fix, maintenance and
    // fault decides; a fix date closes the case, so the table ends as it began.
    void savesAndSetsTheStatus_data()
    {
        // The status column holds 0 for in order, 1 for faulty and 2 for under maintenance. With
        // both a fault and a maintenance date the expected status is 2, and any fix date brings it
        // to 0.
        QTest::addColumn<bool>("append");
        QTest::addColumn<Texts>("typed");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("table");
        QTest::addColumn<QString>("current"); // the fault cause of the record set's record after

        const QString four = u"4|-|four|-|-|-|-"_s, nine = u"9|-|nine|-|-|-|-"_s;
        // The blanks around " 7 " and the plus sign of "+7" below are accepted, and the number is
        // stored as a bare 7.
        QTest::newRow("append, fault and maintenance dates")
            << true << texts(u" 7 "_s, d1, d2, {}, u"fan"_s) << 2
            << QStringList{four, nine, u"7|2026-03-01|fan|2026-03-04|-|-|-"_s} << u"fan"_s;
        QTest::newRow("append, fault date")
            << true << texts(u"+7"_s, d1) << 1 << QStringList{four, nine, u"7|2026-03-01|-|-|-|-|-"_s}
            << QString();
        QTest::newRow("append, only a note") << true << texts(u"7"_s, {}, {}, {}, u"noisy"_s) << 0
                                             << QStringList{four, nine, u"7|-|noisy|-|-|-|-"_s} << u"noisy"_s;
        // The appended record is removed again within the same save, so the record set ends on
        // "nine", the last record left, and not on a new one.
        QTest::newRow("append, fix date closes")
            << true << texts(u"7"_s, d1, d2, d3) << 0 << QStringList{four, nine} << u"nine"_s;
        // The typed texts replace the whole record: the empty note turns the fault cause "four"
        // into Null. Afterwards the record set stands on "nine", not on the record just changed.
        QTest::newRow("modify, maintenance date")
            << false << texts(u"4"_s, {}, d2) << 2 << QStringList{u"4|-|-|2026-03-04|-|-|-"_s, nine}
            << u"nine"_s;
        QTest::newRow("modify, fix date closes")
            << false << texts(u"4"_s, {}, {}, d3) << 0 << QStringList{nine} << u"nine"_s;
    }

    void savesAndSetsTheStatus()
    {
        QFETCH(bool, append);
        QFETCH(Texts, typed);
        QFETCH(int, status);
        QFETCH(QStringList, table);
        QFETCH(QString, current);
        const int n = typed[0].trimmed().toInt();
        // Starts from a status other than the expected one, so a save that forgets to set it fails
        // the test: Faulty where 0 or 2 is expected, UnderMaintenance where 1 is.
        m_registry.hostStatus(n) = status == Faulty ? UnderMaintenance : Faulty;
        auto records = m_fx->db().OpenRecordset(tableOf(DeviceKind::Host));

        const Result result =
            m_cases->save(append ? Edit::Append : Edit::Modify, DeviceKind::Host, records.get(), typed);
        // Position 5 is the fix date, the one text that turns Stored into Closed.
        QCOMPARE(result, typed[5].isEmpty() ? Result::Stored : Result::Closed);
        QCOMPARE(stored(DeviceKind::Host), table);
        QCOMPARE(m_registry.hostStatus(n), qint16(status));
        // A Null fault cause reads as an empty string, which is what the "append, fault date" row
        // expects.
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), current);
        QVERIFY(!m_fx->db().inTransaction());
    }

    // A closing save whose removal fails, a save whose commit cannot finish, and one that runs out
    // of memory before its commit: nothing of it stays, and the record set stands where it stood.
    void aFailedSaveLeavesEverythingAsItWas_data()
    {
        // The flags choose which obstacle is set up. outOfMemory is looked at first, so a closing
        // row that runs out of memory gets no refusing trigger.
        QTest::addColumn<bool>("append");
        QTest::addColumn<bool>("closing");
        QTest::addColumn<bool>("outOfMemory");
        QTest::newRow("closing append, removal refused") << true << true << false;
        QTest::newRow("closing modify, removal refused") << false << true << false;
        QTest::newRow("append, commit kept from finishing") << true << false << false;
        QTest::newRow("modify, commit kept from finishing") << false << false << false;
        QTest::newRow("closing append, out of memory") << true << true << true;
        QTest::newRow("append, out of memory") << true << false << true;
        QTest::newRow("modify, out of memory") << false << false << true;
    }

    void aFailedSaveLeavesEverythingAsItWas()
    {
        QFETCH(bool, append);
        QFETCH(bool, closing);
        QFETCH(bool, outOfMemory);
        const QStringList before = stored(DeviceKind::Host);
        // Declared for the whole test because the lock on commits belongs to this connection and
        // must last until the save has failed.
        SecondConnection other;
        if (outOfMemory) {
            // Thrown when the changes are made but not yet committed, the latest point at which
            // the save can still be undone as a whole.
            m_fx->db().setBeforeCommitForTests([] { throw std::bad_alloc(); });
        } else if (closing) {
            // The trigger refuses just the DELETE, so the closing save gets through its write and
            // fails at the removal; the write before it must then be undone as well.
            for (const QString& sql : TestEngine::refusingTrigger(tableOf(DeviceKind::Host), u"DELETE"_s))
                QVERIFY(other.exec(sql));
        } else {
            // A short wait, so that the blocked commit gives up soon instead of holding up the
            // test run.
            m_fx->db().setBusyTimeout(100);
            QVERIFY(TestEngine::holdCommits(other.db(), tableOf(DeviceKind::Host)));
        }
        // Differs from what either save would set: a fault date alone means Faulty and a fix date
        // means in order. A status changed too early therefore shows.
        m_registry.hostStatus(4) = UnderMaintenance;
        auto records = m_fx->db().OpenRecordset(tableOf(DeviceKind::Host));

        bool ranOut = false;
        std::optional<AppError> failure;
        // failureOf() hands back an AppError, while std::bad_alloc is no AppError and comes
        // through it, so it is caught here.
        try {
            failure = failureOf([&] {
                m_cases->save(append ? Edit::Append : Edit::Modify, DeviceKind::Host, records.get(),
                              texts(u"4"_s, d1, {}, closing ? d3 : QString()));
            });
        } catch (const std::bad_alloc&) {
            ranOut = true;
        }
        QCOMPARE(ranOut, outOfMemory);
        QVERIFY(failure || ranOut);
        // The commits are released before stored() reads the table through yet another connection.
        if (!closing && !outOfMemory)
            QVERIFY(TestEngine::releaseCommits(other.db(), tableOf(DeviceKind::Host)));
        QVERIFY(!m_fx->db().inTransaction());
        QCOMPARE(stored(DeviceKind::Host), before);
        QCOMPARE(m_registry.hostStatus(4), qint16(UnderMaintenance));
        // Walks the old record set to its end: first "four", then "nine", then nothing. This shows
        // that the position did not move and that no appended record stayed behind.
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), u"four"_s);
        records->MoveNext();
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), u"nine"_s);
        records->MoveNext();
        QVERIFY(records->Eof());
    }

    // The delete closes the case of the record's own device and stands on the record after it,
    // or on the new last one; a failed delete leaves record, status and position as they were.
    void remove_data()
    {
        QTest::addColumn<int>("moves"); // MoveNext calls from the first record before the delete
        QTest::addColumn<int>("group");
        QTest::addColumn<QString>("after");
        QTest::newRow("first of two") << 0 << 4 << u"nine"_s;
        // Nothing follows the last record, so after deleting 9 the record set falls back to
        // "four".
        QTest::newRow("last of two") << 1 << 9 << u"four"_s;
    }

    void remove()
    {
        QFETCH(int, moves);
        QFETCH(int, group);
        QFETCH(QString, after);
        auto records = m_fx->db().OpenRecordset(tableOf(DeviceKind::Host));
        for (int i = 0; i < moves; ++i)
            records->MoveNext();
        m_registry.hostStatus(4) = Faulty;
        m_registry.hostStatus(9) = Faulty;
        // A monitor with the same number is marked faulty too, to show that deleting a host case
        // leaves the status of other kinds alone.
        m_registry.monitorStatus(group) = Faulty;

        // The number returned is read from the record itself: the test passes the kind and the
        // record set, but no number.
        QCOMPARE(m_cases->remove(DeviceKind::Host, *records), std::optional<qint16>(qint16(group)));
        QCOMPARE(m_registry.hostStatus(group), qint16(InOrder));
        QCOMPARE(m_registry.hostStatus(group == 4 ? 9 : 4), qint16(Faulty));
        QCOMPARE(m_registry.monitorStatus(group), qint16(Faulty));
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), after);
        QCOMPARE(stored(DeviceKind::Host).size(), 1);
    }

    void aFailedRemoveLeavesEverythingAsItWas()
    {
        const QStringList before = stored(DeviceKind::Host);
        auto records = m_fx->db().OpenRecordset(tableOf(DeviceKind::Host));
        // Stands on the last record, because a delete that went through would move to "four";
        // staying on "nine" proves that the position was kept.
        records->MoveNext();
        m_registry.hostStatus(9) = Faulty;
        m_fx->db().setBusyTimeout(100);
        SecondConnection other;
        // The other connection holds the write lock, so the delete cannot begin writing and, after
        // the short wait set above, ends as DatabaseBusy.
        QVERIFY(TestEngine::beginWrite(other.db()));

        const std::optional<AppError> failure =
            failureOf([&] { m_cases->remove(DeviceKind::Host, *records); });
        // Rolled back before the other checks, since a failing QVERIFY returns at once and would
        // leave the lock held until the connection goes.
        QVERIFY(other.exec(u"ROLLBACK"_s));
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::DatabaseBusy));
        QCOMPARE(stored(DeviceKind::Host), before);
        QCOMPARE(m_registry.hostStatus(9), qint16(Faulty));
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), u"nine"_s);
    }

private:
    // Declared before m_cases, so that on destruction, which runs in reverse order, the cases
    // object goes before the database it was built on.
    std::unique_ptr<DatabaseFixture> m_fx;
    // Shared with the cases object: the tests set statuses here directly and read back what a save
    // or a delete made of them.
    StatusRegistry m_registry;
    std::unique_ptr<MaintenanceCases> m_cases;
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestMaintenanceCases)
#include "test_maintenance_cases.moc"
