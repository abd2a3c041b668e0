// Timings of the two heavy uses of a record set on 100,000 records: the map rescan's walk and the
// lookup's search. Reports times; asserts only what was visited and found.
#include "Database.h"
#include "DatabaseFixture.h"
#include "Recordset.h"
#include "Schema.h"
#include "TestSupport.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {
constexpr int records = 100000;
const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
} // namespace

// The slots share one filled database and run in declaration order. findFirstWithoutIndex has to
// stay last, because it drops the index and leaves the database open read-only.
class BenchRecordset : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_fx = std::make_unique<DatabaseFixture>();
        SecondConnection tool(m_fx->path());
        // One transaction holds all the inserts; otherwise SQLite would commit each of the 100,000
        // rows separately.
        QVERIFY(tool.exec(u"BEGIN"_s));
        QSqlQuery insert(tool.db());
        QVERIFY(insert.prepare(
            u"INSERT INTO 電腦主機維修 (組別編號, 故障日期, 故障原因, 維修說明) VALUES (?, ?, ?, ?)"_s));
        // Groups cycle from 1 to 51: i = 0 gives 1, i = 50 gives 51 and i = 51 gives 1 again.
        for (int i = 0; i < records; ++i) {
            // Group 52 never occurs, so a search for it reads the whole table.
            insert.addBindValue(i % 51 + 1);
            insert.addBindValue(u"2026-12-01"_s);
            insert.addBindValue(u"故障 %1"_s.arg(i));
            // Every third record has a note and the others Null, so the walk reads both kinds.
            insert.addBindValue(i % 3 == 0 ? QVariant(u"維修中"_s) : QVariant());
            QVERIFY(insert.exec());
        }
        QVERIFY(tool.exec(u"COMMIT"_s));
        m_fx->open();
    }

    void cleanupTestCase() { m_fx.reset(); }

    void rescanWalk()
    {
        auto rs = m_fx->db().OpenRecordset(hosts);
        int visited = 0;
        // The body may run many times. The count restarts on each pass, so the check below sees
        // one walk, not their sum.
        QBENCHMARK
        {
            visited = 0;
            if (rs->RecordCount() > 0) {
                // A previous pass left the record set at its end, so each walk has to go back to
                // the start.
                rs->MoveFirst();
                while (!rs->Eof()) {
                    rs->Fields(Schema::GroupNumber).Value();
                    rs->Fields(Schema::MaintenanceNote).Value();
                    rs->Fields(Schema::FaultCause).Value();
                    ++visited;
                    rs->MoveNext();
                }
            }
        }
        QCOMPARE(visited, records);
    }

    void findFirst_data()
    {
        QTest::addColumn<qint64>("group");
        QTest::addColumn<bool>("found");
        // Group 1 belongs to the very first record stored, which makes this the shortest search.
        QTest::newRow("first record") << qint64(1) << true;
        QTest::newRow("no record (whole table)") << qint64(52) << false;
    }

    void findFirst()
    {
        QFETCH(qint64, group);
        QFETCH(bool, found);
        auto rs = m_fx->db().OpenRecordset(hosts);
        QBENCHMARK
        {
            rs->FindFirst(Schema::GroupNumber, group);
        }
        QCOMPARE(!rs->NoMatch(), found);
    }

    void findFirstWithoutIndex()
    {
        {
            // The inner block ends the second connection before the database is reopened.
            SecondConnection tool(m_fx->path());
            QVERIFY(tool.exec(u"DROP INDEX IF EXISTS \"電腦主機維修_組別編號\""_s));
        }
        m_fx->open(Database::OpenMode::ReadOnly); // read-only: the index is not made again
        // The record set is taken after the reopening, which destroyed the Database used until
        // then.
        auto rs = m_fx->db().OpenRecordset(hosts);
        QBENCHMARK
        {
            rs->FindFirst(Schema::GroupNumber, 52);
        }
        QVERIFY(rs->NoMatch());
    }

private:
    std::unique_ptr<DatabaseFixture> m_fx;
};

QTEST_GUILESS_MAIN(BenchRecordset)
#include "bench_recordset.moc"
