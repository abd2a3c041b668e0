// What the report reads, without a page: the open cases' order, the days a case has been open or
// took, and the period the closed cases come from.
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

    void daysFromAFaultDate_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("days"); // -1: none
        QTest::newRow("a date") << QVariant(QDate(2026, 12, 1)) << 18;
        QTest::newRow("a date and time")
            << QVariant(QDateTime(QDate(2026, 12, 18), QTime(23, 0), Qt::UTC)) << 1;
        QTest::newRow("the stored text") << QVariant(u"2026-11-19"_s) << 30;
        QTest::newRow("stored with a time") << QVariant(u"2026-12-19 08:00:00"_s) << 0;
        QTest::newRow("after the day") << QVariant(u"2026-12-21"_s) << -2;
        QTest::newRow("the zero date") << QVariant(QDate(1899, 12, 30)) << -1;
        QTest::newRow("empty") << QVariant() << -1;
        QTest::newRow("not a date") << QVariant(u"last week"_s) << -1;
    }

    void daysFromAFaultDate()
    {
        QFETCH(QVariant, value);
        QFETCH(int, days);
        const std::optional<qint64> found = ReportContent::daysFrom(value, QDate(2026, 12, 19));
        if (days == -1 && !found)
            return;
        QVERIFY(found.has_value());
        QCOMPARE(*found, qint64(days));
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
