// A database the program may read but not write: it starts, shows the records, and a save or a
// delete says that it cannot write, without a crash and without a byte of the file changing.
#include "ReliabilitySupport.h"
#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "controls/MessageService.h"
#include "controls/OptionButton.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "main_window/MainWindow.h"
#include "main_window/Startup.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace ReliabilitySupport;

namespace {

// Checks refusal of writes at two levels: the data layer on a file opened in read-only mode, and
// the whole program on a file whose permissions forbid writing. Each test first builds a database
// with one maintenance record while writing is still possible, then takes the file's bytes, tries
// the writes, closes the database and compares the bytes. The window test counts the messages
// collected by the handler that init installs, so the order of its clicks and clears matters.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool isCannotWrite(const MessageService::Request& message)
{
    // Both fragments are required, "cannot write" and "read-only", so a message about some other
    // failure does not pass.
    return message.prompt.contains(u"無法寫入"_s) && message.prompt.contains(u"唯讀"_s);
}

} // namespace

class TestReadOnly : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_messages.clear();
        // Answers Ok to everything, so a question such as the one before a delete is accepted and
        // the write is really attempted.
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            return MessageService::Answer::Ok;
        });
    }
    void cleanup() { MessageService::setHandler({}); }

    void dataLayerRefusesEveryWrite()
    {
        TemporaryDataHome home;
        const QString path = home.root() + u"/lsm.mdb"_s;
        Database::create(path);
        {
            auto db = Database::open(path);
            auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
            saveSerial(*db, *rs, 7);
        }
        // Taken after the writing connection has closed, so the bytes are those of a file at rest.
        const QByteArray before = bytesOf(path);
        auto db = Database::open(path, Database::OpenMode::ReadOnly);
        auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        QVERIFY(!rs->Eof());
        // Edit and Delete need a current record, which the Eof check above has established.
        const std::function<void()> writes[] = {[&] { db->BeginTrans(); }, [&] { rs->AddNew(); },
                                                [&] { rs->Edit(); }, [&] { rs->Delete(); }};
        for (const auto& write : writes) {
            try {
                write();
                QFAIL("a write on a read-only database went through");
            } catch (const AppError& e) {
                QCOMPARE(e.number(), int(ErrorNumber::ReadOnly));
                QVERIFY2(e.description().contains(u"無法寫入"_s), qPrintable(e.description()));
            }
            db->Rollback(); // as the handlers do; with nothing open it does nothing
        }
        // The refused calls leave the recordset on its record: serial 7 gives group number 7 % 51
        // + 1 = 8.
        QVERIFY(!rs->Eof());
        QCOMPARE(rs->Fields(Schema::GroupNumber).Value(), QVariant(qlonglong(7 % 51 + 1)));
        // The recordset goes before its database, and both before the comparison, so a write made
        // while closing would show too.
        rs.reset();
        db.reset();
        QCOMPARE(bytesOf(path), before);
    }

    // The whole program on a file whose mode forbids writing, as a user who is bound by it.
    void programOnAFileItCannotWrite()
    {
        std::unique_ptr<TemporaryDataHome> home;
        // When set, the data home is already prepared: creating the file, removing its write
        // permission and the rerun are all skipped, and the checks further down run directly.
        const QByteArray prepared = qgetenv("CLASSROOM_TEST_DATA_HOME");
        if (!prepared.isEmpty()) {
            qputenv("XDG_DATA_HOME", prepared);
        } else {
            home = std::make_unique<TemporaryDataHome>();
            QVERIFY(DataFolder::ensureExists());
            Database::create(DataFolder::databasePath());
            {
                auto db = Database::open(DataFolder::databasePath());
                auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
                saveSerial(*db, *rs, 6); // host 7, under maintenance
            }
            // The pictures the start would write, so that the unprivileged start need write none.
            Startup::openDatabase().reset();
            // Must follow the start above, which still needs to write into the folder.
            QVERIFY(QFile::setPermissions(DataFolder::databasePath(),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            if (runningAsRoot()) {
                const Rerun rerun = rerunUnprivileged(u"programOnAFileItCannotWrite"_s, home->root());
                // A rerun that could not start skips the test; one that ran must report no problem
                // and exit with 0. The process running as root then returns without doing the
                // checks below itself.
                if (!rerun.ran)
                    QSKIP(qPrintable(u"running as root, which writes any file: %1"_s.arg(rerun.whyNot)));
                QVERIFY2(rerun.whyNot.isEmpty(), qPrintable(rerun.whyNot));
                QCOMPARE(rerun.exitCode, 0);
                return;
            }
        }
        const QString path = DataFolder::databasePath();
        QVERIFY(!QFileInfo(path).isWritable());
        const QByteArray before = bytesOf(path);

        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, MessageService::Icon::Warning);
        // The start's one warning is dropped here, so the counts below begin at zero.
        m_messages.clear();

        StatusRegistry registry;
        {
            MainWindow form(*db, registry);
            form.load();
            form.show();
            QVERIFY(QTest::qWaitForWindowActive(&form));
            // The records are shown: host 7 is under maintenance on the map.
            QTRY_VERIFY(form.seatPicture(6)->sourceFile().endsWith(u"maintain01.ico"_s));

            form.maintainClicked();
            MaintenanceWindow* maintenance = form.maintenanceWindow();
            QVERIFY(maintenance);
            QVERIFY(QTest::qWaitForWindowActive(maintenance));
            QCOMPARE(maintenance->box(0)->text(), u"7"_s);

            // A modification saved: the save says it cannot write.
            maintenance->modifyClicked();
            maintenance->box(2)->setText(u"改過的故障原因"_s);
            maintenance->saveClicked();
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(isCannotWrite(m_messages.last()), qPrintable(m_messages.last().prompt));
            // The refused save has not altered the status held in memory either.
            QCOMPARE(registry.hostStatus(7), qint16(UnderMaintenance));

            // A delete: asked, then told it cannot write.
            maintenance->cancelClicked();
            maintenance->deleteClicked();
            // One message from the save, then the delete's question and its refusal: 1 + 2 = 3.
            QCOMPARE(m_messages.size(), 3);
            QVERIFY2(isCannotWrite(m_messages.last()), qPrintable(m_messages.last().prompt));
            QCOMPARE(maintenance->box(0)->text(), u"7"_s);

            // An append the same way.
            maintenance->appendClicked();
            maintenance->kindOption(0)->click();
            maintenance->box(0)->setText(u"12"_s);
            maintenance->box(1)->setText(u"2026/12/18"_s);
            maintenance->saveClicked();
            QCOMPARE(m_messages.size(), 4);
            QVERIFY2(isCannotWrite(m_messages.last()), qPrintable(m_messages.last().prompt));
            maintenance->endClicked();
        }
        // The window, which uses the database by reference, is gone by the end of the block above,
        // so the database can close before the bytes are compared.
        db.reset();
        QCOMPARE(bytesOf(path), before);
        QVERIFY(!QFile::exists(path + u"-journal"_s));
    }

private:
    QList<MessageService::Request> m_messages;
};

QTEST_MAIN(TestReadOnly)
#include "test_read_only.moc"
