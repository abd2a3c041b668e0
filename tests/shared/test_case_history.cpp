// The history of closed cases (維修歷史): made at a writable open whatever made the file, left out
// of a file opened read-only; written by a closing save and a delete together with the removal,
// both or neither; a deleted case put back.
#include "DatabaseFixture.h"
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QDateTime>
#include <QtTest>
#include <new>

using namespace Qt::Literals::StringLiterals;

namespace {

using Texts = MaintenanceCases::Texts;
using Edit = MaintenanceCases::Edit;

const QString history = u"維修歷史"_s;
const QString hosts = Schema::maintenanceTable(DeviceKind::Host);

QString joined(const std::vector<QVariant>& row)
{
    QStringList fields;
    for (const QVariant& value : row)
        fields.append(value.isNull() ? u"-"_s : value.toString());
    return fields.join(u'|');
}

// Every row of a table as "field|field|...", "-" for Null, in stored order; the history without
// its time (closedAt is checked apart).
QStringList rowsOf(const QString& table, QStringList* closedAt = nullptr)
{
    SecondConnection second;
    const bool isHistory = table == history;
    QStringList columns;
    for (const QString& column : isHistory ? Schema::historyColumns() : Schema::maintenanceFields())
        columns.append(Schema::quotedName(column));
    QStringList rows;
    for (auto row : second.rows(
             u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(columns.join(u", "_s), Schema::quotedName(table)))) {
        if (isHistory) {
            if (closedAt)
                closedAt->append(row.back().toString());
            row.pop_back();
        }
        rows.append(joined(row));
    }
    return rows;
}

bool hasTable(const QString& path, const QString& table)
{
    SecondConnection second(path);
    return !second.rows(u"SELECT 1 FROM sqlite_master WHERE name = ?"_s, {table}).empty();
}

const QString d1 = u"2026-03-01"_s, d3 = u"2026-03-09"_s;
// A failure that is no AppError, thrown before the commit.
const QString outOfMemory = u"out of memory"_s;

} // namespace

