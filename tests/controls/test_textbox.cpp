// A text box raises Change once for every real change of its text, typed or set in code, and only then.
#include "controls/CommandButton.h"
#include "controls/TextBox.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

// Lets the enum travel in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(TextBox::Lines)

class TextBoxChange : public QObject
{
    Q_OBJECT

private:
    // Private but not a slot, so Qt Test does not run it as a test. Each _data slot calls it,
    // which makes the matching test run once per kind of box.
    void addLineKinds()
    {
        QTest::addColumn<TextBox::Lines>("lines");
        QTest::newRow("one line") << TextBox::Lines::Single;
        QTest::newRow("several lines") << TextBox::Lines::Multi;
    }

private slots:
    // Typing in a box must not take the window's access keys away: Alt and a letter still press
    // the button, and the box keeps its text.
    void accessKeysWorkWhileABoxHasTheFocus_data() { addLineKinds(); }
    void accessKeysWorkWhileABoxHasTheFocus()
    {
        QFETCH(TextBox::Lines, lines);
        QWidget window;
        TextBox box(&window, lines);
        CommandButton button(&window);
        button.setCaption(u"save &S"_s);
        button.move(0, 100);
        int clicks = 0;
        connect(&button, &QAbstractButton::clicked, this, [&] { ++clicks; });
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // The access key has to get past the editor that holds the focus, so the test waits until
        // the editor really has it.
        box.editor()->setFocus();
        QTRY_VERIFY(box.editor()->hasFocus());

        // The 7 goes in first, so the last check shows both that Alt+S typed no letter and that it
        // removed nothing.
        QTest::keyClicks(box.editor(), u"7"_s);
        QTest::keyClick(box.editor(), Qt::Key_S, Qt::AltModifier);
        // A button pressed by its access key animates the press, and clicked may follow a moment
        // later; hence the retry.
        QTRY_COMPARE(clicks, 1);
        QCOMPARE(box.text(), u"7"_s);
    }

    void settingInCodeRaisesChangeInsideTheSetter_data() { addLineKinds(); }
    void settingInCodeRaisesChangeInsideTheSetter()
    {
        QFETCH(TextBox::Lines, lines);
        TextBox box(nullptr, lines);
        bool inSetter = false;
        QStringList seen;
        // The handler reads text() during the signal, so the box must already hold the new value
        // when it raises it.
        connect(&box, &TextBox::changed, this, [&] {
            QVERIFY(inSetter);
            seen.append(box.text());
        });

        inSetter = true;
        box.setText(u"12"_s);
        inSetter = false;
        QCOMPARE(seen, QStringList{u"12"_s});

        // The same text again, and an empty box emptied again: no change, nothing raised.
        inSetter = true;
        box.setText(u"12"_s);
        // The first of these two calls turns "12" into an empty text and is a change; the second
        // finds the box empty and is none.
        box.setText(QString());
        box.setText(QString());
        inSetter = false;
        QCOMPARE(seen, (QStringList{u"12"_s, QString()}));
    }

    void replacingOneTextByAnotherRaisesOnce_data() { addLineKinds(); }
    void replacingOneTextByAnotherRaisesOnce()
    {
        // A plain-text edit clears before it inserts; that passing empty state is no change.
        QFETCH(TextBox::Lines, lines);
        TextBox box(nullptr, lines);
        box.setText(u"first record"_s);
        // Created after the first text is set, so it counts the replacement alone.
        QSignalSpy changes(&box, &TextBox::changed);
        box.setText(u"second record"_s);
        QCOMPARE(changes.count(), 1);
        QCOMPARE(box.text(), u"second record"_s);
    }

    void typingRaisesChangePerRealChange_data() { addLineKinds(); }
    void typingRaisesChangePerRealChange()
    {
        QFETCH(TextBox::Lines, lines);
        TextBox box(nullptr, lines);
        QStringList seen;
        connect(&box, &TextBox::changed, this, [&] { seen.append(box.text()); });

        // The keys go to the TextBox itself, not to editor(), and must still end up in the text.
        QTest::keyClicks(&box, u"12"_s);
        QCOMPARE(seen, (QStringList{u"1"_s, u"12"_s}));

        QTest::keyClick(&box, Qt::Key_Backspace);
        QCOMPARE(seen.last(), u"1"_s);
        // The three entries are "1", "12" and, after the backspace, "1" again.
        QCOMPARE(seen.size(), 3);
    }

    void typingOverASelectionWithTheSameTextRaisesNothing_data() { addLineKinds(); }
    void typingOverASelectionWithTheSameTextRaisesNothing()
    {
        QFETCH(TextBox::Lines, lines);
        TextBox box(nullptr, lines);
        box.setText(u"7"_s);
        QSignalSpy changes(&box, &TextBox::changed);
        // Selects the 7, so the next key replaces it with an equal 7. The text may be empty in
        // between, but it ends as it began and nothing may be raised.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&box, u"7"_s);
        QCOMPARE(box.text(), u"7"_s);
        QCOMPARE(changes.count(), 0);
    }

    void severalLinesKeepTheirBreaks()
    {
        TextBox box(nullptr, TextBox::Lines::Multi);
        QVERIFY(box.isMultiLine());
        box.setText(u"line one\nline two"_s);
        QCOMPARE(box.text(), u"line one\nline two"_s);
        auto* editor = qobject_cast<QPlainTextEdit*>(box.editor());
        QVERIFY(editor);
        // Two short lines need no scrolling, so this shows that the bar does not depend on the
        // length of the text.
        QCOMPARE(editor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    }
};

QTEST_MAIN(TextBoxChange)
#include "test_textbox.moc"
