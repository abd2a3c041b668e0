// The card of a seat or a printer, opened by a double-click on the map, and the map's tooltips.
#include "ClassroomFixture.h"
#include "TestEngine.h"
#include "cases/CaseHistory.h"
#include "controls/FlexGrid.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"
#include "main_window/DeviceCardWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QElapsedTimer>
#include <QFile>
#include <QHelpEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

QString iso(const QDate& day)
{
    return day.toString(Qt::ISODate);
}

// Everything the program keeps in memory that a card must leave alone.
struct Snapshot
{
    std::vector<qint16> registry;
    std::vector<std::tuple<bool, bool, bool, qint64>> positions;
    QStringList map;
    bool operator==(const Snapshot&) const = default;
};

std::tuple<bool, bool, bool, qint64> where(const Recordset& records)
{
    const Recordset::Position p = records.position();
    return {p.bof, p.eof, p.onRecord, p.rowid};
}

Snapshot snapshot(MainWindow& form, StatusRegistry& registry)
{
    Snapshot s;
    for (int i = 1; i <= MainWindow::seatCount; ++i) {
        s.registry.push_back(registry.hostStatus(i));
        s.registry.push_back(registry.monitorStatus(i));
    }
    for (int i = 1; i <= MainWindow::printerCount; ++i)
        s.registry.push_back(registry.printerStatus(i));
    s.registry.push_back(registry.activationMode);
    for (DataControl* source : {&form.hostAssets(), &form.monitorAssets(), &form.printerAssets(),
                                &form.hostCases(), &form.monitorCases(), &form.printerCases()})
        s.positions.push_back(where(source->recordset()));
    if (MaintenanceWindow* maintenance = form.maintenanceWindow()) {
        for (DataControl* source :
             {&maintenance->hostCases(), &maintenance->monitorCases(), &maintenance->printerCases()})
            s.positions.push_back(where(source->recordset()));
    }
    for (int k = 0; k < MainWindow::seatCount; ++k)
        s.map.append(ClassroomFixture::shownFile(form.seatPicture(k)));
    for (int k = 0; k < MainWindow::printerCount; ++k)
        s.map.append(ClassroomFixture::shownFile(form.printerPicture(k)));
    return s;
}

// A tooltip as a reader sees it: a rich text as the document it makes, any other as it stands.
QString asShown(const QString& tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// What resting the pointer at `at` of widget shows, as a reader sees it; empty without a tooltip.
QString hover(QWidget* widget, const QPoint& at)
{
    QToolTip::hideText();
    if (!QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }))
        return u"(the tooltip before stayed up)"_s;
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
    return asShown(QToolTip::text());
}

struct Cell
{
    QTableView* table = nullptr;
    QModelIndex index;
};

// The cell of the card's tables that shows text, whole or by its first line.
Cell cellShowing(const QWidget* card, const QString& text)
{
    for (QTableView* table : card->findChildren<QTableView*>()) {
        const QAbstractItemModel* model = table->model();
        for (int r = 0; r < model->rowCount(); ++r) {
            for (int c = 0; c < model->columnCount(); ++c) {
                const QString shown = model->index(r, c).data().toString();
                if (shown == text || shown == DeviceCard::firstLine(text))
                    return {table, model->index(r, c)};
            }
        }
    }
    return {};
}

QString hover(const Cell& cell)
{
    return hover(cell.table->viewport(), cell.table->visualRect(cell.index).center());
}

} // namespace

class DeviceCardTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ClassroomFixture> m_room;
    std::unique_ptr<TemporaryDataHome> m_ownHome;
    QDate m_today;

    // A classroom of its own, for a card read on a day of its own, in a data folder of its own
    // until the test ends; opened as the program opens it, so that a file has its history.
    std::unique_ptr<Database> classroomOfItsOwn()
    {
        m_ownHome = std::make_unique<TemporaryDataHome>();
        QString why;
        if (!TestEngine::makeClassroom(&why)) {
            qWarning("no classroom: %s", qPrintable(why));
            return nullptr;
        }
        return Database::openClassroom();
    }

    // Longer than any column of the card is wide: in a row of its own it breaks onto lines, in a
    // row that shows one line it is cut short.
    static QString longNote() { return u"更換主機板後重新安裝作業系統與教學軟體，"_s.repeated(4); }
    // A serial number that no line break can split.
    static QString longWord() { return u"SN"_s + u"0123456789ABCDEF"_s.repeated(6); }

    // Seat 12: two host assets (one past its service life), one monitor asset, a faulty host and a
    // monitor under maintenance, closed cases of both (more than a card lists for the monitor),
    // and a closed case of host 13 that is no business of seat 12. Printer 3 has nothing at all.
    [[nodiscard]] bool fillClassroom()
    {
        SecondConnection second;
        if (!TestEngine::makeHistory(second.db()))
            return false;
        const auto asset = [&](DeviceKind kind, const QVariantList& values) {
            return second.exec(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
                                   Schema::quotedName(Schema::assetTable(kind))),
                               values);
        };
        const QString oldPurchase = iso(m_today.addYears(-8));
        const QString newPurchase = iso(m_today.addYears(-1));
        bool ok = asset(DeviceKind::Host,
                        {12, u"桌上型電腦"_s, u"PC-012"_s, u"i5 8GB"_s, 25000, oldPurchase, 1, 5}) &&
                  asset(DeviceKind::Host,
                        {11, u"桌上型電腦"_s, u"PC-011"_s, u"i5 8GB"_s, 25000, oldPurchase, 1, 5}) &&
                  asset(DeviceKind::Host,
                        {12, u"記憶體模組"_s, u"RAM-012"_s, u"8GB"_s, 1200.5, newPurchase, 1, 5}) &&
                  asset(DeviceKind::Monitor,
                        {12, u"液晶螢幕"_s, u"LCD-012"_s, u"24 吋"_s, 4990, newPurchase, 1, 6});
        ok = ok && m_room->addCase(DeviceKind::Host, 12, u"開不了機\n風扇不轉"_s, QVariant(),
                                   iso(m_today.addDays(-18)));
        ok = ok &&
             m_room->addCase(DeviceKind::Monitor, 12, u"畫面閃爍"_s, u"送修中"_s, iso(m_today.addDays(-3)));
        const auto closed = [&](const QString& kind, int group, const QString& cause, const QDate& fault,
                                const QDate& fixed, const QString& ending, const QString& at) {
            return second.exec(
                u"INSERT INTO 維修歷史 (種類, 組別編號, 故障日期, 故障原因, 維修日期, 維修說明, 修復日期, 修復說明, 結案, 結案時間) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
                {kind, group, iso(fault), cause, iso(fault), u"檢修"_s,
                 fixed.isValid() ? QVariant(iso(fixed)) : QVariant(), u"已修好"_s, ending, at});
        };
        const QDate twoYearsAgo = m_today.addYears(-2);
        ok = ok && closed(u"電腦主機"_s, 12, u"硬碟故障"_s, twoYearsAgo, twoYearsAgo.addDays(5), u"修復"_s,
                          iso(twoYearsAgo.addDays(5)) + u" 10:00:00"_s);
        ok = ok &&
             closed(u"電腦主機"_s, 12, u"電源損壞"_s, m_today.addMonths(-6), m_today.addMonths(-6).addDays(2),
                    u"修復"_s, iso(m_today.addMonths(-6).addDays(2)) + u" 09:30:00"_s);
        ok = ok && closed(u"電腦主機"_s, 12, u"誤報"_s, m_today.addMonths(-1), QDate(), u"刪除"_s,
                          iso(m_today.addMonths(-1)) + u" 16:45:00"_s);
        ok = ok && closed(u"電腦主機"_s, 13, u"別組的案件"_s, m_today.addMonths(-2), m_today.addMonths(-2),
                          u"修復"_s, iso(m_today.addMonths(-2)) + u" 08:00:00"_s);
        // The monitor's cases were closed a day apart, the newest yesterday.
        for (int i = 0; i < DeviceCard::historyShown + 5; ++i) {
            const QDate day = m_today.addDays(-1 - i);
            ok = ok && closed(u"螢幕"_s, 12, u"螢幕案件 %1"_s.arg(i), day.addDays(-4), day, u"修復"_s,
                              iso(day) + u" 12:00:00"_s);
        }
        return ok;
    }

    // A closed case of host 12 with these notes, closed yesterday.
    [[nodiscard]] bool addClosedCase(const QString& maintenanceNote, const QString& fixNote)
    {
        SecondConnection second;
        return second.exec(
            u"INSERT INTO 維修歷史 (種類, 組別編號, 故障日期, 故障原因, 維修說明, 修復日期, 修復說明, 結案, 結案時間) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s,
            {u"電腦主機"_s, 12, iso(m_today.addDays(-3)), u"當機"_s, maintenanceNote,
             iso(m_today.addDays(-1)), fixNote, u"修復"_s, iso(m_today.addDays(-1)) + u" 12:00:00"_s});
    }

    static QString cardText(MainWindow& form)
    {
        return form.deviceCard() ? form.deviceCard()->plainText() : QString();
    }

