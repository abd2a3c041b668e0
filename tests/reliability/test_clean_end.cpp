// A clean end of the program, by "END &E" or by closing the main window, after a save: the
// record is in the file and nothing is left beside it (no -journal, -wal or -shm file).
#include "TestSupport.h"
#include "controls/Application.h"
#include "controls/CommandButton.h"
#include "controls/MessageService.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "main_window/MainWindow.h"
#include "main_window/Startup.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window is made inside Startup::run, so the test has no pointer to it and searches the
// top-level widgets. Gives nullptr while there is none, which becomesActive accepts.
MainWindow* mainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<MainWindow*>(w))
            return form;
    }
    return nullptr;
}

bool becomesActive(QWidget* window)
{
    return window && QTest::qWaitForWindowActive(window);
}

} // namespace

class TestCleanEnd : public QObject
{
    Q_OBJECT

private slots:
    // The third row ends the same way as the first but starts from a WAL file, so the final
    // journal_mode check has something to undo.
    void cleanEnd_data()
    {
        QTest::addColumn<QString>("end");
        QTest::addColumn<bool>("walBefore"); // another tool left the file in WAL mode
        QTest::newRow("END &E") << u"button"_s << false;
        QTest::newRow("closing the main window") << u"close"_s << false;
        QTest::newRow("END &E, file left in WAL mode") << u"button"_s << true;
    }

    void cleanEnd()
    {
        QFETCH(QString, end);
        QFETCH(bool, walBefore);
        TemporaryDataHome home;
        // Answers any message at once, so that no message box holds up the run.
        MessageService::setHandler([](const MessageService::Request&) { return MessageService::Answer::Ok; });
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        Database::create(path);
        if (walBefore) {
            // WAL mode is recorded in the file and outlasts this connection, which closes at the
            // end of the block, before the program starts.
            SecondConnection tool(path);
            const auto mode = tool.rows(u"PRAGMA journal_mode = WAL"_s);
            QCOMPARE(mode.at(0).at(0).toString(), u"wal"_s);
        }

        // Set only when every window came up in turn. If one does not, the lambda returns early
        // and the guard ends the run.
        bool steps = false;
        // Queued before Startup::run, since that call does not return until the program ends; the
        // steps run from its event loop.
        QTimer::singleShot(0, [&] {
            MainWindow* form = mainWindow();
            if (!becomesActive(form))
                return;
            QTest::mouseClick(form->maintainButton(), Qt::LeftButton);
            MaintenanceWindow* maintenance = form->maintenanceWindow();
            if (!becomesActive(maintenance))
                return;
            maintenance->appendClicked();
            // Option 1 is the monitor, whose table is read back below.
            maintenance->kindOption(1)->click();
            maintenance->box(0)->setText(u"12"_s);
            maintenance->box(1)->setText(u"2026/12/18"_s);
            maintenance->box(2)->setText(u"螢幕閃爍"_s);
            maintenance->saveClicked();
            maintenance->endClicked();
            if (!becomesActive(form))
                return;
            // Set before the action that ends the program, the last point at which the steps are
            // known to be complete.
            steps = true;
            if (end == u"button"_s)
                QTest::mouseClick(form->endButton(), Qt::LeftButton);
            else
                form->close();
        });
        // The timer belongs to guard, so leaving the function cancels it and it cannot end the run
        // of a later row. Status 99 makes a hang fail the comparison with 0.
        QObject guard;
        QTimer::singleShot(20000, &guard, [] { QCoreApplication::exit(99); });
        QCOMPARE(Startup::run(*qApp), 0);
        QVERIFY(steps);
        MessageService::setHandler({});

        // Looked at before the check connection opens, because a connection to a WAL file can
        // create such files itself.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QVERIFY2(!QFile::exists(path + QLatin1String(suffix)), suffix);
        SecondConnection check(path);
        const auto rows = check.rows(u"SELECT 組別編號, 故障日期, 故障原因 FROM 螢幕維護"_s);
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows.at(0).at(0).toLongLong(), 12);
        // Typed as 2026/12/18 and stored in ISO form.
        QCOMPARE(rows.at(0).at(1).toString(), u"2026-12-18"_s);
        // A file still in WAL mode would answer "wal" here, even to a new connection.
        QCOMPARE(check.rows(u"PRAGMA journal_mode"_s).at(0).at(0).toString(), u"delete"_s);
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestCleanEnd test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_clean_end.moc"