class TestCaseHistory : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_fx = std::make_unique<DatabaseFixture>();
        m_fx->insertCase(hosts, {qlonglong(4), d1, u"four"_s});
        m_fx->insertCase(hosts, {qlonglong(9), QVariant(), u"nine"_s, QVariant(), u"note\nline"_s});
    }

    void cleanup()
    {
        m_cases.reset();
        m_fx.reset();
    }

    // The program's own new file, one from before the history, one another tool made with only
    // the six tables (no index): a writable open adds the table and its index, and the six stay
    // as they were. A file opened read-only is left without it, byte for byte.
    void theTableIsMadeAtAWritableOpen_data()
    {
        QTest::addColumn<bool>("byAnotherTool");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("the program's file") << false << false;
        QTest::newRow("another tool's file") << true << false;
        QTest::newRow("opened read-only") << false << true;
    }

    void theTableIsMadeAtAWritableOpen()
    {
        QFETCH(bool, byAnotherTool);
        QFETCH(bool, readOnly);
        SKIP_ON_SERVER("server init makes the history with the other tables, never an open");
        const QString path = m_fx->path();
        if (byAnotherTool) {
            QVERIFY(QFile::remove(path));
            SecondConnection tool(path);
            for (const QString& sql : Schema::createStatements())
                QVERIFY(tool.exec(sql));
            QVERIFY(tool.exec(u"INSERT INTO %1 (%2) VALUES (3)"_s.arg(
                Schema::quotedName(hosts), Schema::quotedName(Schema::GroupNumber))));
        }
        const QStringList before = rowsOf(hosts);
        const QByteArray bytes = fileBytes(path);
        QVERIFY(!hasTable(path, history));

        m_fx->open(readOnly ? Database::OpenMode::ReadOnly : Database::OpenMode::ReadWrite);
        QCOMPARE(hasTable(path, history), !readOnly);
        QCOMPARE(rowsOf(hosts), before);
        if (readOnly) {
            QCOMPARE(fileBytes(path), bytes);
            auto records = m_fx->db().OpenRecordset(hosts);
            StatusRegistry registry;
            MaintenanceCases cases(m_fx->db(), registry);
            const std::optional<AppError> failure =
                failureOf([&] { cases.remove(DeviceKind::Host, *records); });
            QVERIFY(failure);
            QCOMPARE(failure->number(), int(ErrorNumber::ReadOnly));
            QCOMPARE(fileBytes(path), bytes);
            return;
        }
        SecondConnection second(path);
        QCOMPARE(
            joined(
                second.rows(u"SELECT group_concat(name, ',') FROM pragma_table_info(?)"_s, {history}).at(0)),
            u"種類,組別編號,故障日期,故障原因,維修日期,維修說明,修復日期,修復說明,結案,結案時間"_s);
        QCOMPARE(
            second.rows(u"SELECT 1 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?"_s, {history})
                .size(),
            std::size_t(1));
    }

    // A closing save (append or modify) and a delete keep the record exactly as stored, with the
    // kind, how it ended and the local time.
    void aClosedCaseIsKept_data()
    {
        QTest::addColumn<int>("how"); // 0 closing append, 1 closing modify, 2 delete
        QTest::addColumn<int>("moves");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("kept");
        const QString four = u"4|2026-03-01|four|-|-|-|-"_s, nine = u"9|-|nine|-|note\nline|-|-"_s;
        QTest::newRow("closing append")
            << 0 << 0 << QStringList{four, nine} << u"電腦主機|7|2026-03-01|fan|-|-|2026-03-09|-|修復"_s;
        QTest::newRow("closing modify")
            << 1 << 1 << QStringList{four} << u"電腦主機|9|2026-03-01|fan|-|-|2026-03-09|-|修復"_s;
        QTest::newRow("delete") << 2 << 1 << QStringList{four}
                                << u"電腦主機|9|-|nine|-|note\nline|-|-|刪除"_s;
    }

    void aClosedCaseIsKept()
    {
        QFETCH(int, how);
        QFETCH(int, moves);
        QFETCH(QStringList, open);
        QFETCH(QString, kept);
        openWithCases();
        auto records = m_fx->db().OpenRecordset(hosts);
        for (int i = 0; i < moves; ++i)
            records->MoveNext();
        const QString before = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        const Texts typed{how == 0 ? u"7"_s : u"9"_s, d1, u"fan"_s, {}, {}, d3, {}};
        if (how == 2)
            m_cases->remove(DeviceKind::Host, *records);
        else
            m_cases->save(how == 0 ? Edit::Append : Edit::Modify, DeviceKind::Host, records.get(), typed);
        const QString after = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);

        QCOMPARE(rowsOf(hosts), open);
        QStringList closedAt;
        QCOMPARE(rowsOf(history, &closedAt), QStringList{kept});
        QVERIFY2(closedAt.at(0) >= before && closedAt.at(0) <= after, qPrintable(closedAt.at(0)));
    }

    // Whatever fails (the history refused, the removal refused, the commit kept from finishing,
    // memory running out before the commit), the record is still open and no history row holds it.
    void aFailedCloseLeavesBothAsTheyWere_data()
    {
        QTest::addColumn<bool>("remove");
        // A trigger's table, outOfMemory, or empty: a reader at the commit.
        QTest::addColumn<QString>("blocker");
        QTest::newRow("closing save, history refused") << false << history;
        QTest::newRow("closing save, removal refused") << false << hosts;
        QTest::newRow("closing save, commit kept from finishing") << false << QString();
        QTest::newRow("closing save, out of memory") << false << outOfMemory;
        QTest::newRow("delete, history refused") << true << history;
        QTest::newRow("delete, removal refused") << true << hosts;
        QTest::newRow("delete, commit kept from finishing") << true << QString();
        QTest::newRow("delete, out of memory") << true << outOfMemory;
    }

    void aFailedCloseLeavesBothAsTheyWere()
    {
        QFETCH(bool, remove);
        QFETCH(QString, blocker);
        openWithCases();
        const QStringList before = rowsOf(hosts);
        SecondConnection other;
        if (blocker == outOfMemory) {
            m_fx->db().setBeforeCommitForTests([] { throw std::bad_alloc(); });
        } else if (!blocker.isEmpty()) {
            for (const QString& sql :
                 TestEngine::refusingTrigger(blocker, blocker == history ? u"INSERT"_s : u"DELETE"_s))
                QVERIFY(other.exec(sql));
        } else {
            m_fx->db().setBusyTimeout(100);
            QVERIFY(TestEngine::holdCommits(other.db(), hosts));
        }
        auto records = m_fx->db().OpenRecordset(hosts);
        const auto close = [&] {
            if (remove)
                m_cases->remove(DeviceKind::Host, *records);
            else
                m_cases->save(Edit::Modify, DeviceKind::Host, records.get(),
                              {u"4"_s, d1, {}, {}, {}, d3, {}});
        };
        bool ranOut = false;
        std::optional<AppError> failure;
        try {
            failure = failureOf(close);
        } catch (const std::bad_alloc&) {
            ranOut = true;
        }
        if (blocker.isEmpty())
            QVERIFY(TestEngine::releaseCommits(other.db(), hosts));
        QCOMPARE(ranOut, blocker == outOfMemory);
        QVERIFY(failure || ranOut);
        // Said as a failure of the save or the delete, as any other is.
        if (blocker == history)
            QVERIFY2(failure->description().startsWith(remove ? u"無法刪除記錄："_s : u"無法儲存記錄："_s),
                     qPrintable(failure->description()));
        QVERIFY(!m_fx->db().inTransaction());
        QCOMPARE(rowsOf(hosts), before);
        QCOMPARE(rowsOf(history), QStringList());
        QCOMPARE(records->Fields(Schema::FaultCause).Value().toString(), u"four"_s);
        if (ranOut) {
            // Nothing of the failed close is left to come along with the next one.
            m_fx->db().setBeforeCommitForTests({});
            close();
            QCOMPARE(rowsOf(history).size(), 1);
            QCOMPARE(rowsOf(hosts).size(), before.size() - 1);
        }
    }

    // What another program dropped while the program ran does not lose the next close: a history
    // table comes back with it, a maintenance field is kept as Null.
    void aCloseAfterAnotherProgramDroppedPartOfTheSchema_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("kept");
        QTest::newRow("history table") << u"DROP TABLE %1"_s.arg(Schema::quotedName(history))
                                       << u"電腦主機|4|2026-03-01|four|-|-|-|-|刪除"_s;
        QTest::newRow("maintenance field")
            << u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(Schema::quotedName(hosts),
                                                      Schema::quotedName(Schema::FaultDate))
            << u"電腦主機|4|-|four|-|-|-|-|刪除"_s;
    }

    void aCloseAfterAnotherProgramDroppedPartOfTheSchema()
    {
        QFETCH(QString, change);
        QFETCH(QString, kept);
        openWithCases();
        {
            SecondConnection other;
            QVERIFY(other.exec(change));
        }
        auto records = m_fx->db().OpenRecordset(hosts);
        m_cases->remove(DeviceKind::Host, *records);
        QCOMPARE(rowsOf(history), QStringList{kept});
    }

    // A deleted case goes back at the end of its table, as an append would put it, and leaves the
    // history; a repaired one, an unknown id and a group number with an open case are refused
    // (the last unless forced), each writing nothing.
    void restore_data()
    {
        QTest::addColumn<QString>("which"); // deleted, repaired, unknown
        QTest::addColumn<bool>("groupOpen");
        QTest::addColumn<bool>("force");
        QTest::addColumn<int>("refusal");
        using R = CaseHistory::RestoreRefusal;
        QTest::newRow("deleted") << u"deleted"_s << false << false << int(R::None);
        QTest::newRow("deleted, group open") << u"deleted"_s << true << false << int(R::GroupOpen);
        QTest::newRow("deleted, group open, forced") << u"deleted"_s << true << true << int(R::None);
        QTest::newRow("repaired") << u"repaired"_s << false << true << int(R::Repaired);
        QTest::newRow("unknown id") << u"unknown"_s << false << true << int(R::UnknownId);
    }

    void restore()
    {
        QFETCH(QString, which);
        QFETCH(bool, groupOpen);
        QFETCH(bool, force);
        QFETCH(int, refusal);
        openWithCases();
        auto records = m_fx->db().OpenRecordset(hosts);
        records->MoveNext();
        m_cases->remove(DeviceKind::Host, *records); // 9 goes: history row 1
        records->MoveFirst();
        m_cases->save(Edit::Modify, DeviceKind::Host, records.get(),
                      {u"4"_s, d1, {}, {}, {}, d3, {}}); // row 2
        m_cases->save(Edit::Append, DeviceKind::Host, records.get(), {u"2"_s, d1, {}, {}, {}, {}, {}});
        if (groupOpen)
            m_cases->save(Edit::Append, DeviceKind::Host, records.get(), {u"9"_s, d1, {}, {}, {}, {}, {}});
        const QStringList open = rowsOf(hosts);
        const QStringList kept = rowsOf(history);
        const std::unique_ptr<Database> observer = DatabaseFixture::openAnother(Database::OpenMode::ReadOnly);
        const quint64 commitsSeen = observer->externalChangesSeen();

        const qint64 id = which == u"deleted"_s ? 1 : which == u"repaired"_s ? 2 : 99;
        const CaseHistory::RestoreResult result = CaseHistory::restore(m_fx->db(), id, force);
        QCOMPARE(int(result.refusal), refusal);
        QVERIFY(!m_fx->db().inTransaction());
        if (refusal != int(CaseHistory::RestoreRefusal::None)) {
            // Nothing committed, not even a change that leaves the rows as they were.
            QCOMPARE(observer->externalChangesSeen(), commitsSeen);
            QCOMPARE(rowsOf(hosts), open);
            QCOMPARE(rowsOf(history), kept);
            return;
        }
        QCOMPARE(rowsOf(hosts), open + QStringList{u"9|-|nine|-|note\nline|-|-"_s});
        QCOMPARE(rowsOf(history), kept.mid(1));
        SecondConnection second;
        QCOMPARE(second.rows(u"SELECT max(rowid) FROM %1"_s.arg(Schema::quotedName(hosts)))
                     .at(0)
                     .at(0)
                     .toLongLong(),
                 result.restoredRowid);
        // A record set opened now finds it at the end.
        auto reopened = m_fx->db().OpenRecordset(hosts);
        reopened->MoveLast();
        QCOMPARE(reopened->Fields(Schema::FaultCause).Value().toString(), u"nine"_s);
    }

    // Memory running out before the restore's commit: the transaction ends, the file keeps the
    // case in the history and out of its table.
    void aRestoreThatFailsWritesNothing()
    {
        openWithCases();
        auto records = m_fx->db().OpenRecordset(hosts);
        m_cases->remove(DeviceKind::Host, *records);
        const QStringList open = rowsOf(hosts);
        const QStringList kept = rowsOf(history);
        m_fx->db().setBeforeCommitForTests([] { throw std::bad_alloc(); });
        QVERIFY_THROWS_EXCEPTION(std::bad_alloc, CaseHistory::restore(m_fx->db(), 1, false));
        QVERIFY(!m_fx->db().inTransaction());
        QCOMPARE(rowsOf(hosts), open);
        QCOMPARE(rowsOf(history), kept);
        m_fx->db().setBeforeCommitForTests({});
        QCOMPARE(int(CaseHistory::restore(m_fx->db(), 1, false).refusal),
                 int(CaseHistory::RestoreRefusal::None));
        QCOMPARE(rowsOf(hosts).size(), open.size() + 1);
    }

private:
    void openWithCases()
    {
        m_fx->open();
        m_registry = StatusRegistry();
        m_cases = std::make_unique<MaintenanceCases>(m_fx->db(), m_registry);
    }

    std::unique_ptr<DatabaseFixture> m_fx;
    StatusRegistry m_registry;
    std::unique_ptr<MaintenanceCases> m_cases;
};

QTEST_GUILESS_MAIN(TestCaseHistory)
#include "test_case_history.moc"
