// What the report reads, without a page: the open cases' order, the days a case has been open or
// took, and the period the closed cases come from.
#include "ReportTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "cases/StatusRegistry.h"
#include "report/ReportContent.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QtTest>
#include <algorithm>
#include <tuple>

using namespace Qt::Literals::StringLiterals;

class TestReportContent : public QObject
{
    Q_OBJECT

private slots:
    // No case is stored here, so a test's counts rest only on what it adds itself.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(ReportTestSupport::makeClassroom());
    }

    void cleanup() { m_home.reset(); }

    // By kind, then group number as a number; one group's records in table order; a group
    // another tool stored as no number (in the file's number column, which keeps a text) after
    // the numbers.
    void openCasesComeByKindAndGroupNumber()
    {
        using K = DeviceKind;
        QVERIFY(ReportTestSupport::addCase(K::Printer, 1, {}, u"p1"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 12, {}, u"h12 first"_s));
        if (!TestEngine::onServer())
            QVERIFY(ReportTestSupport::addCase(K::Host, u"x"_s, {}, u"hx"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 3, {}, u"h3"_s));
        QVERIFY(ReportTestSupport::addCase(K::Monitor, 2, {}, u"m2"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 12, {}, u"h12 second"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 100, {}, u"h100"_s));
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        QStringList causes;
        for (const ReportContent::OpenCase& c : ReportContent::openCases(*db, QDate(2026, 12, 19)))
            causes.append(c.faultCause);
        QStringList expected{u"h3"_s, u"h12 first"_s, u"h12 second"_s, u"h100"_s, u"hx"_s, u"m2"_s, u"p1"_s};
        if (TestEngine::onServer())
            expected.removeAll(u"hx"_s);
        QCOMPARE(causes, expected);
    }

    // The days a case has been open, to the day of the report, and the days it took, from its
    // fault to its fix, as the file stores the dates; none where they make no sense.
    void daysOfOpenAndClosedCases_data()
    {
        QTest::addColumn<QVariant>("fault");
        QTest::addColumn<QVariant>("fixed");
        QTest::addColumn<int>("daysOpen"); // -1: none
        QTest::addColumn<int>("daysToFix");
        // Against the report day 2026-12-19: 19 - 1 = 18 days open, and 3 - 1 = 2 days to fix.
        QTest::newRow("a date") << QVariant(u"2026-12-01"_s) << QVariant(u"2026-12-03"_s) << 18 << 2;
        // The time of day is left out: two hours lie between fault and fix, but the date changes
        // once, which makes 1 day.
        QTest::newRow("with a time") << QVariant(u"2026-12-18 23:00:00"_s)
                                     << QVariant(u"2026-12-19 01:00:00"_s) << 1 << 1;
        // 0 is a real count and must stay distinct from no count at all.
        QTest::newRow("on the day") << QVariant(u"2026-12-19"_s) << QVariant(u"2026-12-19"_s) << 0 << 0;
        // The two counts are independent: open days would be negative on the 19th and are left
        // out, while 22 to 25 still gives 3.
        QTest::newRow("a fault after the day")
            << QVariant(u"2026-12-22"_s) << QVariant(u"2026-12-25"_s) << -1 << 3;
        QTest::newRow("a fix before its fault")
            << QVariant(u"2026-12-01"_s) << QVariant(u"0001-01-01"_s) << 18 << -1;
        // 1899-12-30 as a fault counts as no date, so the days to fix are missing too, although
        // the fix itself is a good date.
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
            SecondConnection second;
            QVERIFY(TestEngine::makeHistory(second.db()));
            QVERIFY(second.exec(
                u"INSERT INTO 維修歷史 (種類, 組別編號, 故障日期, 故障原因, 修復日期, 結案, 結案時間) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {u"電腦主機"_s, 12, fault, u"當機"_s, fixed, u"修復"_s, u"2026-12-19 10:00:00"_s}));
        }
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        const std::vector<ReportContent::OpenCase> open = ReportContent::openCases(*db, day);
        const std::vector<ReportContent::ClosedCase> closed =
            ReportContent::closedCases(*db, ReportContent::defaultPeriod(day));
        QCOMPARE(open.size(), std::size_t(1));
        QCOMPARE(closed.size(), std::size_t(1));
        const auto expected = [](int days) { return days < 0 ? std::optional<qint64>() : qint64(days); };
        QCOMPARE(open[0].daysOpen, expected(daysOpen));
        QCOMPARE(closed[0].days, expected(daysToFix));
    }

    // The last 30 days, today among them; close to the year 1 none before it.
    void theDefaultPeriodIsTheLastThirtyDays_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("since");
        // Today is one of the 30, so the start is 29 days back: 28 days reach 2026-02-01, and one
        // more gives 2026-01-31.
        QTest::newRow("over a month end") << QDate(2026, 3, 1) << QDate(2026, 1, 31);
        QTest::newRow("30 days into the year 1") << QDate(1, 1, 30) << QDate(1, 1, 1);
        // 29 days back would be the day before 0001-01-01, so the start is held there; the row
        // above reaches it without that.
        QTest::newRow("29 days into the year 1") << QDate(1, 1, 29) << QDate(1, 1, 1);
        QTest::newRow("the first day") << QDate(1, 1, 1) << QDate(1, 1, 1);
        QTest::newRow("the last day") << QDate(9999, 12, 31) << QDate(9999, 12, 2);
    }

    void theDefaultPeriodIsTheLastThirtyDays()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, since);
        const ReportContent::Period period = ReportContent::defaultPeriod(today);
        QCOMPARE(period.until, today);
        QCOMPARE(period.since, since);
    }

    // Another program closes a case and puts it back, again and again, while reports are read:
    // every report has the case once, open or closed, and its counts are those of its lists.
    void everyReportIsReadAtOneMoment()
    {
        using K = DeviceKind;
        const QString today = QDate::currentDate().toString(Qt::ISODate);
        QVERIFY(ReportTestSupport::addCase(K::Host, 3, today, u"無法開機"_s));
        QVERIFY(ReportTestSupport::addCase(K::Host, 7, today, u"移來移去"_s));
        QVERIFY(
            ReportTestSupport::addClosedRow(u"螢幕"_s, 9, u"已修好"_s, u"修復"_s,
                                            QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s)));
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        ReportTestSupport::CaseMover mover(K::Host, 7);
        mover.start();
        int seenOpen = 0;
        int seenClosed = 0;
        for (int report = 0; report < 200 || seenOpen == 0 || seenClosed == 0; ++report) {
            QVERIFY2(report < 5000, "the case never showed both ways");
            const QDateTime now = QDateTime::currentDateTime();
            const ReportContent::Content content =
                ReportContent::read(*db, nullptr, now, ReportContent::defaultPeriod(now.date()));
            const auto isMoving = [](const auto& c) { return c.faultCause == u"移來移去"_s; };
            const auto open = std::count_if(content.open.begin(), content.open.end(), isMoving);
            const auto closed = std::count_if(content.closed.begin(), content.closed.end(), isMoving);
            const QByteArray where = "report " + QByteArray::number(report);
            QVERIFY2(open + closed == 1, where.constData());
            QCOMPARE(content.open.size(), std::size_t(1 + open));
            QCOMPARE(content.closed.size(), std::size_t(1 + closed));
            QVERIFY2(content.counts[0].faulty == 1 + open, where.constData());
            QCOMPARE(content.counts[1].faulty + content.counts[1].underMaintenance, 0);
            QVERIFY2(content.closedTotals.byKind[0].deleted == closed, where.constData());
            QCOMPARE(content.closedTotals.all.total(), int(content.closed.size()));
            (open ? seenOpen : seenClosed) += 1;
        }
        mover.stop();
        QCOMPARE(mover.failure(), QString());
        QVERIFY(mover.moves() > 0);
    }

    // What another tool wrote as neither ending, or as a kind of its own, shows as it was stored
    // and is counted apart, never as deleted.
    void closedCasesKeepHowTheyEnded()
    {
        const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        using E = CaseHistory::Ending;
        QVERIFY(ReportTestSupport::addClosedRow(u"電腦主機"_s, 1, u"a"_s, u"修復"_s, now));
        QVERIFY(ReportTestSupport::addClosedRow(u"電腦主機"_s, 2, u"b"_s, u"刪除"_s, now));
        QVERIFY(ReportTestSupport::addClosedRow(u"電腦主機"_s, 3, u"c"_s, u"報廢"_s, now));
        QVERIFY(ReportTestSupport::addClosedRow(u"印表機"_s, 4, u"d"_s, QVariant(), now));
        QVERIFY(ReportTestSupport::addClosedRow(u"掃描器"_s, 5, u"e"_s, u"修復"_s, now));
        QVERIFY(ReportTestSupport::addClosedRow(QVariant(), 6, u"f"_s, u"退回"_s, now));
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        const QDateTime at = QDateTime::currentDateTime();
        const ReportContent::Content content =
            ReportContent::read(*db, nullptr, at, ReportContent::defaultPeriod(at.date()));
        QCOMPARE(content.closed.size(), std::size_t(6));
        const std::vector<std::tuple<std::optional<DeviceKind>, QString, E, QString>> expected{
            {DeviceKind::Host, u"電腦主機"_s, E::Repaired, u"修復"_s},
            {DeviceKind::Host, u"電腦主機"_s, E::Deleted, u"刪除"_s},
            {DeviceKind::Host, u"電腦主機"_s, E::Unknown, u"報廢"_s},
            {DeviceKind::Printer, u"印表機"_s, E::Unknown, QString()},
            {std::nullopt, u"掃描器"_s, E::Repaired, u"修復"_s},
            {std::nullopt, QString(), E::Unknown, u"退回"_s},
        };
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const ReportContent::ClosedCase& c = content.closed[i];
            QCOMPARE(std::tie(c.kind, c.kindText, c.ending, c.endingText), expected[i]);
        }
        const ReportContent::ClosedTotals& totals = content.closedTotals;
        const auto same = [](const ReportContent::Endings& e, int repaired, int deleted, int unknown) {
            return e.repaired == repaired && e.deleted == deleted && e.unknown == unknown;
        };
        QVERIFY(same(totals.byKind[0], 1, 1, 1));
        QVERIFY(same(totals.byKind[1], 0, 0, 0));
        QVERIFY(same(totals.byKind[2], 0, 0, 1));
        QVERIFY(same(totals.unknownKind, 1, 0, 1));
        QVERIFY(same(totals.all, 2, 1, 3));
    }

    // A history another tool left unable to serve, while the file is open (at the open it would be
    // refused as damaged): the open cases are read still, and why the closed ones are not is said
    // in the words of the program's start and of the file check, also where a view or an index
    // under the history's names would read as no closed cases at all.
    void aHistoryThatCannotServeLeavesOnlyTheClosedCasesOut_data()
    {
        QTest::addColumn<QStringList>("statements"); // after the history table is dropped
        QTest::addColumn<QString>("failure");
        // On the server every column has a type, and the stored order is a column of its own.
        const QString text = TestEngine::either(QString(), u" text"_s);
        QStringList withoutEnding;
        QStringList typed;
        for (const QString& column : Schema::historyColumns()) {
            if (column != Schema::HistoryEnding)
                withoutEnding.append(Schema::quotedName(column) + text);
            typed.append(Schema::quotedName(column) + u" text"_s);
        }
        QTest::newRow("a column missing")
            << QStringList{u"CREATE TABLE \"維修歷史\" (%1%2)"_s.arg(
                   withoutEnding.join(u", "_s),
                   TestEngine::either(QString(), u", rowid bigint PRIMARY KEY"_s))}
            << u"資料表「維修歷史」缺少欄位 「結案」；結案的儲存和刪除會因此失敗。"_s;
        const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QTest::newRow("a view holding a closed case")
            << QStringList{u"CREATE VIEW \"維修歷史\" AS SELECT '電腦主機' AS \"種類\", 4 AS \"組別編號\", "
                           u"NULL AS \"故障日期\", '無法開機' AS \"故障原因\", NULL AS \"維修日期\", "
                           u"NULL AS \"維修說明\", NULL AS \"修復日期\", NULL AS \"修復說明\", "
                           u"'修復' AS \"結案\", '%1' AS \"結案時間\""_s.arg(now)}
            << u"「維修歷史」是一個檢視（VIEW），不是資料表；結案的儲存和刪除會因此失敗。"_s;
        QTest::newRow("an index")
            << QStringList{u"CREATE INDEX \"維修歷史\" ON \"電腦主機維修\" (\"組別編號\")"_s}
            << u"「維修歷史」是一個索引，不是資料表；結案的儲存和刪除會因此失敗。"_s;
        QTest::newRow("a table without rowids")
            << QStringList{TestEngine::either(
                   QString(Schema::historyCreateStatements().at(0))
                       .replace(u"\"結案時間\" TEXT)"_s, u"\"結案時間\" TEXT PRIMARY KEY) WITHOUT ROWID"_s),
                   u"CREATE TABLE \"維修歷史\" (%1)"_s.arg(typed.join(u", "_s)))}
            << u"資料表「維修歷史」沒有 rowid（WITHOUT ROWID），無法依結案的順序讀取；history、卡片和報告會因此失敗。"_s;
        QTest::newRow("a table under the index's name")
            << QStringList{u"CREATE TABLE \"維修歷史_索引\" (a%1)"_s.arg(text)}
            << u"「維修歷史_索引」是一個資料表，不是索引；本程式要用這個名稱建立資料表「維修歷史」的索引，結案的儲存和刪除會因此失敗。"_s;
    }

    void aHistoryThatCannotServeLeavesOnlyTheClosedCasesOut()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, failure);
        QVERIFY(ReportTestSupport::addCase(DeviceKind::Host, 4, {}, u"無法開機"_s));
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        {
            SecondConnection second;
            QVERIFY(second.exec(u"DROP TABLE IF EXISTS \"維修歷史\""_s));
            for (const QString& statement : statements)
                QVERIFY(second.exec(statement));
        }
        const QDateTime at = QDateTime::currentDateTime();
        const ReportContent::Content content =
            ReportContent::read(*db, nullptr, at, ReportContent::defaultPeriod(at.date()));
        QCOMPARE(content.open.size(), std::size_t(1));
        QCOMPARE(content.counts[0].faulty, 1);
        QVERIFY(content.closed.empty());
        QCOMPARE(content.closedFailure, failure);
    }

    // The counts are the statuses the map shows.
    void countsFollowTheStatuses()
    {
        // Works on a registry alone, without the database. Hosts 1 and 51 are the two ends of the
        // numbering, where a count that is off by one would show.
        StatusRegistry statuses;
        statuses.hostStatus(1) = Faulty;
        statuses.hostStatus(51) = UnderMaintenance;
        statuses.monitorStatus(7) = Faulty;
        statuses.printerStatus(5) = UnderMaintenance;
        const auto counts = ReportContent::countsOf(statuses);
        // 51 hosts less one faulty and one under maintenance leave 49; 5 printers less one leave
        // 4.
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
