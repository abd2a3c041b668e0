// The status report's pages, read back from the PDF: the title, the map with each place's status
// picture, the counts, every open case in order, the period's closed cases with their totals, the
// page numbers; a thousand open cases over many pages; the sample classroom's pages as pictures.
#include "AdminTestSupport.h"
#include "ReportTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "assets/MapPictures.h"
#include "cases/CaseHistory.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "report/ReportDocument.h"
#include "room/MapPainter.h"
#include "room/RoomDrawing.h"
#include "room/Twips.h"
#include "sample/SampleClassroom.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReportTestSupport;

namespace {

QString day(int daysAgo)
{
    return QDate::currentDate().addDays(-daysAgo).toString(u"yyyy-MM-dd"_s);
}

// Where a needle first stands in text at or after from; -1 when it is not there.
qsizetype findFrom(const QString& text, const QString& needle, qsizetype from)
{
    return text.indexOf(needle, from);
}

} // namespace

class TestReportPages : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(makeClassroom());
        m_pdf = QDir(m_home->root()).filePath(u"report.pdf"_s);
    }

    void cleanup() { m_home.reset(); }

    // Open cases of all three kinds, stored out of order; two cases closed within the last 30
    // days and one long before.
    void theReportShowsEveryPartInOrder()
    {
        using K = DeviceKind;
        QVERIFY(addCase(K::Printer, 4, day(10), u"進紙卡住"_s, day(8), u"待換滾輪"_s));
        QVERIFY(addCase(K::Host, 51, day(3), u"藍屏當機"_s));
        QVERIFY(addCase(K::Monitor, 20, day(6), u"背光不亮"_s, day(5), u"送原廠"_s));
        QVERIFY(addCase(K::Host, 3, day(12), u"無法開機"_s));
        QVERIFY(addCase(K::Printer, 2, day(1), u"碳粉不足"_s));
        QVERIFY(addCase(K::Monitor, 7, day(2), u"畫面偏紅"_s));
        QVERIFY(addCase(K::Host, 12, day(20), u"風扇異音"_s, day(18), u"更換風扇"_s));
        closeCases();

        const auto run = AdminTestSupport::runTool({u"report"_s, m_pdf});
        QCOMPARE(run.status, 0);
        QVERIFY(AdminTestSupport::readFile(m_pdf).startsWith("%PDF-"));
        if (!havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
        // Every face the text is set in travels with the file.
        QCOMPARE(fontsNotEmbedded(m_pdf), QStringList());
        const QStringList pages = pageTexts(m_pdf);
        QVERIFY(pages.size() >= 2);
        const QString all = pages.join(u'\f');

        QVERIFY(pages.first().contains(ReportDocument::title()));
        QVERIFY(pages.first().contains(u"製表時間"_s));
        // Hosts 3, 12 and 51 (host 12 under maintenance), monitors 7 and 20 (20 under
        // maintenance), printers 2 and 4 (4 under maintenance).
        QVERIFY2(pages.first().contains(QRegularExpression(u"電腦主機\\s+48\\s+2\\s+1\\s+51"_s)),
                 qPrintable(pages.first()));
        QVERIFY(pages.first().contains(QRegularExpression(u"螢幕\\s+49\\s+1\\s+1\\s+51"_s)));
        QVERIFY(pages.first().contains(QRegularExpression(u"印表機\\s+3\\s+1\\s+1\\s+5"_s)));

        // Every open case on a line of its own, by kind and group number.
        const QList<std::pair<QString, QString>> open{
            {u"3"_s, u"無法開機"_s}, {u"12"_s, u"風扇異音"_s}, {u"51"_s, u"藍屏當機"_s},
            {u"7"_s, u"畫面偏紅"_s}, {u"20"_s, u"背光不亮"_s}, {u"2"_s, u"碳粉不足"_s},
            {u"4"_s, u"進紙卡住"_s},
        };
        qsizetype at = pages.first().size();
        for (const auto& [group, cause] : open) {
            const QRegularExpression line(u"(電腦主機|螢幕|印表機)\\s+%1\\s[^\\n]*%2"_s.arg(group, cause));
            const QRegularExpressionMatch match = line.match(all, at);
            QVERIFY2(match.hasMatch(), qPrintable(u"group %1, %2 after %3"_s.arg(group, cause).arg(at)));
            at = match.capturedEnd();
        }
        // Host 12 was open for 20 days.
        QVERIFY(all.contains(QRegularExpression(u"風扇異音.*更換風扇\\s+20\\n"_s)));

        // The closed cases of the period, how they ended and their days; the old one is not there.
        QVERIFY(findFrom(all, u"閃爍不停"_s, at) > 0);
        QVERIFY(all.contains(QRegularExpression(u"閃爍不停.*修復.*\\s3\\n"_s)));
        // Deleted without a fix date: no days to a fix follow its closing time.
        QVERIFY(all.contains(
            QRegularExpression(u"誤登記[^\\n]*刪除\\s+\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\\n"_s)));
        QVERIFY(!all.contains(u"很久以前"_s));
        QVERIFY(all.contains(QRegularExpression(u"螢幕\\s+1\\s+0\\s+1\\n"_s)));
        QVERIFY(all.contains(QRegularExpression(u"電腦主機\\s+0\\s+1\\s+1\\n"_s)));
        QVERIFY(all.contains(QRegularExpression(u"全部\\s+1\\s+1\\s+2\\n"_s)));

        for (qsizetype i = 0; i < pages.size(); ++i)
            QVERIFY2(pages.at(i).contains(u"第 %1 頁，共 %2 頁"_s.arg(i + 1).arg(pages.size())),
                     qPrintable(pages.at(i)));

        // A period chosen: only the old case.
        QVERIFY(QFile::remove(m_pdf));
        QCOMPARE(AdminTestSupport::runTool(
                     {u"report"_s, u"--since=2025-01-01"_s, u"--until"_s, u"2025-01-31"_s, m_pdf})
                     .status,
                 0);
        const QString chosen = pageTexts(m_pdf).join(u'\f');
        QVERIFY(chosen.contains(u"很久以前"_s));
        QVERIFY(!chosen.contains(u"閃爍不停"_s));
    }

    // Endings and kinds another tool wrote show as they were stored; the totals count them
    // apart, in a column and a row of their own, and never as deleted.
    void closedCasesOfAnotherToolAreCountedApart()
    {
        const QString now = QDateTime::currentDateTime().toString(u"yyyy-MM-dd HH:mm:ss"_s);
        QVERIFY(addClosedRow(u"電腦主機"_s, 1, u"修好了"_s, u"修復"_s, now));
        QVERIFY(addClosedRow(u"電腦主機"_s, 2, u"不修了"_s, u"報廢"_s, now));
        QVERIFY(addClosedRow(u"掃描器"_s, 3, u"掃不出來"_s, u"刪除"_s, now));
        const auto run = AdminTestSupport::runTool({u"report"_s, m_pdf});
        QVERIFY2(run.status == 0, qPrintable(run.err));
        if (!havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
        const QString all = pageTexts(m_pdf).join(u'\f');
        QVERIFY2(all.contains(QRegularExpression(u"不修了[^\\n]*報廢\\s+\\d{4}-"_s)), qPrintable(all));
        QVERIFY(all.contains(QRegularExpression(u"掃描器\\s+3\\s[^\\n]*掃不出來"_s)));
        QVERIFY(all.contains(QRegularExpression(u"種類\\s+修復\\s+刪除\\s+其他\\s+合計\\n"_s)));
        QVERIFY(all.contains(QRegularExpression(u"電腦主機\\s+1\\s+0\\s+1\\s+2\\n"_s)));
        QVERIFY(all.contains(QRegularExpression(u"其他\\s+0\\s+1\\s+0\\s+1\\n"_s)));
        QVERIFY(all.contains(QRegularExpression(u"全部\\s+1\\s+1\\s+1\\s+3\\n"_s)));
    }

    // A file whose history table another tool left without a column is refused as damaged, in
    // the words of the check, and nothing is written. (A column that goes while the window has the
    // file open leaves only the closed cases out: see the shortcuts' test.)
    void aHistoryWithoutAColumnIsRefusedInTheChecksWords()
    {
        QVERIFY(addCase(DeviceKind::Host, 4, day(2), u"無法開機"_s));
        QVERIFY(dropHistoryColumn(u"結案"_s));
        const auto run = AdminTestSupport::runTool({u"report"_s, m_pdf});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"已損壞"_s) && run.err.contains(u"資料表「維修歷史」缺少欄位 「結案」"_s),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(m_pdf));
    }

    // At each seat's and printer's place on the first page, the colour of its status picture.
    void theMapShowsEachPlacesStatusPicture()
    {
        if (!havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
        using K = DeviceKind;
        QVERIFY(addCase(K::Host, 3, day(1), u"無法開機"_s));
        QVERIFY(addCase(K::Monitor, 7, day(1), u"畫面偏紅"_s));
        QVERIFY(addCase(K::Host, 12, day(1), u"風扇異音"_s, day(1), u"更換風扇"_s));
        QVERIFY(addCase(K::Monitor, 20, day(1), {}, day(1), u"送原廠"_s));
        QVERIFY(addCase(K::Host, 51, day(1), u"藍屏"_s));
        QVERIFY(addCase(K::Monitor, 51, day(1), u"亮點"_s));
        QVERIFY(addCase(K::Printer, 2, day(1), u"卡紙"_s));
        QVERIFY(addCase(K::Printer, 4, day(1), {}, day(1), u"更換定影器"_s));
        QCOMPARE(AdminTestSupport::runTool({u"report"_s, m_pdf}).status, 0);

        constexpr int dpi = 96;
        const QImage page = pageImage(m_pdf, 1, dpi);
        QVERIFY(!page.isNull());
        const QSizeF a4 = QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF())
                              .fullRectPixels(dpi)
                              .size();
        QVERIFY(qAbs(page.width() - a4.width()) <= 1 && qAbs(page.height() - a4.height()) <= 1);

        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        const MapPainter map(ReportContent::statusesOf(*db));
        const QRectF placed = ReportDocument::mapPlacement(map.sourceRect().size(), a4, dpi);
        const qreal scale = placed.width() / map.sourceRect().width();
        // At the middle of a picture's frame, as the window places it.
        const auto colourAt = [&](int left, int top, int width, int height) {
            const QRect picture = twipsRect(left, top, width, height);
            const QPointF centre =
                placed.topLeft() + (QRectF(picture).center() - QPointF(map.sourceRect().topLeft())) * scale;
            return page.pixelColor(centre.toPoint());
        };
        const QMap<int, QColor> seats{{3, faultyColor},
                                      {7, faultyColor},
                                      {12, maintenanceColor},
                                      {20, maintenanceColor},
                                      {51, faultyColor}};
        for (const RoomDrawing::SeatPlace& place : RoomDrawing::seatPlaces) {
            const int seat = place.group;
            const QColor shown = colourAt(place.pictureLeft, place.pictureTop, RoomDrawing::seatWidth,
                                          RoomDrawing::seatHeight);
            const QColor expected = seats.value(seat, inOrderColor);
            QVERIFY2(near(shown, expected),
                     qPrintable(u"seat %1: %2, not %3"_s.arg(seat).arg(shown.name(), expected.name())));
        }
        const QMap<int, QColor> printers{{2, faultyColor}, {4, maintenanceColor}};
        for (const RoomDrawing::PrinterPlace& place : RoomDrawing::printerPlaces) {
            const int printer = place.printer;
            const QColor shown = colourAt(place.pictureLeft, place.pictureTop, RoomDrawing::printerSize,
                                          RoomDrawing::printerSize);
            QVERIFY2(near(shown, printers.value(printer, printerColor)),
                     qPrintable(u"printer %1: %2"_s.arg(printer).arg(shown.name())));
        }
    }

    // A thousand open cases, many with notes that take several lines, and one note longer than a
    // page: the heading row on every page, and every other row whole on one page.
    void aThousandCasesKeepTheirRowsWhole()
    {
        {
            SecondConnection second;
            QVERIFY(second.exec(u"BEGIN"_s));
            for (int i = 0; i < 1000; ++i) {
                const DeviceKind kind = i % 10 == 9 ? DeviceKind::Printer
                                        : i % 2     ? DeviceKind::Monitor
                                                    : DeviceKind::Host;
                const int group = kind == DeviceKind::Printer ? 1 + i % 5 : 1 + i % 51;
                const QString note = u"B%1 "_s.arg(i, 4, 10, QChar(u'0')) +
                                     QString(u"更換零件並測試"_s).repeated(i % 7) +
                                     u" E%1"_s.arg(i, 4, 10, QChar(u'0'));
                const QString sql = u"INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)"_s.arg(
                    Schema::quotedName(Schema::maintenanceTable(kind)),
                    Schema::quotedName(Schema::GroupNumber), Schema::quotedName(Schema::FaultCause),
                    Schema::quotedName(Schema::MaintenanceNote));
                QVERIFY(second.exec(sql, {group, u"C%1"_s.arg(i, 4, 10, QChar(u'0')), note}));
            }
            QVERIFY(second.exec(u"COMMIT"_s));
        }
        QVERIFY(addCase(DeviceKind::Printer, 5, {}, u"LONGCASE"_s, {},
                        u"LONGSTART\n"_s + QString(u"這一段說明很長。\n"_s).repeated(150) + u"LONGEND"_s));
        QCOMPARE(AdminTestSupport::runTool({u"report"_s, m_pdf}).status, 0);
        if (!havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");

        const QStringList pages = pageTexts(m_pdf);
        QVERIFY(pages.size() > 20);
        int longStart = -1, longEnd = -1;
        for (qsizetype p = 1; p < pages.size(); ++p) {
            const QString& text = pages.at(p);
            if (text.contains(u"B0000"_s) || text.contains(u"C0999"_s) || p < pages.size() - 1)
                QVERIFY2(text.contains(QRegularExpression(u"種類\\s+組別\\s+故障日期\\s+故障原因"_s)),
                         qPrintable(u"page %1 has no heading row"_s.arg(p + 1)));
            if (text.contains(u"LONGSTART"_s))
                longStart = static_cast<int>(p);
            if (text.contains(u"LONGEND"_s))
                longEnd = static_cast<int>(p);
        }
        for (int i = 0; i < 1000; ++i) {
            const QString n = QString::number(i).rightJustified(4, u'0');
            int found = 0;
            for (const QString& text : pages) {
                const bool cause = text.contains(u"C"_s + n), begins = text.contains(u"B"_s + n),
                           ends = text.contains(u"E"_s + n);
                QVERIFY2(cause == begins && begins == ends, qPrintable(u"case %1 is cut"_s.arg(n)));
                found += cause ? 1 : 0;
            }
            QVERIFY2(found == 1, qPrintable(u"case %1 on %2 pages"_s.arg(n).arg(found)));
        }
        // The note taller than a page goes on over the pages it needs.
        QVERIFY(longStart > 0);
        QVERIFY(longEnd > longStart);
    }

    // The first two pages of the sample classroom's report, as pictures to look at.
    void sampleClassroomPictures()
    {
        SKIP_ON_SERVER("the sample classroom is a file the tool writes");
        if (!havePoppler())
            QSKIP("pdftotext and pdftoppm (poppler-utils) are not installed");
        QVERIFY(QFile::remove(DataFolder::databasePath()));
        for (const Artwork::MapPictureFile& file : Artwork::mapPictureFiles())
            QVERIFY(QFile::remove(DataFolder::filePath(file.fileName)));
        SampleClassroom::write(DataFolder::databasePath());
        QVERIFY(Artwork::writeMissingPictures(DataFolder::path()).isEmpty());
        QCOMPARE(AdminTestSupport::runTool({u"report"_s, m_pdf}).status, 0);
        QVERIFY(QDir().mkpath(TestEngine::screenshotFolder()));
        for (int page = 1; page <= 2; ++page) {
            const QImage image = pageImage(m_pdf, page, 110);
            QVERIFY(!image.isNull());
            QVERIFY(image.save(TestEngine::screenshotFolder() + u"/report-page%1.png"_s.arg(page)));
        }
    }

private:
    // Monitor 9 repaired after 3 days, host 4 deleted, and host 30 closed long ago.
    void closeCases()
    {
        auto db = Database::openClassroom();
        StatusRegistry registry;
        MaintenanceCases cases(*db, registry);
        using Texts = MaintenanceCases::Texts;
        auto monitors = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Monitor));
        cases.save(MaintenanceCases::Edit::Append, DeviceKind::Monitor, monitors.get(),
                   Texts{u"9"_s, day(5), u"閃爍不停"_s, {}, {}, day(2), u"更換排線"_s});
        auto hosts = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        cases.save(MaintenanceCases::Edit::Append, DeviceKind::Host, hosts.get(),
                   Texts{u"4"_s, day(1), u"誤登記"_s, {}, {}, {}, {}});
        cases.remove(DeviceKind::Host, *hosts);
        cases.save(MaintenanceCases::Edit::Append, DeviceKind::Host, hosts.get(),
                   Texts{u"30"_s, u"2024-12-20"_s, u"很久以前"_s, {}, {}, u"2025-01-02"_s, {}});
        db.reset();
        SecondConnection second;
        QVERIFY(second.exec(
            u"UPDATE \"維修歷史\" SET \"結案時間\" = '2025-01-02 09:00:00' WHERE \"故障原因\" = ?"_s,
            {u"很久以前"_s}));
    }

    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_pdf;
};

QTEST_MAIN(TestReportPages)
#include "test_report_pages.moc"
