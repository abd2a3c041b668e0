// The main window's activation: rescanning the maintenance tables into the registry and painting the map.
#include "ClassroomFixture.h"
#include "TestEngine.h"
#include "controls/PictureBox.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The group is a QVariant because the rows also store Null, fractions and texts in it. A member
// left invalid stands for Null, and faultDate defaults to that, so most rows leave it out.
struct Case
{
    DeviceKind kind;
    QVariant group;
    QVariant faultCause;
    QVariant maintenanceNote;
    QVariant faultDate = QVariant();
};

const QVariant null;
const QString inOrder = u"pc04.ico"_s;
const QString faulty = u"broken01.ico"_s;
const QString maintenance = u"maintain01.ico"_s;
const QString printer = u"print.bmp"_s;

// What every picture of the map shows: seats 1 to 51, then printers 1 to 5.
QStringList shownMap(MainWindow& form)
{
    // Pictures are indexed from 0 while seats and printers are numbered from 1: entry 0 is seat 1,
    // entry 50 seat 51, entry 51 printer 1. expectedMap() builds its list in the same order, so
    // the two compare entry by entry.
    QStringList shown;
    for (int k = 0; k < MainWindow::seatCount; ++k)
        shown.append(ClassroomFixture::shownFile(form.seatPicture(k)));
    for (int k = 0; k < MainWindow::printerCount; ++k)
        shown.append(ClassroomFixture::shownFile(form.printerPicture(k)));
    return shown;
}

// The map in order, with the listed seats ("seat 7") and printers ("printer 3") changed.
QStringList expectedMap(const QMap<QString, QString>& changed)
{
    // The keys need exactly the spelling built here, "seat 7" with one space and no padding. A key
    // that matches no number is not looked up and changes nothing in the list.
    QStringList map;
    for (int n = 1; n <= MainWindow::seatCount; ++n)
        map.append(changed.value(u"seat %1"_s.arg(n), inOrder));
    for (int n = 1; n <= MainWindow::printerCount; ++n)
        map.append(changed.value(u"printer %1"_s.arg(n), printer));
    return map;
}

} // namespace

// Seat or printer ("seat 7", "printer 3") to the file it shows, where it is not in order.
using Changes = QMap<QString, QString>;

// Lets a list of cases travel through a QVariant, as a column of test data does. The macro
// specializes a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<Case>)

