// A picture file of the map replaced by garbage, cut short or removed while the program runs: the
// next activation of the main window shows the placeholder there, paints, and goes on.
#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "controls/Form.h"
#include "controls/MessageService.h"
#include "controls/PictureBox.h"
#include "main_window/MainWindow.h"
#include "main_window/Startup.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QFile>
#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

bool makeActive(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

void spoil(const QString& name, const QString& how)
{
    const QString path = DataFolder::filePath(name);
    if (how == u"removed"_s) {
        QVERIFY(QFile::remove(path));
        return;
    }
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    if (how == u"cut short"_s) {
        bytes.truncate(bytes.size() / 3);
    } else {
        QRandomGenerator random(7);
        for (char& c : bytes)
            c = char(random.bounded(256u));
    }
    QVERIFY(file.resize(0));
    QVERIFY(file.seek(0));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class TestPictureFiles : public QObject
{
    Q_OBJECT

private slots:
    void spoiledWhileRunning_data()
    {
        // placeholders: none of the pictures can be read any more. A picture cut short may still
        // be read in part (Qt reads what a bitmap's rows hold), which is fine as long as nothing
        // breaks.
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("placeholders");
        QTest::newRow("replaced by garbage") << u"garbage"_s << true;
        QTest::newRow("cut short") << u"cut short"_s << false;
        QTest::newRow("removed") << u"removed"_s << true;
    }

    void spoiledWhileRunning()
    {
        QFETCH(QString, how);
        QFETCH(bool, placeholders);
        TemporaryDataHome home;
        MessageService::setHandler([](const MessageService::Request&) { return MessageService::Answer::Ok; });
        std::unique_ptr<Database> db = Startup::openDatabase(); // writes the four pictures
        QVERIFY(db);
        {
            // Seat 5 faulty and printer 2 under maintenance, so that every picture is in use.
            auto hosts = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
            auto printers = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Printer));
            for (auto [rs, group, field] : {std::tuple{hosts.get(), 5, Schema::FaultCause},
                                            std::tuple{printers.get(), 2, Schema::MaintenanceNote}}) {
                db->BeginTrans();
                rs->AddNew();
                rs->Fields(Schema::GroupNumber).setValue(QString::number(group));
                rs->Fields(field).setValue(u"x"_s);
                rs->Update();
                db->CommitTrans();
            }
        }
        StatusRegistry registry;
        MainWindow form(*db, registry);
        form.load();
        QVERIFY(makeActive(&form));
        QTRY_VERIFY(!form.seatPicture(0)->sourceFile().isEmpty());
        for (int i = 0; i < MainWindow::seatCount; ++i)
            QVERIFY(!form.seatPicture(i)->showsPlaceholder());

        for (const QString& name : {u"pc04.ico"_s, u"broken01.ico"_s, u"maintain01.ico"_s, u"print.bmp"_s})
            spoil(name, how);
        Form other;
        other.resize(200, 100);
        QVERIFY(makeActive(&other));
        other.hide();
        QVERIFY(makeActive(&form));

        // Every picture was read again; one that could not be shows the placeholder, and the
        // window still paints.
        QTRY_VERIFY(form.seatPicture(1)->showsPlaceholder());
        if (placeholders) {
            for (int i = 0; i < MainWindow::seatCount; ++i)
                QVERIFY2(form.seatPicture(i)->showsPlaceholder(),
                         qPrintable(form.seatPicture(i)->objectName()));
            for (int i = 0; i < MainWindow::printerCount; ++i)
                QVERIFY2(form.printerPicture(i)->showsPlaceholder(),
                         qPrintable(form.printerPicture(i)->objectName()));
        }
        QVERIFY(form.seatPicture(4)->sourceFile().endsWith(u"broken01.ico"_s));
        QVERIFY(form.printerPicture(1)->sourceFile().endsWith(u"maintain01.ico"_s));
        QVERIFY(!form.grab().isNull());
        QCOMPARE(registry.hostStatus(5), qint16(Faulty));
        MessageService::setHandler({});
    }
};

QTEST_MAIN(TestPictureFiles)
#include "test_picture_files.moc"
