// The main window from its creation to the end of the program: load, first showing, keys, ending.
#include "ClassroomFixture.h"
#include "assets/MapPictures.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/PictureBox.h"
#include "storage/Recordset.h"

#include <QCloseEvent>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Stands for the maintenance window: a window of the program with a closing handling of its own.
class OtherWindow : public Form
{
public:
    int closeEvents = 0;

protected:
    // Counts the request and then passes it on, so the window still closes the way a Form does.
    void closeEvent(QCloseEvent* event) override
    {
        ++closeEvents;
        Form::closeEvent(event);
    }
};

// Runs the event loop until the program ends or a guard ends it with 99; the exit status.
int runUntilEnded(const std::function<void()>& action, int guardMs = 3000)
{
    // The timer is local and is destroyed on return, so a guard that has not fired yet cannot end
    // the next run.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(guardMs);
    // Queued instead of called directly, because exit() has no effect until exec() is running.
    QTimer::singleShot(0, action);
    return QCoreApplication::exec();
}

} // namespace

// Each test builds its own ClassroomFixture, so window, records and registry start afresh. Tests
// about single steps call create(), load() and activateWindow() themselves; the others use
// start().
class MainWindowStart : public QObject
{
    Q_OBJECT

private slots:
    void loadResetsTheRegistryAndNothingElse()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 4, u"當機"_s, null()));
        MainWindow& form = room.create();
        // Set after create() and before load(), so the zeros found later must come from load().
        // The values lie at the ends of the ranges, 1 and 51 for seats and 5 for printers, where a
        // loop one step short would leave them.
        room.registry.hostStatus(1) = 2;
        room.registry.hostStatus(51) = 1;
        room.registry.monitorStatus(51) = 2;
        room.registry.printerStatus(5) = 1;
        room.registry.activationMode = 2;

        form.load();
        QCOMPARE(room.registry.activationMode, qint16(1));
        // Registry entries count from 1, while the window's picture accessors count from 0.
        for (int i = 1; i <= 51; ++i) {
            QCOMPARE(room.registry.hostStatus(i), qint16(0));
            QCOMPARE(room.registry.monitorStatus(i), qint16(0));
        }
        for (int i = 1; i <= 5; ++i)
            QCOMPARE(room.registry.printerStatus(i), qint16(0));
        // Neither the record sources nor the pictures are touched by the load.
        QVERIFY(!form.hostCases().recordset().Eof());
        // seatPicture(3) is seat 4, the one with the recorded case. An empty file name shows that
        // load() has not yet painted that case.
        QVERIFY(ClassroomFixture::shownFile(form.seatPicture(3)).isEmpty());
    }

    void beforeTheFirstActivationEverySeatShowsTheComputer()
    {
        ClassroomFixture room;
        QVERIFY(room.addCase(DeviceKind::Host, 1, u"當機"_s, null()));
        MainWindow& form = room.create();
        form.load();
        const QImage computer = Artwork::computerInOrder();
        const QImage printer = Artwork::printerInOrder();
        for (int k = 0; k < MainWindow::seatCount; ++k)
            QCOMPARE(form.seatPicture(k)->picture(), computer);
        for (int k = 0; k < MainWindow::printerCount; ++k)
            QCOMPARE(form.printerPicture(k)->picture(), printer);
        // Activation is what paints the recorded cases, so it has to come after the pictures have
        // been compared. Seat 1 then changes from the plain computer to the broken one.
        QVERIFY(activateWindow(&form));
        QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(0)), u"broken01.ico"_s);
    }

    void focusStartsOnAssetDetailAndFollowsTheButtons()
    {
        ClassroomFixture room;
        QVERIFY(room.start());
        MainWindow& form = room.form();
        QCOMPARE(QApplication::focusWidget(), form.assetDetailButton());

        // The chain of what takes the focus by Tab: the three buttons, then the grid.
        QList<QWidget*> chain;
        // The focus chain is a ring and includes widgets that are hidden or refuse Tab, hence the
        // policy filter. Were only three widgets to qualify, the walk would come round to the
        // first button again and the comparison would fail.
        for (QWidget* w = form.assetDetailButton(); chain.size() < 4; w = w->nextInFocusChain()) {
            if (w->focusPolicy() & Qt::TabFocus)
                chain.append(w);
        }
        QCOMPARE(chain, (QList<QWidget*>{form.assetDetailButton(), form.maintainButton(), form.endButton(),
                                         form.assetGrid()}));

        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.maintainButton());
        QTest::keyClick(&form, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), form.endButton());
    }

    void accessKeysPressTheirButtons_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("button");
        QTest::newRow("Alt+S") << int(Qt::Key_S) << 1;
        QTest::newRow("Alt+M") << int(Qt::Key_M) << 2;
    }

    void accessKeysPressTheirButtons()
    {
        QFETCH(int, key);
        QFETCH(int, button);
        ClassroomFixture room;
        QVERIFY(room.start());
        // 1 stands for the asset detail button, any other number for the maintain button. Alt+E is
        // left to endingTheProgram, because it needs a running event loop.
        CommandButton* pressed = button == 1 ? room.form().assetDetailButton() : room.form().maintainButton();
        // The spy must be connected before the key is sent, or it would miss the click.
        QSignalSpy clicks(pressed, &QAbstractButton::clicked);
        QTest::keyClick(&room.form(), Qt::Key(key), Qt::AltModifier);
        QCOMPARE(clicks.count(), 1);
    }

    void endingTheProgram_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("END pressed") << u"click"_s;
        QTest::newRow("Alt+E") << u"key"_s;
        QTest::newRow("closed from the frame") << u"frame"_s;
    }

    void endingTheProgram()
    {
        QFETCH(QString, way);
        ClassroomFixture room;
        QVERIFY(room.start());
        MainWindow& form = room.form();
        // With a second window open, closing the main window does not close the last one. The
        // program therefore has to end by the main window's own doing, not by Qt's rule of
        // quitting with the last window.
        OtherWindow other;
        other.resize(100, 100);
        other.show();
        // Showing the other window may have taken the activation, and access keys work only in the
        // active window.
        QVERIFY(activateWindow(&form));

        const int status = runUntilEnded([&] {
            if (way == u"click")
                QTest::mouseClick(form.endButton(), Qt::LeftButton);
            else if (way == u"key")
                QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
            else
                form.close();
        });
        // 0 comes from the program's own ending; had nothing ended it, the guard would have
        // returned 99.
        QCOMPARE(status, 0);
        // At once: no other window was asked to close.
        QCOMPARE(other.closeEvents, 0);
    }

    void aDisabledWindowTakesNoKeys()
    {
        // As while the maintenance window is up.
        ClassroomFixture room;
        QVERIFY(room.start());
        MainWindow& form = room.form();
        QSignalSpy clicks(form.assetDetailButton(), &QAbstractButton::clicked);
        // Here the guard is meant to run out, so its time is cut to 300 ms to keep the test short.
        const int status = runUntilEnded(
            [&] {
                form.setEnabled(false);
                QTest::keyClick(&form, Qt::Key_E, Qt::AltModifier);
                QTest::keyClick(&form, Qt::Key_S, Qt::AltModifier);
                QTest::mouseClick(form.endButton(), Qt::LeftButton);
            },
            300);
        // 99 is the wanted result: neither Alt+E nor the click on END has ended the program.
        QCOMPARE(status, 99);
        QCOMPARE(clicks.count(), 0);
    }

private:
    // An invalid QVariant for the last argument of addCase. It is a plain private function, not a
    // slot, so Qt Test does not run it as a test.
    static QVariant null() { return QVariant(); }
};

QTEST_MAIN(MainWindowStart)
#include "test_main_window_start.moc"