class MapRefresh : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before mapAfterStart(), which then runs once for each row. A row gives
    // the records in the order they are stored, the pictures that differ from a map in order, and
    // whether the group column must take texts or fractions.
    void mapAfterStart_data()
    {
        QTest::addColumn<QList<Case>>("cases");
        QTest::addColumn<Changes>("changed");
        // Group numbers as texts or fractions, which only the file's number column keeps.
        QTest::addColumn<bool>("textsInNumbers");
        using K = DeviceKind;
        using M = Changes;

        QTest::newRow("all tables empty") << QList<Case>{} << M{} << false;
        // A seat has one picture for two devices, and maintenance outranks a fault: host 7 alone
        // would show the faulty picture, monitor 7 turns it into maintenance.
        QTest::newRow("host 7 faulty, monitor 7 under maintenance")
            << QList<Case>{{K::Host, 7, u"不開機"_s, null}, {K::Monitor, 7, null, u"送修"_s}}
            << M{{u"seat 7"_s, maintenance}} << false;
        QTest::newRow("host 12 faulty, monitor 12 in order")
            << QList<Case>{{K::Host, 12, u"風扇異音"_s, null}} << M{{u"seat 12"_s, faulty}} << false;
        // Within one record the maintenance note outranks the fault cause as well.
        QTest::newRow("both notes filled") << QList<Case>{{K::Host, 20, u"藍屏"_s, u"更換記憶體"_s}}
                                           << M{{u"seat 20"_s, maintenance}} << false;
        // Printers have numbers of their own: seat 3 is not listed as changed, so the comparison
        // also fails if this record reaches it.
        QTest::newRow("printer 3 under maintenance, no seat")
            << QList<Case>{{K::Printer, 3, null, u"更換碳粉匣"_s}} << M{{u"printer 3"_s, maintenance}}
            << false;
        QTest::newRow("printer 2 faulty")
            << QList<Case>{{K::Printer, 2, u"卡紙"_s, null}} << M{{u"printer 2"_s, faulty}} << false;
        // An empty text counts like Null, and a date alone makes no case. Group 4 is used in all
        // three tables, so neither seat 4 nor printer 4 may change.
        QTest::newRow("empty or null notes count for nothing, whatever the dates")
            << QList<Case>{{K::Host, 4, null, null, u"2026-12-01"_s},
                           {K::Monitor, 4, u""_s, u""_s, u"2026-12-02"_s},
                           {K::Printer, 4, null, u""_s, u"2026-12-03"_s}}
            << M{} << false;
        // Records of the same device are not ranked but overwrite each other in table order.
        // Maintenance followed by a fault therefore ends as faulty, and the next row, with the two
        // swapped, ends as maintenance.
        QTest::newRow("host 5: maintenance, then only a fault: the last decides")
            << QList<Case>{{K::Host, 5, null, u"更換硬碟"_s}, {K::Host, 5, u"又當機"_s, null}}
            << M{{u"seat 5"_s, faulty}} << false;
        QTest::newRow("host 5: a fault, then maintenance")
            << QList<Case>{{K::Host, 5, u"又當機"_s, null}, {K::Host, 5, null, u"更換硬碟"_s}}
            << M{{u"seat 5"_s, maintenance}} << false;
        // Across host and monitor the rank decides, not the order: the two devices keep separate
        // statuses, and the seat shows maintenance.
        QTest::newRow("host 5 faulty, monitor 5 under maintenance")
            << QList<Case>{{K::Host, 5, u"當機"_s, null}, {K::Monitor, 5, null, u"送修"_s}}
            << M{{u"seat 5"_s, maintenance}} << false;
        QTest::newRow("group 51: host and monitor share the last seat")
            << QList<Case>{{K::Monitor, 51, u"閃爍"_s, null}} << M{{u"seat 51"_s, faulty}} << false;
        // 2.5 goes to seat 2 and the text 3.5 to seat 4, the even neighbour in both cases, while
        // 9.6 simply goes to seat 10. Always rounding a half up would mark seat 3 instead of seat
        // 2.
        QTest::newRow("a fraction goes to the nearest, a half to the even number")
            << QList<Case>{{K::Host, 2.5, u"a"_s, null},
                           {K::Host, u"3.5"_s, u"b"_s, null},
                           {K::Host, 9.6, u"c"_s, null}}
            << M{{u"seat 2"_s, faulty}, {u"seat 4"_s, faulty}, {u"seat 10"_s, faulty}} << true;
        // Records without a place on the map are passed over; the records after them still count.
        QTest::newRow("group numbers without an entry are skipped")
            << QList<Case>{{K::Host, null, u"x"_s, u"x"_s},  {K::Host, 0, u"x"_s, u"x"_s},
                           {K::Host, -1, u"x"_s, u"x"_s},    {K::Host, 52, u"x"_s, u"x"_s},
                           {K::Host, 70000, u"x"_s, u"x"_s}, {K::Printer, 6, u"x"_s, u"x"_s},
                           {K::Printer, 51, u"x"_s, u"x"_s}, {K::Host, 8, u"after them"_s, null}}
            << M{{u"seat 8"_s, faulty}} << false;
        // A text that merely begins with a number is not a number: 7abc must leave seat 7 in
        // order. The skipped records carry both notes, so one that landed on a seat by mistake
        // would show there as maintenance.
        QTest::newRow("texts and fractions without an entry are skipped")
            << QList<Case>{{K::Host, u""_s, u"x"_s, u"x"_s},
                           {K::Host, u"abc"_s, u"x"_s, u"x"_s},
                           {K::Host, u"7abc"_s, u"x"_s, u"x"_s},
                           {K::Monitor, 40000.5, u"x"_s, u"x"_s},
                           {K::Host, 8, u"after them"_s, null}}
            << M{{u"seat 8"_s, faulty}} << true;
    }

    // All records are stored before start(), so the window's first activation already finds them.
    // They go in one by one in row order, which the rows about the last record depend on.
    void mapAfterStart()
    {
        QFETCH(QList<Case>, cases);
        QFETCH(Changes, changed);
        QFETCH(bool, textsInNumbers);
        if (textsInNumbers)
            SKIP_ON_SERVER("a number column of the server holds no text and no fraction");
        ClassroomFixture room;
        for (const Case& c : cases)
            QVERIFY(room.addCase(c.kind, c.group, c.faultCause, c.maintenanceNote, c.faultDate));
        QVERIFY(room.start());
        // Compares all the pictures, so a record that also changes a seat or printer it should not
        // touch fails the row too.
        QCOMPARE(shownMap(room.form()), expectedMap(changed));
        // Mode 1 makes the next activation rescan the tables; mode 2 makes it paint from the
        // registry alone and then go back to 1.
        QCOMPARE(room.registry.activationMode, qint16(1));
        // Every picture comes from the data folder.
        QCOMPARE(QFileInfo(room.form().seatPicture(0)->sourceFile()).absolutePath(),
                 QFileInfo(DataFolder::filePath(inOrder)).absolutePath());
    }

    // Uses the highest number of each kind, where an index off by one would show. Host and monitor
    // 51 share a picture but keep different statuses in the registry. Printer 6 has no entry, and
    // its record must not stop the walk before the end of the table.
    void registryAfterStart()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 51, u"a"_s, null));
        QVERIFY(room.addCase(DeviceKind::Monitor, 51, null, u"b"_s));
        QVERIFY(room.addCase(DeviceKind::Printer, 5, u"c"_s, null));
        QVERIFY(room.addCase(DeviceKind::Printer, 6, u"d"_s, u"e"_s));
        QVERIFY(room.start());
        QCOMPARE(room.registry.hostStatus(51), qint16(Faulty));
        QCOMPARE(room.registry.monitorStatus(51), qint16(UnderMaintenance));
        QCOMPARE(room.registry.printerStatus(5), qint16(Faulty));
        // The main window's record sets are walked to their end, not reopened or rewound.
        QVERIFY(room.form().hostCases().recordset().Eof());
        QVERIFY(room.form().printerCases().recordset().Eof());
    }

    // The registry is changed by hand while the tables stay as they are, so the map tells which of
    // the two an activation used.
    void firstReturnPaintsFromTheRegistryAloneAndLaterReturnsRescan()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 3, null, u"更換主機板"_s));
        QVERIFY(room.start());
        QCOMPARE(room.registry.hostStatus(3), qint16(UnderMaintenance));

        // What the maintenance window's load, a delete (host 3) and a save (monitor 12) leave.
        room.registry.activationMode = 2;
        // The table still holds host 3's maintenance record. If the coming activation rescanned,
        // seat 3 would show maintenance again and the comparison below would fail.
        room.registry.hostStatus(3) = InOrder;
        room.registry.monitorStatus(12) = Faulty;
        QVERIFY(room.comeBack());
        QCOMPARE(shownMap(room.form()), expectedMap({{u"seat 12"_s, faulty}}));
        QCOMPARE(room.registry.activationMode, qint16(1));

        // The next return rescans on top of the registry: the record of host 3 is still in the
        // table, and nothing in the tables speaks for monitor 12, which keeps its entry.
        QVERIFY(room.comeBack());
        // A rescan writes only the entries it finds records for and does not clear the others
        // first. So host 3 goes back to maintenance, and monitor 12 stays faulty without any
        // record.
        QCOMPARE(room.registry.hostStatus(3), qint16(UnderMaintenance));
        QCOMPARE(room.registry.monitorStatus(12), qint16(Faulty));
        QCOMPARE(shownMap(room.form()), expectedMap({{u"seat 3"_s, maintenance}, {u"seat 12"_s, faulty}}));
    }

    // Pictures may not be kept from an earlier activation: the file is removed and later replaced
    // while the window lives, and each return has to show what is on disk then.
    void picturesAreReadFromTheirFilesAtEveryActivation()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Printer, 1, u"卡紙"_s, null));
        QVERIFY(room.start());
        QVERIFY(!room.form().seatPicture(0)->showsPlaceholder());

        // Gone between two activations, also one that does not rescan: the placeholder shows
        // where the file is wanted, the other pictures still load.
        QVERIFY(QFile::remove(DataFolder::filePath(inOrder)));
        // Mode 2 leaves out the rescan, which shows that reading the pictures does not depend on
        // it.
        room.registry.activationMode = 2;
        QVERIFY(room.comeBack());
        QVERIFY(room.form().seatPicture(0)->showsPlaceholder());
        QVERIFY(room.form().seatPicture(50)->showsPlaceholder());
        // The picture still names the file it wanted although the placeholder is shown, so
        // shownFile() alone cannot tell that a file is missing.
        QCOMPARE(ClassroomFixture::shownFile(room.form().seatPicture(0)), inOrder);
        // Printer 1 is faulty and printer 2 in order, so these two lines cover two other files,
        // neither of them removed.
        QVERIFY(!room.form().printerPicture(0)->showsPlaceholder());
        QVERIFY(!room.form().printerPicture(1)->showsPlaceholder());

        // Put back, or replaced by someone's own picture: the next activation shows it.
        QImage own(16, 16, QImage::Format_ARGB32);
        // A new QImage has undefined pixels, so it is filled before it is saved.
        own.fill(Qt::darkGreen);
        QVERIFY(own.save(DataFolder::filePath(inOrder), "ICO"));
        QVERIFY(room.comeBack());
        QVERIFY(!room.form().seatPicture(0)->showsPlaceholder());
        // The size is that of the image just written, which shows that the new file was read.
        QCOMPARE(room.form().seatPicture(0)->picture().size(), QSize(16, 16));
    }

    void mixedRoomScreenshot()
    {
        ClassroomFixture room;
        using K = DeviceKind;
        // Host 18 has both notes and counts as maintenance; each other record has one note, which
        // decides its picture. Every group occurs once per kind, so the storing order plays no
        // part here.
        const QList<Case> cases{
            {K::Host, 3, u"無法開機"_s, null},      {K::Monitor, 7, null, u"更換背光模組"_s},
            {K::Host, 12, u"風扇異音"_s, null},     {K::Host, 18, u"藍屏"_s, u"重灌系統"_s},
            {K::Monitor, 26, u"畫面閃爍"_s, null},  {K::Host, 33, null, u"更換電源供應器"_s},
            {K::Monitor, 44, u"亮點"_s, null},      {K::Host, 50, u"鍵盤失靈"_s, null},
            {K::Monitor, 51, null, u"送原廠"_s},    {K::Printer, 2, u"卡紙"_s, null},
            {K::Printer, 4, null, u"更換定影器"_s},
        };
        for (const Case& c : cases)
            QVERIFY(room.addCase(c.kind, c.group, c.faultCause, c.maintenanceNote));
        QVERIFY(room.start());
        const QStringList expected = expectedMap({{u"seat 3"_s, faulty},
                                                  {u"seat 7"_s, maintenance},
                                                  {u"seat 12"_s, faulty},
                                                  {u"seat 18"_s, maintenance},
                                                  {u"seat 26"_s, faulty},
                                                  {u"seat 33"_s, maintenance},
                                                  {u"seat 44"_s, faulty},
                                                  {u"seat 50"_s, faulty},
                                                  {u"seat 51"_s, maintenance},
                                                  {u"printer 2"_s, faulty},
                                                  {u"printer 4"_s, maintenance}});
        QCOMPARE(shownMap(room.form()), expected);

        const QImage shot = room.form().grab().toImage();
        QCOMPARE(shot.size(), QSize(712, 570));
        // A seat's pixels are those of its picture: faulty and in-order seats look different.
        const QRect seat3 = room.form().seatPicture(2)->geometry();
        // The geometries are used directly as rectangles of the screenshot. That needs the
        // pictures to lie directly on the form and one widget unit to be one image pixel, which
        // the size check above also relies on.
        const QRect seat2 = room.form().seatPicture(1)->geometry();
        QVERIFY(shot.copy(seat3) != shot.copy(seat2));

        // QImage::save() does not create folders, so the path is made first; mkpath() also
        // succeeds when it already exists.
        QVERIFY(QDir().mkpath(TestEngine::screenshotFolder()));
        QVERIFY(shot.save(TestEngine::screenshotFolder() + u"/form1.png"_s));
    }
};

QTEST_MAIN(MapRefresh)
#include "test_map_refresh.moc"
