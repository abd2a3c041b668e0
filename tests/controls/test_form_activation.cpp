// When a Form runs onLoad and onActivate: only a return from another Form counts as activation.
#include "controls/Form.h"

#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

class CountingForm : public Form
{
public:
    int loads = 0;
    int activations = 0;

protected:
    void onLoad() override { ++loads; }
    void onActivate() override { ++activations; }
};

bool activate(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

} // namespace

class FormActivation : public QObject
{
    Q_OBJECT

private slots:
    void firstShowingLoadsThenActivatesOnce()
    {
        CountingForm a;
        QVERIFY(activate(&a));
        QCOMPARE(a.loads, 1);
        QCOMPARE(a.activations, 1);

        // Activated again while it already was the last active Form: nothing new.
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 1);
    }

    void loadRunsOnceEvenWhenCalledBeforeShowing()
    {
        CountingForm a;
        a.load();
        a.load();
        QCOMPARE(a.loads, 1);
        QCOMPARE(a.activations, 0);
        QVERIFY(activate(&a));
        QCOMPARE(a.loads, 1);
        QCOMPARE(a.activations, 1);
    }

    void returnFromAnotherFormActivatesAgain()
    {
        CountingForm a;
        CountingForm b;
        QVERIFY(activate(&a));
        QVERIFY(activate(&b));
        QCOMPARE(b.activations, 1);
        b.hide();
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 2);

        // The other Form shown again after being hidden: its own activation runs once more.
        QVERIFY(activate(&b));
        QCOMPARE(b.activations, 2);
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 3);
    }

    void windowsThatAreNoFormDoNotCount_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("message box") << u"message box"_s;
        QTest::newRow("plain dialog") << u"dialog"_s;
        // Stands for another program: a window the program's activation rule knows nothing of.
        QTest::newRow("window that is no form") << u"window"_s;
    }

    void windowsThatAreNoFormDoNotCount()
    {
        QFETCH(QString, kind);
        CountingForm a;
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 1);

        std::unique_ptr<QWidget> other;
        if (kind == u"message box") {
            auto* box = new QMessageBox(QMessageBox::Warning, u"title"_s, u"prompt"_s, QMessageBox::Ok, &a);
            other.reset(box);
            box->open();
        } else if (kind == u"dialog") {
            auto* dialog = new QDialog(&a);
            other.reset(dialog);
            dialog->open();
        } else {
            other = std::make_unique<QWidget>();
            other->resize(100, 100);
        }
        QVERIFY(activate(other.get()));
        QTRY_COMPARE(QApplication::activeWindow(), other.get());
        other->hide();
        other.reset();
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 1);
    }

    void showingAgainAfterHidingActivates()
    {
        // Switching to a window that is no Form and back does nothing; hiding and showing the
        // form in between makes it a new showing, whose first activation counts.
        CountingForm a;
        QWidget elsewhere;
        elsewhere.resize(100, 100);
        QVERIFY(activate(&a));
        QVERIFY(activate(&elsewhere));
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 1);

        QVERIFY(activate(&elsewhere));
        a.hide();
        QVERIFY(activate(&a));
        QCOMPARE(a.loads, 1);
        QCOMPARE(a.activations, 2);
    }

    void destroyedFormStillCountsAsAnother()
    {
        CountingForm a;
        QVERIFY(activate(&a));
        {
            CountingForm b;
            QVERIFY(activate(&b));
        }
        QVERIFY(activate(&a));
        QCOMPARE(a.activations, 2);
    }
};

QTEST_MAIN(FormActivation)
#include "test_form_activation.moc"