private slots:
    void init()
    {
        m_today = QDate::currentDate();
        m_room = std::make_unique<ClassroomFixture>();
        QVERIFY(fillClassroom());
        QVERIFY(m_room->start());
    }

    void cleanup()
    {
        if (m_room && m_room->form().deviceCard())
            delete m_room->form().deviceCard();
        // The data folder it points to goes back to the room's, then the room's to none.
        m_ownHome.reset();
        m_room.reset();
    }

    void seatCardShowsBothDevices()
    {
        MainWindow& form = m_room->form();
        QTest::mouseDClick(form.seatPicture(11), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QCOMPARE(form.deviceCard()->windowTitle(), u"第 12 組"_s);
        const QString text = cardText(form);

        // What the map shows of each device, and the count of its cases: the host has one open
        // case, two closed within the last year and one before.
        QVERIFY2(text.contains(u"電腦主機（地圖上：故障）"_s), qPrintable(text));
        QVERIFY(text.contains(u"螢幕（地圖上：維修中）"_s));
        const qsizetype monitorAt = text.indexOf(u"螢幕（地圖上"_s);
        const QString host = text.left(monitorAt);
        const QString monitor = text.mid(monitorAt);
        QVERIFY2(host.contains(u"案件：近 12 個月 3 件，全部 4 件"_s), qPrintable(host));
        QVERIFY(monitor.contains(u"案件：近 12 個月 %1 件，全部 %1 件"_s.arg(DeviceCard::historyShown + 6)));

        // Both asset rows of host 12, with the price's two digits, and the old one past its life;
        // host 11's row is not there.
        QVERIFY(host.contains(u"PC-012"_s) && host.contains(u"RAM-012"_s) && !host.contains(u"PC-011"_s));
        QVERIFY2(host.contains(QLocale().toString(25000.0, 'f', 2)), qPrintable(host));
        QVERIFY(host.contains(QLocale().toString(1200.5, 'f', 2)));
        QCOMPARE(host.count(u"已逾使用年限"_s), 1);
        QVERIFY(host.indexOf(u"已逾使用年限"_s) < host.indexOf(u"RAM-012"_s));
        QVERIFY(monitor.contains(u"LCD-012"_s) && !monitor.contains(u"已逾使用年限"_s));

        // The open cases with the status each gives the map and the days since the fault.
        QVERIFY(host.contains(u"開不了機"_s) && host.contains(u"風扇不轉"_s));
        QVERIFY(monitor.contains(u"送修中"_s));

        // Closed cases newest first, with their ending and the days from fault to fix; another
        // group's case is not there.
        const qsizetype deleted = host.indexOf(u"誤報"_s);
        const qsizetype power = host.indexOf(u"電源損壞"_s);
        const qsizetype disk = host.indexOf(u"硬碟故障"_s);
        QVERIFY(deleted > 0 && deleted < power && power < disk);
        QVERIFY(host.contains(u"刪除"_s) && !host.contains(u"別組的案件"_s));
        QVERIFY(host.mid(disk).contains(iso(m_today.addYears(-2).addDays(5)) + u" 10:00:00"_s));

        // The monitor lists its newest cases only, and says how to see them all.
        QVERIFY(monitor.contains(u"螢幕案件 0"_s));
        QVERIFY(monitor.contains(u"螢幕案件 %1"_s.arg(DeviceCard::historyShown - 1)));
        QVERIFY(!monitor.contains(u"螢幕案件 %1"_s.arg(DeviceCard::historyShown)));
        QVERIFY(monitor.contains(u"共 %1 件"_s.arg(DeviceCard::historyShown + 5)));
        QVERIFY(monitor.contains(u"history --kind monitor --group 12"_s));
    }

    void daysAreCounted()
    {
        // The widget-free reading gives the days as numbers: a text check could not tell them
        // from other digits.
        const DeviceCard::Content content =
            DeviceCard::read(m_room->database(), DeviceCard::kindsOfSeat(), 12, m_today);
        QVERIFY2(content.failure.isEmpty(), qPrintable(content.failure));
        QCOMPARE(content.devices.size(), std::size_t(2));
        const DeviceCard::Device& host = content.devices[0];
        QCOMPARE(host.openCases.size(), std::size_t(1));
        QCOMPARE(host.openCases[0].status, qint16(Faulty));
        QCOMPARE(host.openCases[0].daysOpen, std::optional<qint64>(18));
        QCOMPARE(host.history.size(), std::size_t(3));
        QCOMPARE(host.history[0].daysToFix, std::optional<qint64>()); // deleted without a fix date
        QCOMPARE(host.history[1].daysToFix, std::optional<qint64>(2));
        QCOMPARE(host.history[2].daysToFix, std::optional<qint64>(5));
        QCOMPARE(content.devices[1].openCases.at(0).status, qint16(UnderMaintenance));
        QVERIFY(host.assets.at(0).pastServiceLife && !host.assets.at(1).pastServiceLife);
    }

    // Each closed case shows how it ended as stored: an ending another tool wrote is neither
    // taken for a delete nor left out, and the count line counts it.
    void endingsShowAsStored()
    {
        const QDate today(2026, 12, 19);
        const std::unique_ptr<Database> db = classroomOfItsOwn();
        QVERIFY(db);
        const QStringList endings{u"修復"_s, u"刪除"_s, u"報廢"_s, QString()};
        {
            SecondConnection second;
            for (int i = 0; i < endings.size(); ++i)
                QVERIFY(second.exec(
                    u"INSERT INTO 維修歷史 (種類, 組別編號, 故障原因, 結案, 結案時間) VALUES (?, ?, ?, ?, ?)"_s,
                    {u"電腦主機"_s, 12, u"案件 %1"_s.arg(i), endings.at(i),
                     u"2026-12-%1 10:00:00"_s.arg(10 + i)}));
        }
        const DeviceCard::Content content = DeviceCard::read(*db, DeviceCard::kindsOfSeat(), 12, today);
        QVERIFY2(content.failure.isEmpty(), qPrintable(content.failure));
        using E = CaseHistory::Ending;
        std::vector<E> typed;
        for (const DeviceCard::ClosedCase& closed : content.devices.at(0).history)
            typed.push_back(closed.ending);
        QCOMPARE(typed, (std::vector<E>{E::Unknown, E::Unknown, E::Deleted, E::Repaired})); // newest first

        DeviceCardWindow card(content, {InOrder, InOrder}, today);
        const QStringList lines = card.plainText().split(u'\n');
        QVERIFY(lines.contains(u"案件：近 12 個月 4 件，全部 4 件"_s));
        for (int i = 0; i < endings.size(); ++i) {
            const auto row = std::find_if(lines.begin(), lines.end(), [&](const QString& line) {
                return line.split(u'\t').contains(u"案件 %1"_s.arg(i));
            });
            QVERIFY2(row != lines.end(), qPrintable(card.plainText()));
            // The ending's column comes before the closing time's.
            const QStringList cells = row->split(u'\t');
            const qsizetype at = cells.indexOf(u"2026-12-%1 10:00:00"_s.arg(10 + i));
            QVERIFY(at > 0);
            QCOMPARE(cells.at(at - 1), endings.at(i));
        }
    }

    // Ages and days where they make sense, and none where they would be negative; the last twelve
    // months end today. Read from a file of its own on a day of its own.
    void datesOutOfOrder_data()
    {
        QTest::addColumn<QVariant>("purchase");
        QTest::addColumn<QVariant>("fault"); // of the open case
        QTest::addColumn<QVariant>("fixed"); // of the closed case, whose fault was 2026-11-01
        QTest::addColumn<QString>("closedAt");
        QTest::addColumn<double>("age");   // years, -1: none
        QTest::addColumn<int>("daysOpen"); // -1: none
        QTest::addColumn<int>("daysToFix");
        QTest::addColumn<int>("lastYear"); // the open case and the closed one when it counts
        const QVariant purchase(u"2024-12-19"_s);
        const QVariant fault(u"2026-12-01"_s);
        const QVariant fixed(u"2026-11-03"_s);
        QTest::newRow("in order") << purchase << fault << fixed << u"2026-11-03 10:00:00"_s << 2.0 << 18 << 2
                                  << 2;
        QTest::newRow("after today") << QVariant(u"2029-12-19"_s) << QVariant(u"2026-12-22"_s)
                                     << QVariant(u"0001-01-01"_s) << u"9999-12-31 00:00:00"_s << -1.0 << -1
                                     << -1 << 1;
        QTest::newRow("the zero date")
            << QVariant(u"1899-12-30"_s) << QVariant(u"1899-12-30"_s) << QVariant(u"1899-12-30"_s)
            << u"2026-11-03 10:00:00"_s << -1.0 << -1 << -1 << 2;
        QTest::newRow("no dates") << QVariant() << QVariant() << QVariant() << u"2026-11-03 10:00:00"_s
                                  << -1.0 << -1 << -1 << 2;
        QTest::newRow("closed a year ago to the day")
            << purchase << fault << fixed << u"2025-12-19 00:00:00"_s << 2.0 << 18 << 2 << 2;
        QTest::newRow("closed the day before")
            << purchase << fault << fixed << u"2025-12-18 23:59:59"_s << 2.0 << 18 << 2 << 1;
        QTest::newRow("closed late today")
            << purchase << fault << fixed << u"2026-12-19 23:59:59"_s << 2.0 << 18 << 2 << 2;
        QTest::newRow("closed tomorrow")
            << purchase << fault << fixed << u"2026-12-20 00:00:00"_s << 2.0 << 18 << 2 << 1;
    }

    void datesOutOfOrder()
    {
        QFETCH(QVariant, purchase);
        QFETCH(QVariant, fault);
        QFETCH(QVariant, fixed);
        QFETCH(QString, closedAt);
        QFETCH(double, age);
        QFETCH(int, daysOpen);
        QFETCH(int, daysToFix);
        QFETCH(int, lastYear);
        const QDate today(2026, 12, 19);
        const std::unique_ptr<Database> db = classroomOfItsOwn();
        QVERIFY(db);
        {
            SecondConnection second;
            QVERIFY(second.exec(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
                                    Schema::quotedName(Schema::assetTable(DeviceKind::Host))),
                                {12, u"桌上型電腦"_s, u"PC-012"_s, u"i5"_s, 25000, purchase, 1, 5}));
            QVERIFY(second.exec(u"INSERT INTO 電腦主機維修 (組別編號, 故障日期, 故障原因) VALUES (?, ?, ?)"_s,
                                {12, fault, u"當機"_s}));
            QVERIFY(second.exec(
                u"INSERT INTO 維修歷史 (種類, 組別編號, 故障日期, 故障原因, 修復日期, 結案, 結案時間) VALUES (?, ?, ?, ?, ?, ?, ?)"_s,
                {u"電腦主機"_s, 12, u"2026-11-01"_s, u"硬碟故障"_s, fixed, u"修復"_s, closedAt}));
        }
        const DeviceCard::Content content = DeviceCard::read(*db, DeviceCard::kindsOfSeat(), 12, today);
        QVERIFY2(content.failure.isEmpty(), qPrintable(content.failure));
        const DeviceCard::Device& host = content.devices.at(0);
        const auto expected = [](int days) { return days < 0 ? std::optional<qint64>() : qint64(days); };
        QCOMPARE(host.openCases.at(0).daysOpen, expected(daysOpen));
        QCOMPARE(host.history.at(0).daysToFix, expected(daysToFix));
        QCOMPARE(host.casesLastYear, qint64(lastYear));
        QCOMPARE(host.casesAll, qint64(2));
        const std::optional<double> ageYears = host.assets.at(0).ageYears;
        QCOMPARE(ageYears.has_value(), age >= 0);
        if (ageYears)
            QVERIFY2(qAbs(*ageYears - age) < 0.05, qPrintable(QString::number(*ageYears)));

        // The card shows no negative age or days: no cell of it begins with a minus.
        DeviceCardWindow card(content, {Faulty, InOrder}, today);
        const QString text = card.plainText();
        static const QRegularExpression negative(u"(^|\t)-[0-9]"_s, QRegularExpression::MultilineOption);
        QVERIFY2(!text.contains(negative), qPrintable(text));
        QVERIFY(text.contains(u"案件：近 12 個月 %1 件，全部 2 件"_s.arg(lastYear)));
    }

    void fileWithoutHistory()
    {
        // A file the program could not write has no history table: the card still shows the rest.
        SKIP_ON_SERVER("a file the program could not write; server init makes the history");
        const TemporaryDataHome home;
        QString why;
        QVERIFY2(TestEngine::makeClassroom(&why), qPrintable(why));
        {
            SecondConnection second;
            QVERIFY(second.exec(u"INSERT INTO 電腦主機維修 (組別編號, 故障原因) VALUES (?, ?)"_s,
                                {u"12"_s, u"當機"_s}));
        }
        const std::unique_ptr<Database> db = Database::openClassroom(Database::OpenMode::ReadOnly);
        const DeviceCard::Content content = DeviceCard::read(*db, DeviceCard::kindsOfSeat(), 12, m_today);
        QVERIFY2(content.failure.isEmpty(), qPrintable(content.failure));
        QVERIFY(!content.historyKept);
        QCOMPARE(content.devices.at(0).openCases.size(), std::size_t(1));
        QCOMPARE(content.devices.at(0).casesAll, qint64(1));
        QVERIFY(content.devices.at(0).history.empty());
        DeviceCardWindow card(content, {Faulty, InOrder}, m_today);
        QVERIFY(card.plainText().contains(u"這個檔案沒有維修歷史"_s));
    }

    void printerWithoutAnything()
    {
        MainWindow& form = m_room->form();
        QTest::mouseDClick(form.printerNumber(2), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QCOMPARE(form.deviceCard()->windowTitle(), u"第 3 號印表機"_s);
        const QString text = cardText(form);
        QVERIFY2(text.contains(u"印表機（地圖上：正常）"_s), qPrintable(text));
        QVERIFY(text.contains(u"沒有這部印表機的資產記錄。"_s));
        QVERIFY(text.contains(u"沒有未結的案件。"_s));
        QVERIFY(text.contains(u"沒有已結的案件。"_s));
        QVERIFY(text.contains(u"案件：近 12 個月 0 件，全部 0 件"_s));
        QVERIFY(!text.contains(u"電腦主機"_s));
    }

    void cardChangesNothing()
    {
        MainWindow& form = m_room->form();
        // The maintenance window has been up and gone: its record sets count too.
        form.maintainClicked();
        form.maintenanceWindow()->endClicked();
        QVERIFY(m_room->comeBack());
        const Snapshot before = snapshot(form, m_room->registry);
        const QByteArray stateBefore = TestEngine::classroomState();

        QTest::mouseDClick(form.seatNumber(11), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QVERIFY(form.deviceCard()->isModal());
        QTest::keyClick(form.deviceCard(), Qt::Key_Escape);
        QTRY_VERIFY(!form.deviceCard());

        QTest::mouseDClick(form.printerPicture(0), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QTest::mouseClick(form.deviceCard()->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!form.deviceCard());

        QVERIFY(snapshot(form, m_room->registry) == before);
        QCOMPARE(TestEngine::classroomState(), stateBefore);
        QVERIFY(!QFile::exists(DataFolder::databasePath() + u"-journal"_s));
    }

    void noCardOverTheGridOrTheMaintenanceWindow()
    {
        MainWindow& form = m_room->form();
        form.assetDetailClicked();
        QVERIFY(form.assetGrid()->isVisible());
        QTest::mouseDClick(form.seatPicture(11), Qt::LeftButton);
        QVERIFY(!form.deviceCard());
        form.assetGridClicked();

        form.maintainClicked();
        QVERIFY(!form.isEnabled());
        form.seatPictureDoubleClicked(11);
        form.printerPictureDoubleClicked(0);
        QVERIFY(!form.deviceCard());
        form.maintenanceWindow()->endClicked();
        QVERIFY(m_room->comeBack());
        form.seatPictureDoubleClicked(11);
        QVERIFY(form.deviceCard());
    }

    void busyFileIsSaidInTheCard()
    {
        MainWindow& form = m_room->form();
        m_room->database().setBusyTimeout(300);
        // Another program in the middle of writing: its lock keeps every reader out (on the
        // server, of the table it holds).
        SecondConnection writer;
        QVERIFY(TestEngine::holdTable(writer.db(), Schema::maintenanceTable(DeviceKind::Host)));
        QVERIFY(writer.exec(u"DELETE FROM 電腦主機維修"_s));
        QElapsedTimer clock;
        clock.start();
        form.seatPictureDoubleClicked(11);
        QVERIFY(clock.elapsed() >= 250);
        QVERIFY(form.deviceCard());
        const QString text = cardText(form);
        QVERIFY2(text.contains(u"無法讀取這張卡片"_s) && text.contains(u"正被其他程式使用中"_s),
                 qPrintable(text));
        QVERIFY(!text.contains(u"開不了機"_s));
        delete form.deviceCard();
        // The tooltip does not wait that long, and still says the status.
        const QString tip = form.seatToolTip(12);
        QVERIFY2(tip.startsWith(u"第 12 組：維修中"_s) && tip.contains(u"正被其他程式使用中"_s),
                 qPrintable(tip));
        QVERIFY(writer.exec(u"ROLLBACK"_s));
    }

    void toolTips_data()
    {
        QTest::addColumn<bool>("printer");
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("seat 12") << false << 11
                                 << QStringList{u"第 12 組：維修中"_s, u"電腦主機：故障"_s,
                                                u"　故障日期 %1　開不了機"_s, u"螢幕：維修中"_s,
                                                u"　故障日期 %2　畫面閃爍"_s};
        QTest::newRow("seat 1") << false << 0
                                << QStringList{u"第 1 組：正常"_s, u"電腦主機：正常"_s, u"螢幕：正常"_s};
        QTest::newRow("printer 3") << true << 2 << QStringList{u"第 3 號印表機：正常"_s};
    }

    void toolTips()
    {
        QFETCH(bool, printer);
        QFETCH(int, index);
        QFETCH(QStringList, lines);
        MainWindow& form = m_room->form();
        const QString format = ValueConversion::shortDateFormat();
        for (QString& line : lines)
            line = line.replace(u"%1"_s, QLocale().toString(m_today.addDays(-18), format))
                       .replace(u"%2"_s, QLocale().toString(m_today.addDays(-3), format));
        // Hovering over the picture and over the number shows the same.
        for (QWidget* place :
             {printer ? static_cast<QWidget*>(form.printerPicture(index)) : form.seatPicture(index),
              printer ? static_cast<QWidget*>(form.printerNumber(index)) : form.seatNumber(index)}) {
            QHelpEvent hover(QEvent::ToolTip, QPoint(2, 2), place->mapToGlobal(QPoint(2, 2)));
            QApplication::sendEvent(place, &hover);
            QTRY_VERIFY(QToolTip::isVisible());
            QCOMPARE(QToolTip::text(), lines.join(u'\n'));
            QToolTip::hideText();
        }
    }

    // A cell that shows less than its text (cut short in a narrow column, or the first line of a
    // note) shows all of it on hover, in every table of the card; a cell shown whole has none.
    void cutCellsShowTheirWholeText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("cut");
        QTest::newRow("a long one-line note of a closed case") << longNote() << true;
        QTest::newRow("a note of several lines of a closed case") << u"重新安裝\n第二行"_s << true;
        QTest::newRow("a short cell of a closed case") << u"電源損壞"_s << false;
        QTest::newRow("a long word in an asset's cell") << longWord() << true;
        QTest::newRow("a short cell of an asset") << u"PC-012"_s << false;
        QTest::newRow("a long note of an open case, shown whole") << u"仍待零件："_s + longNote() << false;
    }

    void cutCellsShowTheirWholeText()
    {
        QFETCH(QString, text);
        QFETCH(bool, cut);
        QVERIFY(addClosedCase(u"重新安裝\n第二行"_s, longNote()));
        QVERIFY(m_room->addCase(DeviceKind::Host, 12, u"當機"_s, u"仍待零件："_s + longNote(), iso(m_today)));
        {
            SecondConnection second;
            QVERIFY(second.exec(u"INSERT INTO %1 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
                                    Schema::quotedName(Schema::assetTable(DeviceKind::Host))),
                                {12, u"網路卡"_s, longWord(), u"1G"_s, 300, iso(m_today), 1, 5}));
        }
        MainWindow& form = m_room->form();
        QTest::mouseDClick(form.seatPicture(11), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QVERIFY(QTest::qWaitForWindowExposed(form.deviceCard()));
        const Cell cell = cellShowing(form.deviceCard(), text);
        QVERIFY2(cell.table, qPrintable(text));
        QCOMPARE(hover(cell), cut ? text : QString());
    }

    // Stored text shows as it stands wherever it shows: markup in a note is neither followed nor
    // hidden, in the card's tooltips and the map's.
    void storedMarkupShowsAsItStands_data()
    {
        QTest::addColumn<QString>("place"); // card, map
        QTest::addColumn<QString>("text");
        const QStringList markup{u"<b>粗體</b>"_s,
                                 u"<font color=white>看不見的字</font>"_s,
                                 u"<img src=\"pc04.ico\">"_s,
                                 u"<a href=\"http://example.com/\">連結</a>"_s,
                                 u"<style>p { display: none }</style><p>不見了</p>"_s,
                                 u"&lt;不是標記&gt; &amp;"_s};
        for (const QString& text : markup) {
            QTest::addRow("a note of several lines on the card: %s", qPrintable(text))
                << u"card"_s << text + u"\n第二行"_s;
            QTest::addRow("a long note on the card: %s", qPrintable(text)) << u"card"_s << text + longNote();
            QTest::addRow("a cause on the map: %s", qPrintable(text)) << u"map"_s << text;
        }
    }

    void storedMarkupShowsAsItStands()
    {
        QFETCH(QString, place);
        QFETCH(QString, text);
        MainWindow& form = m_room->form();
        if (place == u"map"_s) {
            // Printer 1's case: its tooltip lists the cause after the printer's status.
            QVERIFY(m_room->addCase(DeviceKind::Printer, 1, text, QVariant(), iso(m_today)));
            const QString tip = hover(form.printerPicture(0), QPoint(2, 2));
            const QStringList lines = tip.split(u'\n');
            QCOMPARE(lines.value(1),
                     u"　故障日期 %1　%2"_s.arg(
                         QLocale().toString(m_today, ValueConversion::shortDateFormat()), text));
            return;
        }
        QVERIFY(addClosedCase(text, u"已修好"_s));
        QTest::mouseDClick(form.seatPicture(11), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QVERIFY(QTest::qWaitForWindowExposed(form.deviceCard()));
        const Cell cell = cellShowing(form.deviceCard(), text);
        QVERIFY2(cell.table, qPrintable(text));
        QCOMPARE(hover(cell), text);
        // Its texts outside the tables are never taken for markup either.
        for (const QLabel* label : form.deviceCard()->findChildren<QLabel*>()) {
            if (!label->isWindow()) // the tooltip's own label
                QCOMPARE(label->textFormat(), Qt::PlainText);
        }
    }

    void screenshots()
    {
        MainWindow& form = m_room->form();
        QVERIFY(QDir().mkpath(TestEngine::screenshotFolder()));
        // A closed case whose note its row cuts short, and its tooltip over the card.
        QVERIFY(addClosedCase(u"<b>重新安裝</b>"_s, longNote()));
        QTest::mouseDClick(form.seatPicture(11), Qt::LeftButton);
        QVERIFY(form.deviceCard());
        QVERIFY(QTest::qWaitForWindowExposed(form.deviceCard()));
        const Cell cell = cellShowing(form.deviceCard(), longNote());
        QVERIFY(cell.table);
        cell.table->scrollTo(cell.index);
        QCOMPARE(hover(cell), longNote());
        QWidget* tip = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->windowType() == Qt::ToolTip && window->isVisible())
                tip = window;
        }
        QVERIFY(tip);
        QPixmap picture = form.deviceCard()->grab();
        {
            QPainter painter(&picture);
            painter.drawPixmap(form.deviceCard()->mapFromGlobal(tip->pos()), tip->grab());
        }
        QVERIFY(picture.save(TestEngine::screenshotFolder() + u"/device-card-tooltip.png"_s));
        delete form.deviceCard();
        const QList<std::pair<QWidget*, QString>> places{
            {form.seatPicture(11), u"device-card-seat.png"_s},
            {form.printerPicture(2), u"device-card-printer.png"_s}};
        for (const auto& [place, name] : places) {
            QTest::mouseDClick(place, Qt::LeftButton);
            QVERIFY(form.deviceCard());
            QVERIFY(QTest::qWaitForWindowExposed(form.deviceCard()));
            QVERIFY(form.deviceCard()->grab().save(TestEngine::screenshotFolder() + u"/"_s + name));
            delete form.deviceCard();
        }
    }
};

QTEST_MAIN(DeviceCardTest)
#include "test_device_card.moc"
