// Record sets: what they visit, how they move, search, store, delete and roll back.
#include "DatabaseFixture.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QtTest>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

// The SQL written out in the tests names this table 螢幕維護, so rows inserted through the fixture
// under this name are the ones the SQL reads back. The one test that opens another table is
// assetTableReadByPosition.
const QString monitors = Schema::maintenanceTable(DeviceKind::Monitor);
const QString& group = Schema::GroupNumber;

// One record as the program reads it: its place, and every field's type and value.
struct ReadRecord
{
    // Taken from the record set's position, so two records with equal fields still compare as
    // different when they lie in different places.
    qint64 rowid = 0;
    // The type name goes in with the text, so a number 123 and a text 123 do not compare equal:
    // one gives "qlonglong 123", the other "QString 123".
    QString fields;
    bool operator==(const ReadRecord&) const = default;
};

// QCOMPARE finds this through the argument's namespace and prints the result when records differ;
// it takes over the returned buffer and frees it. The fields are put in by the last arg(), so a %
// inside a note is not taken for a place marker.
char* toString(const ReadRecord& record)
{
    return QTest::toString(u"%1: %2"_s.arg(record.rowid).arg(record.fields));
}

// Every record from where rs stands (the current record first, when there is one) to the end or
// back to the beginning, with every field read.
QList<ReadRecord> readOnFrom(Recordset& rs, bool forward)
{
    // Ends with rs past the last record read, at Eof or Bof. A second call in the other direction
    // therefore starts with one move back onto the outermost record and covers the whole set.
    QList<ReadRecord> records;
    // Standing on a record just deleted, or at one of the ends, there is nothing to read yet, so
    // one move in the wanted direction comes first. On a current record no move is made, or that
    // record would be left out of the list.
    if (!rs.hasCurrentRecord())
        forward ? rs.MoveNext() : rs.MovePrevious();
    while (forward ? !rs.Eof() : !rs.Bof()) {
        QStringList fields;
        for (int c = 0; c < rs.fieldCount(); ++c) {
            // NULL comes back as an invalid QVariant, which has no type name to show; the word
            // "Null" keeps it apart from an empty text, which reads "QString ".
            const QVariant value = rs.Fields(c).Value();
            fields.append(QString::fromLatin1(value.isValid() ? value.typeName() : "Null") + u' ' +
                          value.toString());
        }
        records.append({rs.position().rowid, fields.join(u" | "_s)});
        forward ? rs.MoveNext() : rs.MovePrevious();
    }
    return records;
}

// Expected values as QVariants holding numbers. QVariant compares a number with a number, not with
// a text, so a field that gave back the text "3" would not pass for 3.
QVariantList numbers(std::initializer_list<qlonglong> values)
{
    QVariantList list;
    for (qlonglong v : values)
        list.append(v);
    return list;
}

} // namespace

// QtTest calls each private slot as a test, with init() before and cleanup() after each run. A
// slot named with _data fills the table for the slot of the same name, which then runs once for
// each row and picks up its columns with QFETCH, by name and type.
class TestRecordset : public QObject
{
    Q_OBJECT

private slots:
    // Runs once, before the first test. The default locale holds for the whole process, and
    // fieldWrite relies on it: its row "shown date form" types 12/18/2026, month first, and
    // expects 18 December.
    void initTestCase()
    {
        // A locale whose shown date form differs from every fixed form.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Also called for each data row, so rows of one test do not see each other's records, and
    // rowids start over.
    void init() { m_fx = std::make_unique<DatabaseFixture>(); }

    // Called even when a check failed and returned early from the test. The record sets are locals
    // of the test and are gone by then, so they do not outlive the fixture whose database they
    // came from.
    void cleanup() { m_fx.reset(); }

    // Two errors are told apart. Whatever needs a record to work on reports NoCurrentRecord;
    // Update and CancelUpdate first need something begun by AddNew or Edit, and report its absence
    // instead.
    void emptyRecordSet_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("error");
        QTest::newRow("read a field") << u"read"_s << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("ask whether a field is empty") << u"empty"_s << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("write a field") << u"write"_s << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("Edit") << u"edit"_s << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("Delete") << u"delete"_s << int(ErrorNumber::NoCurrentRecord);
        QTest::newRow("Update without AddNew") << u"update"_s << int(ErrorNumber::UpdateWithoutAddNewOrEdit);
        QTest::newRow("CancelUpdate without AddNew")
            << u"cancel"_s << int(ErrorNumber::UpdateWithoutAddNewOrEdit);
    }

    void emptyRecordSet()
    {
        QFETCH(QString, operation);
        QFETCH(int, error);
        auto rs = m_fx->open().OpenRecordset(monitors);
        // With nothing to visit, both ends are reported at once straight from the opening; with
        // records in the table only one of them can be true at a time.
        QCOMPARE(rs->RecordCount(), 0);
        QVERIFY(rs->Eof());
        QVERIFY(rs->Bof());
        // On an empty set the four moves have to do nothing quietly: an error thrown by one of
        // them would end the test here, as none is caught.
        rs->MoveFirst();
        rs->MoveNext();
        rs->MovePrevious();
        rs->MoveLast();
        QVERIFY(rs->Eof());
        QVERIFY(!rs->hasCurrentRecord());

        // Keyed by the texts in the "operation" column; a new row there needs an entry here.
        // Building the table runs nothing, since each lambda waits until failureOf() calls the one
        // picked.
        const QHash<QString, std::function<void()>> operations{
            {u"read"_s, [&] { rs->Fields(group).Value(); }},
            {u"empty"_s, [&] { rs->Fields(group).isEmpty(); }},
            {u"write"_s, [&] { rs->Fields(group).setValue(u"1"_s); }},
            {u"edit"_s, [&] { rs->Edit(); }},
            {u"delete"_s, [&] { rs->Delete(); }},
            {u"update"_s, [&] { rs->Update(); }},
            {u"cancel"_s, [&] { rs->CancelUpdate(); }},
        };
        const std::optional<AppError> failure = failureOf(operations.value(operation));
        // Has to come before the number is looked at: when the operation went through there is no
        // AppError to dereference.
        QVERIFY(failure);
        QCOMPARE(failure->number(), error);
        QVERIFY(!failure->description().isEmpty());
    }

