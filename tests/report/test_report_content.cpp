// What the report reads, without a page: the open cases' order, the days a case has been open or
// took, and the period the closed cases come from.
#include "CaseHistory.h"
#include "DataFolder.h"
#include "Database.h"
#include "Module1.h"
#include "ReportContent.h"
#include "ReportTestSupport.h"
#include "TestSupport.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestReportContent : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(ReportTestSupport::makeClassroom());
    }

    void cleanup() { m_home.reset(); }

    // By kind, then group number as a number; one group's records in table order; a group
    // another tool stored as no number after the numbers.
    void openCasesComeByKindAndGroupNumber()
    {
        using K = DeviceKind;
        QVERIFY(ReportTestSupport::addCase(K::Printer, 1, {}, u"p1"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 12, {}, u"h12 first"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, u"x"_s, {}, u"hx"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 3, {}, u"h3"_s));
        QVERIFY(ReportTestSupport::addCase(K::Monitor, 2, {}, u"m2"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 12, {}, u"h12 second"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 100, {}, u"h100"_s));
        auto db = Database::open(DataFolder::databasePath(), Database::OpenMode::ReadOnly);
        QStringList causes;
        for (const ReportContent::OpenCase& c : ReportContent::openCases(*db, QDate(2026, 12, 19)))
            causes.append(c.faultCause);
        QCOMPARE(causes, (QStringList{u"h3"_s, u"h12 first"_s, u"h12 second"_s, u"h100"_s, u"hx"_s, u"m2"_s,
                                      u"p1"_s}));
    }

    // The days a case has been open, to the day of the report, and the days it took, from its
    // fault to its fix, as the file stores the dates; none where they make no sense.
    void daysOfOpenAndClosedCases_data()
    {
        QTest::addColumn<QVariant>("fault");
        QTest::addColumn<QVariant>("fixed");
        QTest::addColumn<int>("daysOpen"); // -1: none
        QTest::addColumn<int>("daysToFix");
        QTest::newRow("a date") << QVariant(u"2026-12-01"_s) << QVariant(u"2026-12-03"_s) << 18 << 2;
        QTest::newRow("with a time") << QVariant(u"2026-12-18 23:00:00"_s)
                                     << QVariant(u"2026-12-19 01:00:00"_s) << 1 << 1;
        QTest::newRow("on the day") << QVariant(u"2026-12-19"_s) << QVariant(u"2026-12-19"_s) << 0 << 0;
        QTest::newRow("a fault after the day")
            << QVariant(u"2026-12-22"_s) << QVariant(u"2026-12-25"_s) << -1 << 3;
        QTest::newRow("a fix before its fault")
            << QVariant(u"2026-12-01"_s) << QVariant(u"0001-01-01"_s) << 18 << -1;
        QTest::newRow("the zero date") << QVariant(u"1899-12-30"_s) << QVariant(u"2026-12-19"_s) << -1 << -1;
        QTest::newRow("no dates") << QVariant() << QVariant() << -1 << -1;
        QTest::newRow("not a date") << QVariant(u"last week"_s) << QVariant(u"today"_s) << -1 << -1;
    }

    void daysOfOpenAndClosedCases()
    {
        QFETCH(QVariant, fault);
        QFETCH(QVariant, fixed);
        QFETCH(int, daysOpen);
        QFETCH(int, daysToFix);
        const QDate day(2026, 12, 19);
        QVERIFY(ReportTestSupport::addCase(DeviceKind::Host, 12, fault, u"當機"_s));
        {
            SecondConnection second(DataFolder::databasePath());
            for (const QString& sql : CaseHistory::createStatements())
                QVERIFY(second.exec(sql));
            QVERIFY(second.exec(
                u"INSERT INTO 維修歷史 (種類, 組別編號, 故障日期, 故障原因, 修復日期, 結案, 結案時間) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {u"電腦主機"_s, 12, fault, u"當機"_s, fixed, u"修復"_s, u"2026-12-19 10:00:00"_s}));
        }
        auto db = Database::open(DataFolder::databasePath(), Database::OpenMode::ReadOnly);
        const std::vector<ReportContent::OpenCase> open = ReportContent::openCases(*db, day);
        const std::vector<ReportContent::ClosedCase> closed =
            ReportContent::closedCases(db->connection(), ReportContent::defaultPeriod(day), db->path());
        QCOMPARE(open.size(), std::size_t(1));
        QCOMPARE(closed.size(), std::size_t(1));
        const auto expected = [](int days) { return days < 0 ? std::optional<qint64>() : qint64(days); };
        QCOMPARE(open[0].daysOpen, expected(daysOpen));
        QCOMPARE(closed[0].days, expected(daysToFix));
    }

    void theDefaultPeriodIsTheLastThirtyDays()
    {
        const ReportContent::Period period = ReportContent::defaultPeriod(QDate(2026, 3, 1));
        QCOMPARE(period.until, QDate(2026, 3, 1));
        QCOMPARE(period.since, QDate(2026, 1, 31));
        QCOMPARE(period.since.daysTo(period.until) + 1, 30);
    }

    // The counts are the statuses the map shows.
    void countsFollowTheStatuses()
    {
        Module1 statuses;
        statuses.HostStatus(1) = Faulty;
        statuses.HostStatus(51) = UnderMaintenance;
        statuses.MonitorStatus(7) = Faulty;
        statuses.PrinterStatus(5) = UnderMaintenance;
        const auto counts = ReportContent::countsOf(statuses);
        QCOMPARE(counts[0].inOrder, 49);
        QCOMPARE(counts[0].faulty, 1);
        QCOMPARE(counts[0].underMaintenance, 1);
        QCOMPARE(counts[1].faulty, 1);
        QCOMPARE(counts[1].total(), 51);
        QCOMPARE(counts[2].inOrder, 4);
        QCOMPARE(counts[2].underMaintenance, 1);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_MAIN(TestReportContent)
#include "test_report_content.moc"
