// The room map as the report's painter paints it, against the main window showing the same
// statuses: at every seat's and printer's picture and number, and at the title, the same pixels.
#include "ClassroomFixture.h"
#include "controls/Label.h"
#include "controls/PictureBox.h"
#include "room/MapPainter.h"
#include "room/RoomDrawing.h"
#include "storage/DataFolder.h"

#include <QPainter>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many pixels of place (in the window's pixels) differ between the window and the map, which
// begins at the window's origin.
int differingPixels(const QImage& window, const QImage& map, const QPoint& origin, const QRect& place)
{
    int count = 0;
    for (int y = place.top(); y <= place.bottom(); ++y) {
        for (int x = place.left(); x <= place.right(); ++x) {
            if (window.pixel(x, y) != map.pixel(x - origin.x(), y - origin.y()))
                ++count;
        }
    }
    return count;
}

} // namespace

class TestMapPainter : public QObject
{
    Q_OBJECT

private slots:
    void paintsWhatTheWindowShows_data()
    {
        QTest::addColumn<QString>("unreadable");
        QTest::newRow("the program's pictures") << QString();
        // The window and the map both show the placeholder in its place.
        QTest::newRow("a picture that cannot be read") << RoomDrawing::faultyPicture();
    }

    // Every status: in order, faulty and under maintenance; a seat shown by its host, by its
    // monitor, by both; printers of each status.
    void paintsWhatTheWindowShows()
    {
        QFETCH(QString, unreadable);
        using K = DeviceKind;
        ClassroomFixture room;
        const QVariant none;
        QVERIFY(room.addCase(K::Host, 3, u"無法開機"_s, none));
        QVERIFY(room.addCase(K::Monitor, 7, u"畫面偏紅"_s, none));
        QVERIFY(room.addCase(K::Host, 12, u"風扇異音"_s, u"更換風扇"_s));
        QVERIFY(room.addCase(K::Monitor, 20, none, u"送原廠"_s));
        QVERIFY(room.addCase(K::Host, 30, u"藍屏"_s, none));
        QVERIFY(room.addCase(K::Monitor, 30, none, u"更換背光"_s));
        QVERIFY(room.addCase(K::Host, 51, u"藍屏"_s, none));
        QVERIFY(room.addCase(K::Printer, 2, u"卡紙"_s, none));
        QVERIFY(room.addCase(K::Printer, 4, none, u"更換定影器"_s));
        if (!unreadable.isEmpty()) {
            QFile file(DataFolder::filePath(unreadable));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write("not a picture") > 0);
        }
        QVERIFY(room.start());
        MainWindow& form = room.form();
        // The fixture shows what it is meant to: the window has every status on its map.
        const QMap<int, QString> seats{
            {3, RoomDrawing::faultyPicture()},       {7, RoomDrawing::faultyPicture()},
            {12, RoomDrawing::maintenancePicture()}, {20, RoomDrawing::maintenancePicture()},
            {30, RoomDrawing::maintenancePicture()}, {51, RoomDrawing::faultyPicture()}};
        for (int k = 0; k < MainWindow::seatCount; ++k)
            QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(k)),
                     seats.value(k + 1, RoomDrawing::inOrderPicture()));
        const QMap<int, QString> printers{{2, RoomDrawing::faultyPicture()},
                                          {4, RoomDrawing::maintenancePicture()}};
        for (int k = 0; k < MainWindow::printerCount; ++k)
            QCOMPARE(ClassroomFixture::shownFile(form.printerPicture(k)),
                     printers.value(k + 1, RoomDrawing::printerInOrderPicture()));
        QCOMPARE(form.seatPicture(2)->showsPlaceholder(), !unreadable.isEmpty());

        const QImage window = form.grab().toImage();
        const MapPainter painter(room.registry);
        const QRect source = painter.sourceRect();
        QVERIFY(QRect(QPoint(0, 0), window.size()).contains(source));
        QImage map(source.size(), window.format());
        {
            QPainter p(&map);
            painter.paint(p);
        }

        // Each place with a pixel around it: a number or a picture painted a pixel off shows.
        const auto differing = [&](const QRect& place) {
            return differingPixels(window, map, source.topLeft(), place.adjusted(-1, -1, 1, 1));
        };
        for (int k = 0; k < MainWindow::seatCount; ++k) {
            QCOMPARE(painter.seatNumberRect(k + 1), form.seatNumber(k)->geometry());
            const int pixels = differing(form.seatPicture(k)->geometry() | form.seatNumber(k)->geometry());
            QVERIFY2(pixels == 0, qPrintable(u"seat %1: %2 pixels differ"_s.arg(k + 1).arg(pixels)));
        }
        for (int k = 0; k < MainWindow::printerCount; ++k) {
            QCOMPARE(painter.printerNumberRect(k + 1), form.printerNumber(k)->geometry());
            const int pixels =
                differing(form.printerPicture(k)->geometry() | form.printerNumber(k)->geometry());
            QVERIFY2(pixels == 0, qPrintable(u"printer %1: %2 pixels differ"_s.arg(k + 1).arg(pixels)));
        }
        QCOMPARE(painter.titleRect(), form.titleLine()->geometry());
        QCOMPARE(differing(form.titleLine()->geometry()), 0);
    }
};

QTEST_MAIN(TestMapPainter)
#include "test_map_painter.moc"
