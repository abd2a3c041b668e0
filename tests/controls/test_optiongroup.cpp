// An option group selects at most one option, allows none, and raises Click at once when code selects one.
#include "controls/OptionButton.h"
#include "controls/OptionGroup.h"

#include <QWidget>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Each test builds its own Fixture, so no selection and no recorded signal carries over from one
// test to the next. The fixture's constructor routes clicked and focusEntered into two lists, and
// the tests compare those lists with selectedIndex() and isSelected() after changes made in code
// or with the mouse.
class OptionGroupSelection : public QObject
{
    Q_OBJECT

private:
    struct Fixture
    {
        // Owns the option buttons as their parent. Declared before the group, it is destroyed
        // after it, so the buttons outlive the group they were added to.
        QWidget window;
        OptionGroup group;
        QList<int> clicks;
        QList<int> focuses;

        Fixture()
        {
            window.resize(400, 60);
            const QStringList captions{u"computer host"_s, u"monitor"_s, u"printer"_s};
            for (int i = 0; i < captions.size(); ++i) {
                auto* button = new OptionButton(&window);
                button->setCaption(captions.at(i));
                // Steps of 130 with a width of 120 put the buttons at x = 10, 140 and 270; the
                // last one ends at 390, inside the window's 400.
                button->setGeometry(10 + i * 130, 10, 120, 30);
                group.add(button);
            }
            // Connected here, the recording runs before a handler that a test connects later.
            QObject::connect(&group, &OptionGroup::clicked, &group, [this](int i) { clicks.append(i); });
            QObject::connect(&group, &OptionGroup::focusEntered, &group,
                             [this](int i) { focuses.append(i); });
        }
        bool show()
        {
            window.show();
            window.activateWindow();
            return QTest::qWaitForWindowActive(&window);
        }
    };

private slots:
    void noneIsSelectedAtFirst()
    {
        Fixture f;
        QCOMPARE(f.group.selectedIndex(), -1);
        for (int i = 0; i < 3; ++i)
            QVERIFY(!f.group.isSelected(i));
    }

    void settingTrueInCodeRaisesClickInsideTheAssignment()
    {
        Fixture f;
        bool inAssignment = false;
        // -2 is neither an option's index nor the -1 for none, so a handler that did not run
        // cannot pass for a result.
        int selectedDuringClick = -2;
        bool othersClearDuringClick = false;
        // Done before the handler below is connected, as inAssignment is still false and its check
        // would fail. It makes the later call a move from option 2 to option 1.
        f.group.setSelected(2, true);
        connect(&f.group, &OptionGroup::clicked, this, [&](int) {
            QVERIFY(inAssignment);
            selectedDuringClick = f.group.selectedIndex();
            othersClearDuringClick = !f.group.isSelected(0) && !f.group.isSelected(2);
        });
        // Drops the click of that first selection, so the list can be compared with the single
        // entry 1.
        f.clicks.clear();

        inAssignment = true;
        f.group.setSelected(1, true);
        inAssignment = false;
        QCOMPARE(f.clicks, QList<int>{1});
        QCOMPARE(selectedDuringClick, 1);
        QVERIFY(othersClearDuringClick);

        // Already selected: nothing is raised.
        inAssignment = true;
        f.group.setSelected(1, true);
        inAssignment = false;
        QCOMPARE(f.clicks, QList<int>{1});
    }

    void settingFalseDeselectsSilentlyAndLeavesNoneSelected()
    {
        Fixture f;
        f.group.setSelected(0, true);
        f.clicks.clear();
        // Clears the selected option 0 first, then 1 and 2, which are clear already; neither case
        // may add a click.
        for (int i = 0; i < 3; ++i)
            f.group.setSelected(i, false);
        QCOMPARE(f.group.selectedIndex(), -1);
        QVERIFY(f.clicks.isEmpty());
    }

    void clickingSelectsAndClickingAgainKeepsIt()
    {
        Fixture f;
        QVERIFY(f.show());
        QTest::mouseClick(f.group(2), Qt::LeftButton);
        QCOMPARE(f.group.selectedIndex(), 2);
        QCOMPARE(f.clicks, QList<int>{2});

        QTest::mouseClick(f.group(2), Qt::LeftButton);
        QCOMPARE(f.group.selectedIndex(), 2);
        QCOMPARE(f.clicks, QList<int>{2});

        QTest::mouseClick(f.group(0), Qt::LeftButton);
        QCOMPARE(f.group.selectedIndex(), 0);
        QVERIFY(!f.group.isSelected(2));
        // The first click selected 2, the second on the same option added nothing, and the third
        // moved the selection to 0.
        QCOMPARE(f.clicks, (QList<int>{2, 0}));
    }

    void aClickHandlerMayDeselectEverything()
    {
        // A kind whose table is empty blanks the window and deselects the option just chosen.
        Fixture f;
        QVERIFY(f.show());
        // This runs while the click on option 1 is still being handled, so the group must not
        // restore 1 after its signal returns.
        connect(&f.group, &OptionGroup::clicked, this, [&](int) {
            for (int i = 0; i < 3; ++i)
                f.group.setSelected(i, false);
        });
        QTest::mouseClick(f.group(1), Qt::LeftButton);
        QCOMPARE(f.group.selectedIndex(), -1);
    }

    void focusIsItsOwnSignal()
    {
        Fixture f;
        QVERIFY(f.show());
        f.focuses.clear(); // the window gave its first option the focus when it opened
        f.group(1)->setFocus(Qt::TabFocusReason);
        QTRY_COMPARE(f.focuses, QList<int>{1});
        QVERIFY(f.clicks.isEmpty());
        QCOMPARE(f.group.selectedIndex(), -1);

        // A click on an unfocused option: focus first, then the click.
        QTest::mouseClick(f.group(2), Qt::LeftButton);
        // Focus on 1 came from setFocus(), focus on 2 from the mouse press; the click list holds 2
        // alone.
        QCOMPARE(f.focuses, (QList<int>{1, 2}));
        QCOMPARE(f.clicks, QList<int>{2});
    }
};

QTEST_MAIN(OptionGroupSelection)
#include "test_optiongroup.moc"