    void movesFollowStoredOrder()
    {
        // Stored as 3, 1, 2, so neither a sort by number nor its reverse gives the expected order;
        // the walk can match only by following the order of storing.
        for (qlonglong n : {3, 1, 2})
            m_fx->insertCase(monitors, {n});
        auto rs = m_fx->open().OpenRecordset(monitors);
        QCOMPARE(rs->Fields(group).Value(), QVariant(qlonglong(3))); // opened on the first record
        QCOMPARE(walk(*rs, group), numbers({3, 1, 2}));
        // Just a lower bound, because RecordCount() tells whether there is a record, not how many:
        // longWalkBothWays gets 1 from a set of more than two thousand.
        QVERIFY(rs->RecordCount() >= 1);

        rs->MoveLast();
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 2);
        // From the last record, number 2, two steps back pass 1 and reach 3, the first. The third
        // step leaves the records, and that is what sets Bof.
        rs->MovePrevious();
        rs->MovePrevious();
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 3);
        rs->MovePrevious();
        QVERIFY(rs->Bof());
        QVERIFY(!rs->Eof());
        QCOMPARE(failureOf([&] { rs->Fields(group).Value(); })->number(), int(ErrorNumber::NoCurrentRecord));
        // Bof is a place before the first record, not on it, so a single MoveNext lands on 3 and
        // not on 1. The steps after MoveLast check the same at the other end.
        rs->MoveNext();
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 3);

        rs->MoveLast();
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QCOMPARE(failureOf([&] { rs->Fields(group).Value(); })->number(), int(ErrorNumber::NoCurrentRecord));
        rs->MovePrevious();
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 2);
    }

    void addNewIsStoredLastAndLeavesThePosition()
    {
        m_fx->insertCase(monitors, {qlonglong(1)});
        m_fx->insertCase(monitors, {qlonglong(2)});
        auto rs = m_fx->open().OpenRecordset(monitors);
        // From here to Update() the field writes go into the new record, not into record 1, on
        // which the set stands.
        rs->AddNew();
        rs->Fields(group).setValue(u"12"_s);
        rs->Fields(Schema::FaultDate).setValue(u"2026/12/18"_s);
        rs->Fields(Schema::FaultCause).setValue(u"螢幕閃爍"_s);
        // An invalid QVariant is the way to write NULL. The other fields checked below were not
        // written at all, and both kinds have to read back as NULL.
        rs->Fields(Schema::MaintenanceDate).setValue(QVariant());
        rs->Update();

        // Update() stores the new record without moving to it: the set still stands on 1, where it
        // was when AddNew was called. MoveLast() is needed to reach the 12.
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 1);
        rs->MoveLast();
        QCOMPARE(rs->Fields(group).Value(), QVariant(qlonglong(12)));
        QCOMPARE(rs->Fields(Schema::FaultDate).Value(), QVariant(QDate(2026, 12, 18)));
        QCOMPARE(rs->Fields(Schema::FaultCause).Value(), QVariant(u"螢幕閃爍"_s));
        for (const QString& f :
             {Schema::MaintenanceDate, Schema::MaintenanceNote, Schema::RepairDate, Schema::RepairNote})
            QVERIFY2(!rs->Fields(f).Value().isValid(), qPrintable(f));
        QCOMPARE(walk(*rs, group), numbers({1, 2, 12}));

        // Reads through a connection of its own, so it sees what has really been stored and not
        // what the record set may still hold.
        SecondConnection check;
        const auto rows = check.rows(u"SELECT \"組別編號\", \"故障日期\", \"維修日期\" IS NULL, "
                                     u"\"修復說明\" IS NULL FROM \"螢幕維護\" ORDER BY rowid"_s);
        QCOMPARE(rows.size(), std::size_t(3));
        // Stored as a number, not as the text typed.
        QVERIFY(rows[2][0].typeId() != QMetaType::QString);
        QCOMPARE(rows[2][0].toLongLong(), 12);
        // Typed as 2026/12/18, stored in the ISO form. The ISO form is what Value() recognises as
        // a date later; tableMadeByAnotherTool shows that a slashed date reads back as plain text.
        QCOMPARE(rows[2][1].toString(), u"2026-12-18"_s);
        QVERIFY(rows[2][2].toBool());
        QVERIFY(rows[2][3].toBool());
    }

    // Each row gives one input and its two results, since the stored form and the form read back
    // differ: a date is stored as ISO text but read as a QDate. In a refused row both are NULL,
    // because the record is stored all the same with that field left alone.
    void fieldWrite_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QVariant>("stored"); // as the file holds it; invalid for NULL
        QTest::addColumn<QVariant>("read");   // as Value() gives it back

        const QString g = Schema::GroupNumber;
        const QString d = Schema::FaultDate;
        const QString n = Schema::FaultCause;
        // Invalid, so it stands for NULL in both result columns.
        const QVariant null;
        QTest::newRow("number with blanks")
            << g << QVariant(u" 12 "_s) << false << QVariant(12) << QVariant(12);
        QTest::newRow("number with sign") << g << QVariant(u"+7"_s) << false << QVariant(7) << QVariant(7);
        QTest::newRow("negative number") << g << QVariant(u"-3"_s) << false << QVariant(-3) << QVariant(-3);
        QTest::newRow("letters as number") << g << QVariant(u"abc"_s) << true << null << null;
        QTest::newRow("fraction as number") << g << QVariant(u"1.5"_s) << true << null << null;
        // One more than 2147483647, the largest signed 32-bit number. The value would fit the
        // 64-bit type Value() returns, so the refusal comes from the range check and not from the
        // reading.
        QTest::newRow("beyond 32 bits") << g << QVariant(u"2147483648"_s) << true << null << null;
        // A zero-length text means "no value" for numbers, dates and notes alike and is stored as
        // NULL. Blanks are another matter: around a number they are dropped, as a date they are
        // refused, and in a note they are kept as typed.
        QTest::newRow("empty number") << g << QVariant(u""_s) << false << null << null;
        QTest::newRow("ISO date") << d << QVariant(u"2026-12-18"_s) << false << QVariant(u"2026-12-18"_s)
                                  << QVariant(QDate(2026, 12, 18));
        QTest::newRow("short slashed date") << d << QVariant(u"2026/1/5"_s) << false
                                            << QVariant(u"2026-01-05"_s) << QVariant(QDate(2026, 1, 5));
        QTest::newRow("shown date form") << d << QVariant(u"12/18/2026"_s) << false
                                         << QVariant(u"2026-12-18"_s) << QVariant(QDate(2026, 12, 18));
        // The seconds are filled in for storing, 14:05 becoming 14:05:00, and the value is read
        // back as UTC so that the hour does not shift with the machine's time zone.
        QTest::newRow("date and time")
            << d << QVariant(u"2026/12/18 14:05"_s) << false << QVariant(u"2026-12-18 14:05:00"_s)
            << QVariant(QDateTime(QDate(2026, 12, 18), QTime(14, 5), Qt::UTC));
        // A time of exactly midnight counts as no time: only the date is stored, and a QDate comes
        // back instead of a QDateTime.
        QTest::newRow("date at midnight") << d << QVariant(u"2026-12-18 00:00:00"_s) << false
                                          << QVariant(u"2026-12-18"_s) << QVariant(QDate(2026, 12, 18));
        QTest::newRow("impossible day") << d << QVariant(u"2026-02-30"_s) << true << null << null;
        QTest::newRow("letters as date") << d << QVariant(u"abc"_s) << true << null << null;
        QTest::newRow("blanks as date") << d << QVariant(u"   "_s) << true << null << null;
        QTest::newRow("empty date") << d << QVariant(u""_s) << false << null << null;
        QTest::newRow("note of blanks")
            << n << QVariant(u"  "_s) << false << QVariant(u"  "_s) << QVariant(u"  "_s);
        QTest::newRow("note of lines")
            << n << QVariant(u"一\n二"_s) << false << QVariant(u"一\n二"_s) << QVariant(u"一\n二"_s);
        QTest::newRow("empty note") << n << QVariant(u""_s) << false << null << null;
        QTest::newRow("Null note") << n << null << false << null << null;
    }

    void fieldWrite()
    {
        QFETCH(QString, field);
        QFETCH(QVariant, input);
        QFETCH(bool, refused);
        QFETCH(QVariant, stored);
        QFETCH(QVariant, read);

        auto rs = m_fx->open().OpenRecordset(monitors);
        rs->AddNew();
        const std::optional<AppError> failure = failureOf([&] { rs->Fields(field).setValue(input); });
        QCOMPARE(bool(failure), refused);
        // The message must quote both the field's name and the text typed, each in 「」, so that the
        // user can see which entry was turned down.
        if (failure) {
            QCOMPARE(failure->number(), int(ErrorNumber::TypeMismatch));
            QVERIFY2(failure->description().contains(u"「"_s + field + u"」"_s),
                     qPrintable(failure->description()));
            QVERIFY2(failure->description().contains(u"「"_s + input.toString() + u"」"_s),
                     qPrintable(failure->description()));
        }
        // Runs after a refused write too. The refusal leaves the record begun by AddNew open, so
        // one row is stored either way, with NULL in the refused field.
        rs->Update();
        rs->MoveLast();
        const QVariant value = rs->Fields(field).Value();
        QCOMPARE(value.isValid(), read.isValid());
        if (read.isValid()) {
            QCOMPARE(value.typeId(),
                     read.typeId() == QMetaType::Int ? int(QMetaType::LongLong) : read.typeId());
            QCOMPARE(value.toString(), read.toString());
        }

        SecondConnection check;
        // Asked without ORDER BY or WHERE, as the table holds just the one record added above; the
        // size check makes sure of that.
        const auto rows = check.rows(u"SELECT %1 FROM \"螢幕維護\""_s.arg(Schema::quotedName(field)));
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0][0].isNull(), !stored.isValid());
        if (stored.isValid())
            QCOMPARE(rows[0][0].toString(), stored.toString());
    }

    // A refused write touches neither its own field nor the rest of the edit: the old date still
    // reads, the edit stays open with the new cause in it, and CancelUpdate() is what gives that
    // up.
    void refusedWriteLeavesTheRecord()
    {
        m_fx->insertCase(monitors, {qlonglong(5), u"2026-12-01"_s, u"舊的原因"_s});
        auto rs = m_fx->open().OpenRecordset(monitors);
        rs->Edit();
        rs->Fields(Schema::FaultCause).setValue(u"新的原因"_s);
        const std::optional<AppError> failure =
            failureOf([&] { rs->Fields(Schema::FaultDate).setValue(u"abc"_s); });
        QVERIFY(failure);
        QCOMPARE(failure->description(), u"「故障日期」不接受「abc」：請輸入日期，例如 2026/12/18。"_s);
        // Read while the edit is still open, so this is the value the edit holds for the field: 1
        // December, unchanged by the refused "abc".
        QCOMPARE(rs->Fields(Schema::FaultDate).Value(), QVariant(QDate(2026, 12, 1)));
        rs->CancelUpdate();

        QCOMPARE(rs->Fields(Schema::FaultCause).Value().toString(), u"舊的原因"_s);
        SecondConnection check;
        const auto rows = check.rows(u"SELECT \"故障日期\", \"故障原因\" FROM \"螢幕維護\""_s);
        QCOMPARE(rows[0][0].toString(), u"2026-12-01"_s);
        QCOMPARE(rows[0][1].toString(), u"舊的原因"_s);
    }

    void findFirst()
    {
        m_fx->insertCase(monitors, {qlonglong(7), QVariant(), u"first seven"_s});
        m_fx->insertCase(monitors, {qlonglong(3), QVariant(), u"three"_s});
        m_fx->insertCase(monitors, {qlonglong(7), QVariant(), u"second seven"_s});
        Database& db = m_fx->open();
        auto rs = db.OpenRecordset(monitors);
        auto other = db.OpenRecordset(monitors);

        // Two records have the number 7, and the causes tell them apart: the one stored first has
        // to be found.
        rs->FindFirst(group, 7);
        QVERIFY(!rs->NoMatch());
        QCOMPARE(rs->Fields(Schema::FaultCause).Value().toString(), u"first seven"_s);

        // Moves to the record "three" first, so that the failed search for 99 has a position to
        // leave unchanged. With NoMatch() true, the current record is still the one from before
        // the search.
        rs->FindFirst(group, 3);
        rs->FindFirst(group, 99);
        QVERIFY(rs->NoMatch());
        QCOMPARE(rs->Fields(Schema::FaultCause).Value().toString(), u"three"_s);

        // Its own additions are searched; another record set's are not.
        rs->AddNew();
        rs->Fields(group).setValue(u"9"_s);
        rs->Update();
        other->AddNew();
        other->Fields(group).setValue(u"11"_s);
        other->Update();
        rs->FindFirst(group, 9);
        QVERIFY(!rs->NoMatch());
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 9);
        // Number 11 is in the table by now, stored by the other record set, yet it is not found: a
        // search covers the same records as a walk. The position stays on 9, where the last
        // successful search left it.
        rs->FindFirst(group, 11);
        QVERIFY(rs->NoMatch());
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 9);
    }

    void anotherRecordSetsChanges()
    {
        for (qlonglong n : {1, 2, 3})
            m_fx->insertCase(monitors, {n, QVariant(), u"cause %1"_s.arg(n)});
        Database& db = m_fx->open();
        auto mainView = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);
        // Reads the cause before anything changes, so that the later check on the same record
        // shows that a value already read is read anew.
        QCOMPARE(mainView->Fields(Schema::FaultCause).Value().toString(), u"cause 1"_s);

        // Makes one change of each kind: record 2 deleted, a record 4 added, and the cause of
        // record 1 changed.
        editing->FindFirst(group, 2);
        editing->Delete();
        editing->AddNew();
        editing->Fields(group).setValue(u"4"_s);
        editing->Update();
        editing->MoveFirst();
        editing->Edit();
        editing->Fields(Schema::FaultCause).setValue(u"changed"_s);
        editing->Update();

        // No move was made in between: a change to the current record shows at once. The walks
        // then differ in one respect: the deletion is seen by both sets, the added 4 only by the
        // set that added it.
        QCOMPARE(mainView->Fields(Schema::FaultCause).Value().toString(), u"changed"_s);
        QCOMPARE(walk(*mainView, group), numbers({1, 3}));
        QCOMPARE(walk(*editing, group), numbers({1, 3, 4}));
    }

    void currentRecordDeletedElsewhere()
    {
        for (qlonglong n : {1, 2, 3})
            m_fx->insertCase(monitors, {n});
        Database& db = m_fx->open();
        auto mainView = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);
        // Both sets stand on the same record, and then one of them deletes it. The set that did
        // not delete gets RecordDeleted, while deleteThenMove shows that the deleting set itself
        // gets NoCurrentRecord.
        mainView->FindFirst(group, 2);
        editing->FindFirst(group, 2);
        editing->Delete();

        QCOMPARE(failureOf([&] { mainView->Fields(group).Value(); })->number(),
                 int(ErrorNumber::RecordDeleted));
        QCOMPARE(failureOf([&] { mainView->Fields(Schema::FaultCause).isEmpty(); })->number(),
                 int(ErrorNumber::RecordDeleted));
        QCOMPARE(failureOf([&] { mainView->Edit(); })->number(), int(ErrorNumber::RecordDeleted));
        // The place of the deleted record still serves as a starting point: from 2 the next is 3,
        // not the first record and not the end.
        mainView->MoveNext();
        QCOMPARE(mainView->Fields(group).Value().toLongLong(), 3);
    }

    void deleteThenMove_data()
    {
        QTest::addColumn<qlonglong>("deleted");
        QTest::addColumn<bool>("forward");
        QTest::addColumn<qlonglong>("landsOn"); // 0: no record (EOF forward, BOF backward)
        QTest::newRow("middle, next") << qlonglong(2) << true << qlonglong(3);
        QTest::newRow("middle, previous") << qlonglong(2) << false << qlonglong(1);
        QTest::newRow("last, next") << qlonglong(3) << true << qlonglong(0);
        QTest::newRow("first, previous") << qlonglong(1) << false << qlonglong(0);
        QTest::newRow("first, next") << qlonglong(1) << true << qlonglong(2);
    }

    void deleteThenMove()
    {
        QFETCH(qlonglong, deleted);
        QFETCH(bool, forward);
        QFETCH(qlonglong, landsOn);
        for (qlonglong n : {1, 2, 3})
            m_fx->insertCase(monitors, {n});
        auto rs = m_fx->open().OpenRecordset(monitors);
        rs->FindFirst(group, deleted);
        rs->Delete();

        // After Delete() the set stands in the gap the record left: no current record, but neither
        // end either. Code that takes "not Eof" to mean "a record to read" would fail here, so
        // hasCurrentRecord() is the thing to ask.
        QVERIFY(!rs->hasCurrentRecord());
        QVERIFY(!rs->Eof());
        QVERIFY(!rs->Bof());
        QCOMPARE(failureOf([&] { rs->Fields(group).Value(); })->number(), int(ErrorNumber::NoCurrentRecord));
        QCOMPARE(failureOf([&] { rs->Delete(); })->number(), int(ErrorNumber::NoCurrentRecord));
        QCOMPARE(failureOf([&] { rs->Edit(); })->number(), int(ErrorNumber::NoCurrentRecord));

        // One move goes from the gap to the neighbour, without skipping it. With 2 deleted, next
        // gives 3 and previous gives 1; with 3 deleted, next finds nothing and reports Eof.
        forward ? rs->MoveNext() : rs->MovePrevious();
        if (landsOn == 0) {
            QVERIFY(forward ? rs->Eof() : rs->Bof());
            QVERIFY(!rs->hasCurrentRecord());
        } else {
            QCOMPARE(rs->Fields(group).Value().toLongLong(), landsOn);
        }
        QCOMPARE(walk(*rs, group).size(), 2);
    }

    void deletingTheOnlyRecordEmptiesTheSet()
    {
        m_fx->insertCase(monitors, {qlonglong(1)});
        auto rs = m_fx->open().OpenRecordset(monitors);
        rs->Delete();
        // Delete() by itself leaves the set at neither end. The move is what finds that no record
        // remains, and then both ends are reported, as for a set that was empty when opened.
        rs->MoveNext();
        QVERIFY(rs->Eof());
        QVERIFY(rs->Bof());
        QCOMPARE(rs->RecordCount(), 0);
    }

    void deletedRowidIsNeverTakenForANewRecord()
    {
        for (qlonglong n : {1, 2, 3})
            m_fx->insertCase(monitors, {n});
        Database& db = m_fx->open();
        auto mainView = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);
        // Deleting the largest rowid is where SQLite would hand the same rowid out again.
        editing->MoveLast();
        editing->Delete();
        // The rowids in use were 1 to 3, and 3 has just become free. If the new record got 3
        // again, mainView, which was opened while a 3 existed, would take the 9 for one of its own
        // records.
        editing->AddNew();
        editing->Fields(group).setValue(u"9"_s);
        editing->Update();

        QCOMPARE(walk(*mainView, group), numbers({1, 2}));
        QCOMPARE(walk(*editing, group), numbers({1, 2, 9}));
        mainView->FindFirst(group, 9);
        QVERIFY(mainView->NoMatch());
        SecondConnection check;
        // A rowid above 3, the one freed, is what the walks and the search before depend on.
        QVERIFY(check.rows(u"SELECT rowid FROM \"螢幕維護\" WHERE \"組別編號\" = 9"_s)[0][0].toLongLong() >
                3);
    }

    void rollbackUndoesStoresAndAbandonsEdits()
    {
        m_fx->insertCase(monitors, {qlonglong(1), QVariant(), u"kept"_s});
        Database& db = m_fx->open();
        auto adding = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);

        db.BeginTrans();
        // Leaves three things for the rollback: a record already stored (5), a record begun but
        // not stored (6), and an edit begun in a second record set.
        adding->AddNew();
        adding->Fields(group).setValue(u"5"_s);
        adding->Update();
        adding->AddNew();
        adding->Fields(group).setValue(u"6"_s);
        editing->Edit();
        editing->Fields(Schema::FaultCause).setValue(u"not kept"_s);
        db.Rollback();

        QVERIFY(!db.inTransaction());
        // The rollback also ended what had been begun, in both record sets, so a later Update()
        // finds nothing to store. Were the edit still open, "not kept" would be written after all,
        // outside the transaction.
        QCOMPARE(failureOf([&] { adding->Update(); })->number(), int(ErrorNumber::UpdateWithoutAddNewOrEdit));
        QCOMPARE(failureOf([&] { editing->Update(); })->number(),
                 int(ErrorNumber::UpdateWithoutAddNewOrEdit));
        QCOMPARE(walk(*adding, group), numbers({1}));
        QCOMPARE(editing->Fields(Schema::FaultCause).Value().toString(), u"kept"_s);
        SecondConnection check;
        const auto rows = check.rows(u"SELECT \"組別編號\", \"故障原因\" FROM \"螢幕維護\""_s);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0][1].toString(), u"kept"_s);
    }

    // A record added and removed in one transaction that is rolled back: the record set comes
    // back where it stood, and the rowid it had given out is not its own any more, so the row
    // another program stores there later is not visited.
    void rolledBackAddAndRemoveLeavesNoTrace()
    {
        m_fx->insertCase(monitors, {qlonglong(1)});
        m_fx->insertCase(monitors, {qlonglong(2)});
        Database& db = m_fx->open();
        auto rs = db.OpenRecordset(monitors);
        rs->MoveNext();
        // Taken while standing on record 2 and before the transaction, because the moves and the
        // deletion inside it change the position and the rollback is followed by an explicit
        // restore().
        const Recordset::Position before = rs->position();

        db.BeginTrans();
        rs->AddNew();
        rs->Fields(group).setValue(u"9"_s);
        rs->Update();
        rs->MoveLast();
        QCOMPARE(rs->Fields(group).Value().toLongLong(), 9);
        rs->Delete();
        db.Rollback();
        rs->restore(before);

        QCOMPARE(rs->Fields(group).Value().toLongLong(), 2);
        SecondConnection other;
        QVERIFY(other.exec(u"INSERT INTO \"螢幕維護\" (\"組別編號\") VALUES (7)"_s));
        // The other program's row gets rowid 3, the first after the two records that were there,
        // so it lies exactly where a record set still counting on its rolled-back addition would
        // look.
        QCOMPARE(other.rows(u"SELECT max(rowid) FROM \"螢幕維護\""_s).at(0).at(0).toLongLong(), 3);
        QCOMPARE(walk(*rs, group), numbers({1, 2}));
        rs->FindFirst(group, 7);
        QVERIFY(rs->NoMatch());
    }

    void commitKeepsAndRollbackWithoutTransactionDoesNothing()
    {
        Database& db = m_fx->open();
        auto rs = db.OpenRecordset(monitors);
        db.BeginTrans();
        rs->AddNew();
        rs->Fields(group).setValue(u"5"_s);
        rs->Update();
        db.CommitTrans();
        // With the transaction already committed there is nothing to undo, and the 5 stays stored.
        db.Rollback();

        rs->AddNew();
        rs->Fields(group).setValue(u"6"_s);
        // Without a transaction Rollback() leaves a begun record alone, so the Update() after it
        // still stores the 6. Inside a transaction the same call would have abandoned it, as
        // rollbackUndoesStoresAndAbandonsEdits shows.
        db.Rollback();
        rs->Update();

        SecondConnection check;
        const auto rows = check.rows(u"SELECT \"組別編號\" FROM \"螢幕維護\" ORDER BY rowid"_s);
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0][0].toLongLong(), 5);
        QCOMPARE(rows[1][0].toLongLong(), 6);
    }

    void tableMadeByAnotherTool()
    {
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"DROP TABLE \"螢幕維護\""_s));
            // The columns in an order of its own, a date column that keeps any text; on the server
            // with the column that keeps the stored order.
            QVERIFY(tool.exec(TestEngine::either(
                u"create table 螢幕維護 (故障原因 varchar(255), 組別編號 int not null default 0, "
                u"故障日期 datetime, 維修日期 date, 維修說明 memo, 修復日期 date, 修復說明 longtext)"_s,
                u"create table 螢幕維護 (故障原因 varchar(255), 組別編號 int not null default 0, "
                u"故障日期 varchar(30), 維修日期 text, 維修說明 text, 修復日期 text, 修復說明 text, "
                u"rowid bigint primary key)"_s)));
            // Stored order is rowid order, whatever order the rows were written in.
            QVERIFY(tool.exec(
                u"INSERT INTO 螢幕維護 (rowid, 組別編號, 故障日期) VALUES (20, 8, '2026-12-01')"_s));
            QVERIFY(
                tool.exec(u"INSERT INTO 螢幕維護 (rowid, 組別編號, 故障日期) VALUES (10, 7, '2026/12/1')"_s));
        }
        // The row with number 8 was written first but has rowid 20, the 7 has rowid 10, so the
        // walk gives 7 before 8.
        auto rs = m_fx->open().OpenRecordset(monitors);
        QCOMPARE(walk(*rs, group), numbers({7, 8}));
        rs->MoveFirst();
        QCOMPARE(rs->Fields(Schema::FaultDate).Value(), QVariant(u"2026/12/1"_s)); // not ISO: as it stands
        rs->FindFirst(group, 8);
        QCOMPARE(rs->Fields(Schema::FaultDate).Value(), QVariant(QDate(2026, 12, 1)));

        // The new record has to fit a table laid out by someone else: its columns are in another
        // order, so each value must reach its column by name, and its rowid must lie above the 20
        // already used.
        rs->AddNew();
        rs->Fields(group).setValue(u"9"_s);
        rs->Fields(Schema::FaultDate).setValue(u"2026/12/18"_s);
        rs->Update();
        QCOMPARE(walk(*rs, group), numbers({7, 8, 9}));
        SecondConnection check;
        const auto rows = check.rows(u"SELECT rowid, 組別編號, 故障日期 FROM 螢幕維護 WHERE 組別編號 = 9"_s);
        QVERIFY(rows[0][0].toLongLong() > 20);
        QVERIFY(rows[0][1].typeId() != QMetaType::QString);
        QCOMPARE(rows[0][2].typeId(), int(QMetaType::QString));
        QCOMPARE(rows[0][2].toString(), u"2026-12-18"_s);
    }

    void assetTableReadByPosition()
    {
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"DROP TABLE \"印表機資產\""_s));
            // Columns named otherwise, a price column that keeps whole numbers as such.
            QVERIFY(tool.exec(TestEngine::either(
                u"CREATE TABLE 印表機資產 (no, name, code, spec, price REAL, bought)"_s,
                u"CREATE TABLE 印表機資產 (no bigint, name text, code text, spec text, price numeric, "
                u"bought text, rowid bigint primary key generated always as identity)"_s)));
            QVERIFY(tool.exec(
                u"INSERT INTO 印表機資產 VALUES (1, '雷射印表機', 'PRN-1', 'A4', 8900.5, '2020-03-02')"_s));
            QVERIFY(tool.exec(
                u"INSERT INTO 印表機資產 VALUES (2, '噴墨印表機', 'PRN-2', NULL, 12800, '2020/3/2')"_s));
        }
        // Asset fields are read by position here because the column names are not the usual ones.
        auto rs = m_fx->open().OpenRecordset(Schema::assetTable(DeviceKind::Printer));
        QCOMPARE(rs->Fields(0).Value(), QVariant(qlonglong(1)));
        QCOMPARE(rs->Fields(1).Value(), QVariant(u"雷射印表機"_s));
        QCOMPARE(rs->Fields(4).Value(), QVariant(8900.5));
        QCOMPARE(rs->Fields(5).Value(), QVariant(QDate(2020, 3, 2)));
        // Fields beyond the table's six read as NULL instead of failing. On the server the seventh
        // column is rowid, and position 6 still gives NULL, so that column is not handed out as a
        // field.
        QVERIFY(!rs->Fields(6).Value().isValid());
        QVERIFY(!rs->Fields(7).Value().isValid());
        rs->MoveNext();
        QVERIFY(!rs->Fields(3).Value().isValid());
        QCOMPARE(rs->Fields(4).Value(), QVariant(qlonglong(12800)));
        // Without leading zeros and with slashes this is no ISO date, so the text is given as it
        // stands, while the 2020-03-02 of the first record came back as a QDate.
        QCOMPARE(rs->Fields(5).Value(), QVariant(u"2020/3/2"_s));

        // An asset table can be read but not changed: each of the three ways to begin a change is
        // turned down with ReadOnly, although there is a current record.
        for (const auto& write : std::initializer_list<std::function<void()>>{
                 [&] { rs->AddNew(); }, [&] { rs->Edit(); }, [&] { rs->Delete(); }})
            QCOMPARE(failureOf(write)->number(), int(ErrorNumber::ReadOnly));
    }

    void longWalkBothWays()
    {
        // Enough rows for several fetched blocks, with deletions on and around their edges.
        constexpr qlonglong total = 2100;
        QVERIFY(m_fx->insertNumbered(monitors, total));
        Database& db = m_fx->open();
        auto mainView = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);
        QVariantList expected;
        // Chosen around multiples of 512: the last records of one block and the first of the next,
        // both ends of the table, and one record in the middle of a block.
        const QList<qlonglong> gone{1, 511, 512, 513, 1024, 1025, 1500, total};
        for (qlonglong n = 1; n <= total; ++n) {
            if (!gone.contains(n))
                expected.append(n);
        }
        for (qlonglong n : gone) {
            editing->FindFirst(group, n);
            editing->Delete();
        }
        editing->AddNew();
        editing->Fields(group).setValue(u"5000"_s);
        editing->Update();

        // Of 2100 records 8 are deleted, so 2092 are left. The 5000 added by the other set is not
        // among them; the walk of that set, checked further down, has it as record 2093.
        QCOMPARE(walk(*mainView, group), expected);
        QVariantList backwards;
        mainView->MoveLast();
        while (!mainView->Bof()) {
            // Prepending turns the backward walk into the forward order, so that both directions
            // are held against the same list.
            backwards.prepend(mainView->Fields(group).Value());
            mainView->MovePrevious();
        }
        QCOMPARE(backwards, expected);
        expected.append(qlonglong(5000));
        QCOMPARE(walk(*editing, group), expected);
        QCOMPARE(editing->RecordCount(), 1);
        // A jump far from where the walk ended, followed by a step: the move has to continue from
        // the found record and not from the block that was held before.
        mainView->FindFirst(group, 2000);
        QCOMPARE(mainView->Fields(group).Value().toLongLong(), 2000);
        mainView->MoveNext();
        QCOMPARE(mainView->Fields(group).Value().toLongLong(), 2001);
    }

    // A record set keeps its block from the one row it wrote, when that row is all that changed:
    // what it reads afterwards must be what a fresh connection reads, at the edges of its blocks,
    // and also where a write changes more than its row.
    void writeThenReadAgreesWithAFreshRead_data()
    {
        QTest::addColumn<QString>("write");     // add, edit or delete
        QTest::addColumn<qlonglong>("standOn"); // the record the set stands on, by its number
        QTest::addColumn<bool>("fromTheEnd");   // reached by MoveLast, else by a walk from the first
        QTest::addColumn<bool>(
            "blockFromStart"); // its block begins at the first record, else ends at the last
        QTest::addColumn<QStringList>("schema"); // another tool's table, before it is filled
        QTest::addColumn<QStringList>("after");  // run once the table is filled
        QTest::addColumn<QString>("meanwhile");  // another program's change before the write
        QTest::addColumn<QString>("onlyOnFile"); // why the row means nothing on the server

        // 1,100 records: the first block of a walk holds 1 to 512, the next 513 to the end; the
        // block of a MoveLast ends at 1,100.
        const QStringList none;
        for (const QString& write : {u"add"_s, u"edit"_s, u"delete"_s}) {
            // Names the row after the write and the place, and returns it so that the values can
            // be streamed into it at the call.
            const auto row = [&](const char* place) -> QTestData& {
                return QTest::addRow("%s, %s", qPrintable(write), place);
            };
            row("first record") << write << qlonglong(1) << false << true << none << none << QString()
                                << QString();
            row("last of a full block")
                << write << qlonglong(512) << false << true << none << none << QString() << QString();
            // The second block runs from 513 to 1100 and so touches the end of the table, not its
            // start. From there the test reads forward first; for records 1 and 512 it reads
            // backward.
            row("first of the block to the end")
                << write << qlonglong(513) << false << false << none << none << QString() << QString();
            row("last record, from the end")
                << write << qlonglong(1100) << true << false << none << none << QString() << QString();
        }

        // The note's column is a number column there: the text 123 is stored as the number.
        QTest::newRow("edit, a note the column makes a number")
            << u"edit"_s << qlonglong(512) << false << true
            << TestEngine::either(
                   QStringList{u"DROP TABLE 螢幕維護"_s,
                               u"CREATE TABLE 螢幕維護 (組別編號 INTEGER, 故障日期 TEXT, 故障原因 TEXT, "
                               u"維修日期 TEXT, 維修說明 INTEGER, 修復日期 TEXT, 修復說明 TEXT)"_s},
                   QStringList{u"ALTER TABLE 螢幕維護 ALTER COLUMN 維修說明 TYPE bigint USING NULL"_s})
            << none << QString() << QString();
        // Each write marks the record before it too (on the server not the records its marks write).
        const QStringList triggers = TestEngine::either(
            QStringList{u"CREATE TRIGGER marks_insert AFTER INSERT ON 螢幕維護 BEGIN "
                        u"UPDATE 螢幕維護 SET 故障原因 = 'marked' WHERE rowid = 2; END"_s,
                        u"CREATE TRIGGER marks_update AFTER UPDATE ON 螢幕維護 BEGIN "
                        u"UPDATE 螢幕維護 SET 故障原因 = 'marked' WHERE rowid = new.rowid - 1; END"_s,
                        u"CREATE TRIGGER marks_delete AFTER DELETE ON 螢幕維護 BEGIN "
                        u"UPDATE 螢幕維護 SET 故障原因 = 'marked' WHERE rowid = old.rowid - 1; END"_s},
            QStringList{u"CREATE FUNCTION marks() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                        u"UPDATE 螢幕維護 SET 故障原因 = 'marked' WHERE rowid = CASE TG_OP "
                        u"WHEN 'INSERT' THEN 2 WHEN 'UPDATE' THEN NEW.rowid - 1 ELSE OLD.rowid - 1 END; "
                        u"RETURN NULL; END $$"_s,
                        u"CREATE TRIGGER marks AFTER INSERT OR UPDATE OR DELETE ON 螢幕維護 FOR EACH ROW "
                        u"WHEN (pg_trigger_depth() < 1) EXECUTE FUNCTION marks()"_s});
        // Standing on 512, an edit or a delete also marks 511, and an add marks record 2; both lie
        // in the block from 1 to 512. In the file the mark set by an add fires the update trigger
        // in turn, which marks record 1 as well. A block corrected for the written row alone would
        // still show the old causes.
        for (const QString& write : {u"add"_s, u"edit"_s, u"delete"_s})
            QTest::addRow("%s, a trigger that changes another record", qPrintable(write))
                << write << qlonglong(512) << false << true << none << triggers << QString() << QString();
        // Every write stores the fault cause of record 2, which this constraint makes it delete.
        const QStringList replacing{
            u"DROP TABLE 螢幕維護"_s,
            u"CREATE TABLE 螢幕維護 (組別編號 INTEGER, 故障日期 TEXT, 故障原因 TEXT UNIQUE ON CONFLICT "
            u"REPLACE, 維修日期 TEXT, 維修說明 TEXT, 修復日期 TEXT, 修復說明 TEXT)"_s};
        // The table is filled with "cause n" in record n and each write stores "cause 2", so the
        // engine removes record 2 to keep the column unique. A delete stores no cause and
        // therefore has no such row.
        for (const QString& write : {u"add"_s, u"edit"_s})
            QTest::addRow("%s, a constraint that replaces another record", qPrintable(write))
                << write << qlonglong(512) << false << true << replacing << none << QString()
                << u"a constraint of the server refuses a write, it never deletes another row for it"_s;
        // Record 300 is inside the block from 1 to 512 and was read before the change, so the
        // block may not be kept once the write has been made.
        QTest::newRow("edit, another program changed a record of the block")
            << u"edit"_s << qlonglong(512) << false << true << none << none
            << u"UPDATE 螢幕維護 SET 故障原因 = 'from elsewhere' WHERE rowid = 300"_s << QString();
    }

    void writeThenReadAgreesWithAFreshRead()
    {
        QFETCH(QString, write);
        QFETCH(qlonglong, standOn);
        QFETCH(bool, fromTheEnd);
        QFETCH(bool, blockFromStart);
        QFETCH(QStringList, schema);
        QFETCH(QStringList, after);
        QFETCH(QString, meanwhile);
        QFETCH(QString, onlyOnFile);
        if (!onlyOnFile.isEmpty())
            SKIP_ON_SERVER(qPrintable(onlyOnFile));
        constexpr int total = 1100;
        {
            // The schema statements come before the filling because they may drop the table or
            // change a column.
            SecondConnection tool;
            for (const QString& sql : schema)
                QVERIFY(tool.exec(sql));
        }
        QVERIFY(m_fx->insertNumbered(monitors, total, [](int n) { return u"cause %1"_s.arg(n); }));
        {
            // The triggers come after the filling; made earlier, they would already mark records
            // while the table is being filled.
            SecondConnection tool;
            for (const QString& sql : after)
                QVERIFY(tool.exec(sql));
        }
        Database& db = m_fx->open();
        auto rs = db.OpenRecordset(monitors);
        // Every field read on the way, as the maintenance window shows each record, so that the
        // block holds them all when the write comes.
        const auto readAll = [&] {
            for (int c = 0; c < rs->fieldCount(); ++c)
                rs->Fields(c).Value();
            // The number read last tells the loop below which record it stands on, so one call
            // both fills the block and decides whether to go on.
            return rs->Fields(group).Value().toLongLong();
        };
        if (fromTheEnd) {
            rs->MoveLast();
        } else {
            rs->MoveFirst();
            while (readAll() != standOn)
                rs->MoveNext();
        }
        QCOMPARE(readAll(), standOn);
        // Comes after the block is filled and before the transaction begins, which is the moment
        // at which a change from elsewhere makes the held records out of date.
        if (!meanwhile.isEmpty()) {
            SecondConnection tool;
            QVERIFY(tool.exec(meanwhile));
        }

        db.BeginTrans();
        if (write == u"delete"_s) {
            rs->Delete();
        } else {
            if (write == u"add"_s) {
                rs->AddNew();
                rs->Fields(group).setValue(u"5000"_s);
            } else {
                rs->Edit();
            }
            // The three values are chosen for the rows above: "cause 2" collides with record 2
            // under the constraint, the text 123 becomes a number in a number column, and the
            // slashed date is stored in another form than typed. In each case what was handed over
            // differs from what is read afterwards or changes another record.
            rs->Fields(Schema::FaultCause).setValue(u"cause 2"_s);
            rs->Fields(Schema::MaintenanceNote).setValue(u"123"_s);
            rs->Fields(Schema::RepairDate).setValue(u"2026/12/20"_s);
            rs->Update();
        }
        db.CommitTrans();
        // First through the block the record set holds, to the end of the table it reaches, and back
        // over everything from there (across the place of the record written); then both ways
        // over all again.
        const qint64 stoodOn = rs->position().rowid;
        // Example for an edit on 512: this reads 512 down to 1 out of the held block, and the next
        // call then reads 1 to 1100. For 513 it is 513 to 1100, then 1100 down to 1.
        const QList<ReadRecord> toTheEnd = readOnFrom(*rs, !blockFromStart);
        const QList<ReadRecord> back = readOnFrom(*rs, blockFromStart);
        rs->MoveLast();
        const QList<ReadRecord> backwards = readOnFrom(*rs, false);
        rs->MoveFirst();
        const QList<ReadRecord> all = readOnFrom(*rs, true);

        // A connection that took no part in the write holds nothing from before it, so its walk
        // gives the list the others are measured by, rowids included.
        const auto fresh = m_fx->openAnother(Database::OpenMode::ReadOnly);
        auto freshRs = fresh->OpenRecordset(monitors);
        const QList<ReadRecord> expected = readOnFrom(*freshRs, true);
        const QList<ReadRecord> reversed(expected.rbegin(), expected.rend());
        QList<ReadRecord> expectedToTheEnd;
        for (const ReadRecord& r : blockFromStart ? reversed : expected) {
            // The border itself is included, since readOnFrom() starts with the current record.
            // After a delete the record is not in the fresh list, so the same condition fits there
            // too.
            if (blockFromStart ? r.rowid <= stoodOn : r.rowid >= stoodOn)
                expectedToTheEnd.append(r);
        }
        QCOMPARE(toTheEnd, expectedToTheEnd);
        QCOMPARE(back, blockFromStart ? expected : reversed);
        QCOMPARE(backwards, reversed);
        QCOMPARE(all, expected);
    }

    // scan() reads records straight from the block where it holds them: it must visit what a
    // walk of MoveNext visits and read what its fields read, past others' additions and
    // deletions, through the record set's own additions, and for values of every kind.
    void scanAgreesWithAWalk_data()
    {
        QTest::addColumn<int>("stored");         // records in the table at the opening
        QTest::addColumn<QStringList>("others"); // changes by another record set after the opening
        QTest::addColumn<int>("ownAdditions");

        QTest::newRow("as opened") << 1100 << QStringList() << 0;
        // The numbers count places among the records left at that moment, not rowids. After
        // "delete 1" the 512th place holds record 513, and after that the 513th holds record 515.
        QTest::newRow("others' additions and deletions")
            << 1100 << QStringList{u"add"_s, u"delete 1"_s, u"delete 512"_s, u"delete 513"_s, u"add"_s} << 0;
        QTest::newRow("own additions after others'") << 1100 << QStringList{u"add"_s} << 3;
        QTest::newRow("own additions only") << 0 << QStringList{u"add"_s} << 2;
        QTest::newRow("none at all") << 0 << QStringList() << 0;
    }

    void scanAgreesWithAWalk()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, others);
        QFETCH(int, ownAdditions);
        // Needed for the record count at the end, where each deletion takes one record away from
        // both the walk and the scan.
        const auto deletions = int(std::count_if(others.begin(), others.end(),
                                                 [](const QString& c) { return c.startsWith(u"delete"_s); }));
        // Values as another tool may store them, among group numbers, notes and dates: in the file
        // of any type, on the server of the column's.
        const QStringList groups =
            TestEngine::either(QStringList{u"7"_s, u"'7'"_s, u"' 12 '"_s, u"'abc'"_s, u"7.5"_s, u"NULL"_s,
                                           u"X'01'"_s, u"70000"_s},
                               QStringList{u"7"_s, u"'7'"_s, u"-3"_s, u"NULL"_s, u"70000"_s});
        const QStringList notes =
            TestEngine::either(QStringList{u"NULL"_s, u"''"_s, u"'note'"_s, u"X''"_s, u"0"_s},
                               QStringList{u"NULL"_s, u"''"_s, u"'note'"_s, u"' '"_s, u"0"_s});
        const QStringList dates{u"'2026-12-18'"_s, u"'not a date'"_s, u"NULL"_s, u"20261218"_s};
        {
            SecondConnection tool;
            // One transaction around the whole filling; otherwise every INSERT would be committed
            // by itself, which is slow for 1100 rows.
            QVERIFY(tool.exec(u"BEGIN"_s));
            // Two of three records get a plain number from 1 to 51; each third one takes the next
            // entry of the special values, so n = 0 gives 7 and n = 3 gives '7'. The lists for
            // dates and notes turn at other lengths, which mixes the kinds.
            for (int n = 0; n < stored; ++n)
                QVERIFY(tool.exec(
                    u"INSERT INTO 螢幕維護 (組別編號, 故障日期, 故障原因, 維修說明) VALUES (%1, %2, %3, %4)"_s
                        .arg(n % 3 ? QString::number(n % 51 + 1) : groups.at(n / 3 % groups.size()),
                             dates.at(n % dates.size()), notes.at(n % notes.size()),
                             notes.at(n / 5 % notes.size()))));
            QVERIFY(tool.exec(u"COMMIT"_s));
        }
        Database& db = m_fx->open();
        // Opened before the other set's changes, so the additions made next are not this set's to
        // visit, while the deletions are.
        auto rs = db.OpenRecordset(monitors);
        auto other = db.OpenRecordset(monitors);
        for (const QString& change : others) {
            if (change == u"add"_s) {
                other->AddNew();
                other->Fields(group).setValue(u"9"_s);
                other->Update();
            } else {
                other->MoveFirst();
                // Counts places from the first record: "delete 512" makes 511 steps.
                for (int n = change.section(u' ', 1).toInt(); n > 1; --n)
                    other->MoveNext();
                other->Delete();
            }
        }
        for (int n = 0; n < ownAdditions; ++n) {
            rs->AddNew();
            rs->Fields(group).setValue(QString::number(n + 1));
            // Alternates between an empty note and a filled one, so emptiness is also tested on
            // this set's own additions.
            rs->Fields(Schema::MaintenanceNote).setValue(n % 2 ? u"note"_s : QString());
            rs->Update();
        }

        // Each Field is made once and asked again after every move: it answers for the record the
        // set stands on at that time.
        const Field fieldsRead[] = {rs->Fields(group), rs->Fields(Schema::MaintenanceNote),
                                    rs->Fields(Schema::FaultCause), rs->Fields(Schema::FaultDate)};
        // Puts value, type, emptiness and whole number into one text, so the walk and the scan can
        // be compared as lists and a difference in any of the four shows.
        const auto shown = [](const QVariant& v, bool empty, std::optional<qint64> whole) {
            return QString::fromLatin1(v.isValid() ? v.typeName() : "Null") + u' ' + v.toString() +
                   (empty ? u" empty"_s : QString()) + (whole ? u" whole"_s : QString());
        };
        // Twice each: the second time the block holds the fields from the start.
        for (int round = 0; round < 2; ++round) {
            QStringList walked;
            for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
                const QVariant g = fieldsRead[0].Value();
                // A whole number is expected exactly when Value() gives a 64-bit integer. The text
                // 'abc', the fraction 7.5 and NULL must therefore have none in the scan.
                walked.append(shown(g, fieldsRead[1].isEmpty(),
                                    g.typeId() == QMetaType::LongLong ? std::optional<qint64>(g.toLongLong())
                                                                      : std::nullopt) +
                              u" | "_s + shown(QVariant(fieldsRead[2].isEmpty()), false, std::nullopt) +
                              u" | "_s + shown(fieldsRead[3].Value(), false, std::nullopt));
            }
            QStringList scanned;
            using Use = RowBlock::ColumnUse;
            const std::vector<Recordset::ScanField> fields{{fieldsRead[0], Use::Value},
                                                           {fieldsRead[1], Use::Emptiness},
                                                           {fieldsRead[2], Use::Emptiness},
                                                           {fieldsRead[3], Use::Value}};
            // Inside the callback a field is known by its place in the list handed over: 0 is the
            // group number, 1 the note, 2 the cause, 3 the date. Changing the order of the list
            // means changing these numbers.
            rs->scan(fields, [&](const Recordset::ScannedRecord& record) {
                scanned.append(shown(record.value(0), record.isEmpty(1), record.wholeNumber(0)) + u" | "_s +
                               shown(QVariant(record.isEmpty(2)), false, std::nullopt) + u" | "_s +
                               shown(record.value(3), false, std::nullopt));
                // A field listed for its emptiness has no value to give, never another's bytes.
                if (record.value(1).isValid() || record.wholeNumber(2))
                    scanned.append(u"a value of a field listed for its emptiness"_s);
            });
            QCOMPARE(scanned, walked);
            // The scan leaves the set where a finished walk would: past the last record, and at
            // both ends at once when there was nothing to visit.
            QVERIFY(rs->Eof());
            QCOMPARE(rs->Bof(), walked.isEmpty());
            // Example: 1100 stored, 3 deleted, none added gives 1097; 1100 stored and 3 own
            // additions give 1103. The other set's additions are not in the sum.
            QCOMPARE(walked.size(), stored - deletions + ownAdditions);
        }
    }

    // Empty means NULL or a length of zero, for text and bytes alike. A space, the number 0 and a
    // single zero byte are contents.
    void isEmptyAgreesWithTheValue_data()
    {
        QTest::addColumn<QString>("stored"); // as another tool may have stored it
        QTest::addColumn<bool>("empty");
        QTest::addColumn<bool>("bytes"); // the file's text column keeps them, the server's never
        QTest::newRow("Null") << u"NULL"_s << true << false;
        QTest::newRow("zero-length text") << u"''"_s << true << false;
        QTest::newRow("a space") << u"' '"_s << false << false;
        QTest::newRow("text") << u"'螢幕閃爍'"_s << false << false;
        QTest::newRow("integer 0") << u"0"_s << false << false;
        QTest::newRow("real 0") << u"0.0"_s << false << false;
        QTest::newRow("zero-length blob") << u"X''"_s << true << true;
        QTest::newRow("one zero byte") << u"X'00'"_s << false << true;
    }

    void isEmptyAgreesWithTheValue()
    {
        QFETCH(QString, stored);
        QFETCH(bool, empty);
        QFETCH(bool, bytes);
        if (bytes)
            SKIP_ON_SERVER("a text column of the server holds no bytes");
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"INSERT INTO 螢幕維護 (組別編號, 故障原因) VALUES (1, %1)"_s.arg(stored)));
        }
        auto rs = m_fx->open().OpenRecordset(monitors);
        Field cause = rs->Fields(Schema::FaultCause);
        // Asked before any value is read, so the answer cannot lean on a text already fetched.
        QCOMPARE(cause.isEmpty(), empty);
        // Asked first only whether it is empty, then for the value: the whole value comes.
        const QVariant value = cause.Value();
        QCOMPARE(!value.isValid() || value.toString().isEmpty(), empty);
        QCOMPARE(cause.isEmpty(), empty);

        // A record begun by Edit answers from what it holds now.
        rs->Edit();
        // The edit begins with the stored value, so the answer is the same as before; from then on
        // each setValue() changes it, and CancelUpdate() brings back the stored one.
        QCOMPARE(cause.isEmpty(), empty);
        cause.setValue(u"x"_s);
        QVERIFY(!cause.isEmpty());
        cause.setValue(QString());
        QVERIFY(cause.isEmpty());
        rs->CancelUpdate();
        QCOMPARE(cause.isEmpty(), empty);
    }

    void walkAskingForEmptinessThenForTexts()
    {
        // Several fetched blocks; every odd record has a cause.
        constexpr int total = 2000;
        QVERIFY(m_fx->insertNumbered(
            monitors, total, [](int n) { return n % 2 ? QVariant(u"cause %1"_s.arg(n)) : QVariant(); }));
        auto rs = m_fx->open().OpenRecordset(monitors);
        const Field number = rs->Fields(group);
        const Field cause = rs->Fields(Schema::FaultCause);
        int seen = 0;
        for (rs->MoveFirst(); !rs->Eof(); rs->MoveNext()) {
            const qlonglong n = number.Value().toLongLong();
            QCOMPARE(n, ++seen);
            // The rows with an even number have no cause, so the answer changes from record to
            // record, and one taken from a neighbouring record would be wrong.
            QCOMPARE(cause.isEmpty(), n % 2 == 0);
            // Half way through a block, the texts are asked for too.
            if (n >= 777 && n % 2)
                QCOMPARE(cause.Value().toString(), u"cause %1"_s.arg(n));
        }
        QCOMPARE(seen, total);
        // From Eof one step back lands on record 2000, which has no cause; NULL turns into an
        // empty text. The next step reaches 1999, an odd one, with its text.
        rs->MovePrevious();
        QCOMPARE(cause.Value().toString(), QString());
        rs->MovePrevious();
        QCOMPARE(cause.Value().toString(), u"cause %1"_s.arg(total - 1));
    }

    void recordCountSaysWhetherARecordIsLeft()
    {
        // More records than one fetched block, so the first visible one lies further on.
        constexpr int total = 700;
        QVERIFY(m_fx->insertNumbered(monitors, total));
        Database& db = m_fx->open();
        auto mainView = db.OpenRecordset(monitors);
        auto editing = db.OpenRecordset(monitors);
        // The number is 1 for 700 records, as it says whether a record is left and is no count.
        QCOMPARE(mainView->RecordCount(), 1);
        // The step of the loop runs after each Delete(), so it goes from the gap to the next
        // record. It ends standing on 700, which has not been deleted yet.
        for (editing->MoveFirst(); editing->Fields(group).Value().toLongLong() < total; editing->MoveNext())
            editing->Delete();
        QCOMPARE(mainView->RecordCount(), 1); // the last is left
        editing->Delete();
        QCOMPARE(mainView->RecordCount(), 0);

        // A record added through another record set is not one of this set's.
        editing->AddNew();
        editing->Fields(group).setValue(u"5000"_s);
        editing->Update();
        // The table does hold a record now, but not one that mainView visits, so its count stays 0
        // until it adds one itself.
        QCOMPARE(mainView->RecordCount(), 0);
        QCOMPARE(editing->RecordCount(), 1);
        mainView->AddNew();
        mainView->Fields(group).setValue(u"6000"_s);
        mainView->Update();
        QCOMPARE(mainView->RecordCount(), 1);
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"DELETE FROM 螢幕維護"_s));
        }
        // The deletion by another program takes away each set's own addition as well, and neither
        // set has to move or be reopened to notice.
        QCOMPARE(mainView->RecordCount(), 0);
        QCOMPARE(editing->RecordCount(), 0);
    }

    void changesByAnotherProgramAreSeen()
    {
        for (qlonglong n : {1, 2})
            m_fx->insertCase(monitors, {n, QVariant(), u"before"_s});
        auto rs = m_fx->open().OpenRecordset(monitors);
        // This first walk makes the record set read both records, so the second walk shows whether
        // it still relies on what it read then.
        QCOMPARE(walk(*rs, Schema::FaultCause), (QVariantList{u"before"_s, u"before"_s}));
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"UPDATE 螢幕維護 SET 故障原因 = 'after' WHERE 組別編號 = 1"_s));
            QVERIFY(tool.exec(u"DELETE FROM 螢幕維護 WHERE 組別編號 = 2"_s));
        }
        QCOMPARE(walk(*rs, Schema::FaultCause), (QVariantList{u"after"_s}));
    }

    // A note column another tool made a number column: the file keeps a text there as it is, the
    // server refuses a text that is no number. Refused, it is said in words, the transaction and
    // the record set are as before the write, and the next write goes through.
    void aTextANumberColumnCannotHold()
    {
        // Used on the server, where the column is altered with the record in place. In the file
        // the table is dropped and made anew, so the same record is inserted again there.
        m_fx->insertCase(monitors, {qlonglong(1), QVariant(), u"cause"_s});
        {
            SecondConnection tool;
            for (const QString& sql : TestEngine::either(
                     QStringList{u"DROP TABLE 螢幕維護"_s,
                                 u"CREATE TABLE 螢幕維護 (組別編號 INTEGER, 故障日期 TEXT, 故障原因 TEXT, "
                                 u"維修日期 TEXT, 維修說明 INTEGER, 修復日期 TEXT, 修復說明 TEXT)"_s,
                                 u"INSERT INTO 螢幕維護 (組別編號, 故障原因) VALUES (1, 'cause')"_s},
                     QStringList{u"ALTER TABLE 螢幕維護 ALTER COLUMN 維修說明 TYPE bigint USING NULL"_s}))
                QVERIFY(tool.exec(sql));
        }
        Database& db = m_fx->open();
        auto rs = db.OpenRecordset(monitors);
        const std::optional<AppError> failure = failureOf([&] {
            // When Update() throws, the lambda is left before commit() and the transaction object
            // is destroyed, which ends the transaction; the check right after the lambda depends
            // on it.
            Database::WriteTransaction transaction(db);
            rs->Edit();
            rs->Fields(Schema::FaultCause).setValue(u"changed"_s);
            rs->Fields(Schema::MaintenanceNote).setValue(u"送修"_s);
            rs->Update();
            rs->AddNew();
            rs->Fields(group).setValue(u"2"_s);
            rs->Update();
            transaction.commit();
        });
        QVERIFY(!db.inTransaction());
        SecondConnection check;
        // Gives one text per record, cause and note with | between them, NULL as nothing: "cause|"
        // is a record without a note.
        const auto stored = [&] {
            QStringList rows;
            for (const auto& row : check.rows(u"SELECT 故障原因, 維修說明 FROM 螢幕維護 ORDER BY rowid"_s))
                rows.append(row.at(0).toString() + u'|' +
                            (row.at(1).isNull() ? QString() : row.at(1).toString()));
            return rows;
        };
        // In the file the write goes through, so the second record is stored too and shows as "|",
        // having neither cause nor note. The rest of the test applies to the server's refusal.
        if (!TestEngine::onServer()) {
            QVERIFY(!failure);
            QCOMPARE(stored(), (QStringList{u"changed|送修"_s, u"|"_s}));
            return;
        }
        QVERIFY(failure);
        QVERIFY2(failure->description().startsWith(u"無法儲存記錄："_s) &&
                     failure->description().contains(u"型別"_s),
                 qPrintable(failure->description()));
        // The cause was in the same Update() as the refused note, so "changed" must not be stored
        // either.
        QCOMPARE(stored(), QStringList{u"cause|"_s});
        QCOMPARE(walk(*rs, Schema::FaultCause), QVariantList{u"cause"_s});
        {
            Database::WriteTransaction transaction(db);
            // The walk just before left the set at its end, and Edit() needs a current record.
            rs->MoveFirst();
            rs->Edit();
            rs->Fields(Schema::MaintenanceNote).setValue(u"12"_s);
            rs->Update();
            transaction.commit();
        }
        QCOMPARE(stored(), QStringList{u"cause|12"_s});
    }

    // The engine would read a quoted name that names no column as a string: a column another
    // program dropped must fail to read, not show its own name in every record.
    void aColumnDroppedByAnotherProgramFailsToRead()
    {
        m_fx->insertCase(monitors, {qlonglong(1), QVariant(), u"cause"_s, QVariant(), u"note"_s});
        auto rs = m_fx->open().OpenRecordset(monitors);
        // The column is still there and its value has been read once, so the failure below comes
        // from the drop and not from the opening.
        QCOMPARE(rs->Fields(Schema::MaintenanceNote).Value().toString(), u"note"_s);
        {
            SecondConnection tool;
            QVERIFY(tool.exec(u"ALTER TABLE 螢幕維護 DROP COLUMN 維修說明"_s));
        }
        // The move is inside the lambda too, because either the move or the read may be the first
        // to ask the table again.
        const std::optional<AppError> failure = failureOf([&] {
            rs->MoveFirst();
            rs->Fields(Schema::MaintenanceNote).Value();
        });
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::FieldMissing));
    }

private:
    // Held from init() to cleanup(), and empty outside a test.
    std::unique_ptr<DatabaseFixture> m_fx;
};

// Supplies main() with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestRecordset)
#include "test_recordset.moc"
