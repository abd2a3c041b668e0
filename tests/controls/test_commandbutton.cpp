// A button's access key presses it at once while its window takes input; its colour and picture are drawn.
#include "controls/CommandButton.h"
#include "room/Twips.h"

#include <QSignalSpy>
#include <QWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Checks access keys by sending Alt+E to a window that holds two buttons and counting the clicks
// raised, and checks drawing by reading pixels from rendered buttons. Each test builds its own
// fixture. The key tests show the window first, while the drawing test renders the buttons
// unshown.
class CommandButtonKeys : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // Declared before the buttons because members are initialised in that order, and the
        // buttons need their parent. As children they are deleted with the window.
        QWidget window;
        CommandButton* save = new CommandButton(&window);
        CommandButton* end = new CommandButton(&window);

        Fixture()
        {
            window.resize(300, 100);
            save->setCaption(u"save &S"_s);
            save->setGeometry(10, 10, 100, 35);
            end->setCaption(u"END &E"_s);
            end->setGeometry(150, 10, 100, 35);
        }
        // Shortcuts are matched only in an active window, so a key test must stop when this
        // returns false.
        bool show()
        {
            window.show();
            window.activateWindow();
            return QTest::qWaitForWindowActive(&window);
        }
    };

private slots:
    void accessKeyPressesTheButtonAtOnce()
    {
        Fixture f;
        QVERIFY(f.show());
        // Holds as long as END is not the focus widget, so the focus found on it later must come
        // from the access key.
        QVERIFY(f.save->hasFocus() || f.window.focusWidget() != f.end);
        QSignalSpy clicks(f.end, &QAbstractButton::clicked);
        QTest::keyClick(&f.window, Qt::Key_E, Qt::AltModifier);
        // No waiting: the click happened inside the key press.
        QCOMPARE(clicks.count(), 1);
        QVERIFY(f.end->hasFocus());
    }

    void accessKeyDoesNothingWhileTheButtonCannotBeUsed_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("window disabled") << u"window disabled"_s;
        QTest::newRow("button hidden") << u"button hidden"_s;
    }

    void accessKeyDoesNothingWhileTheButtonCannotBeUsed()
    {
        QFETCH(QString, state);
        Fixture f;
        QVERIFY(f.show());
        if (state == u"window disabled")
            f.window.setEnabled(false);
        else
            f.end->hide();
        QSignalSpy clicks(f.end, &QAbstractButton::clicked);
        QTest::keyClick(&f.window, Qt::Key_E, Qt::AltModifier);
        QTest::qWait(150); // long enough for a delayed click to have fired
        QCOMPARE(clicks.count(), 0);
    }

    void backgroundColourAndPictureAreDrawn()
    {
        Fixture f;
        f.end->setBackColor(0x00FF80FF);
        QImage picture(20, 10, QImage::Format_ARGB32);
        picture.fill(Qt::blue);
        f.save->setBackColor(0x00FF80FF);
        f.save->setCaption(QString()); // nothing drawn over the picture
        f.save->setPicture(picture);

        const QImage plain = f.end->grab().toImage();
        QCOMPARE(plain.pixelColor(6, 6), vbColor(0x00FF80FF));
        QCOMPARE(plain.pixelColor(6, 6), QColor(255, 128, 255));

        // Centred in the 100 by 35 face, a 20 by 10 picture spans about x 40 to 59, so (50, 17)
        // falls on it and (6, 6) on the colour around it.
        const QImage withPicture = f.save->grab().toImage();
        QCOMPARE(withPicture.pixelColor(50, 17), QColor(Qt::blue)); // centre of the face
        QCOMPARE(withPicture.pixelColor(6, 6), QColor(255, 128, 255));
    }
};

QTEST_MAIN(CommandButtonKeys)
#include "test_commandbutton.moc"
