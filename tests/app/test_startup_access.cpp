// The start of the program with an Access file where the database should be: the question, and
// what yes and no lead to.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "access_import/AccessConversion.h"
#include "access_import/AccessReadProcess.h"
#include "controls/MessageService.h"
#include "main_window/Startup.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QApplication>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

// Puts an Access file where lsm.mdb belongs and follows the start from there. The handler gives
// m_answer to the question and records every request, so m_messages holds the question first and,
// after a yes, the failure or the report second. Each test then compares the file, the folder and
// the returned database with what that answer should lead to.
class TestStartupAccess : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        m_messages.clear();
        // Back to yes each time, so a Cancel chosen by one test does not reach the next.
        m_answer = MessageService::Answer::Ok;
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            // Only a request with OK and Cancel receives the chosen answer; plain notices get Ok
            // even when the test says no.
            return r.buttons == MessageService::Buttons::OkCancel ? m_answer : MessageService::Answer::Ok;
        });
    }
    void cleanup()
    {
        MessageService::setHandler({});
        AccessReadProcess::setHelperProgram({});
        m_home.reset();
    }

    void noLeavesTheFileAsItWas()
    {
        const QString path = DataFolder::databasePath();
        // The length 21 is given because the text starts with a zero byte and would otherwise be
        // cut to nothing. It is 4 + 15 + 2 bytes, and 4075 zeros fill it up to 4096. This much is
        // enough to bring up the question.
        const QByteArray jet4 =
            QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + QByteArray(4075, '\0');
        QVERIFY(writeFile(path, jet4));
        m_answer = MessageService::Answer::Cancel;

        // A no gives a null database and, as the count below shows, no second message.
        QVERIFY(!Startup::openDatabase());

        QCOMPARE(m_messages.size(), 1);
        const MessageService::Request& question = m_messages.first();
        QCOMPARE(question.icon, MessageService::Icon::Question);
        QCOMPARE(question.buttons, MessageService::Buttons::OkCancel);
        QVERIFY2(question.prompt.contains(QDir::toNativeSeparators(path)), qPrintable(question.prompt));
        QCOMPARE(readFile(path), jet4);
        // Not even the pictures are written: the start ends at the no.
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void yesWithAFileThatIsNoClassroomFailsClearly()
    {
        const QString fixture = accessFixture(u"nwind.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString path = DataFolder::databasePath();
        QVERIFY(QFile::copy(fixture, path));
        const QByteArray before = readFile(path);

        // Yes is the answer here, so the conversion is tried and fails; run turns that into exit
        // code 1.
        QCOMPARE(Startup::run(*qApp), 1);

        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.at(0).icon, MessageService::Icon::Question);
        const MessageService::Request& failure = m_messages.at(1);
        QCOMPARE(failure.icon, MessageService::Icon::Critical);
        // The failure has to name a table the classroom needs as well as the file, so that the
        // user can tell what was wrong with it.
        QVERIFY2(failure.prompt.contains(u"電腦主機資產"_s), qPrintable(failure.prompt));
        QVERIFY2(failure.prompt.contains(QDir::toNativeSeparators(path)), qPrintable(failure.prompt));
        QCOMPARE(readFile(path), before);
        // No SQLite file, half written or whole, and nothing else beside the original.
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void yesBringsTheRecordsAcrossAndStarts()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        ReaderOutput output;
        output.jetVersion = 1;
        for (const AccessTable& table : classroomTables())
            output.tables.emplace_back(table);
        const QString reader = standInReader(m_home->root(), output);
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString path = DataFolder::databasePath();
        QVERIFY(copyWritable(fixture, path));
        const QByteArray original = readFile(path);

        std::unique_ptr<Database> db = Startup::openDatabase();

        QVERIFY(db);
        QCOMPARE(m_messages.size(), 2);
        const MessageService::Request& report = m_messages.at(1);
        QVERIFY2(report.prompt.contains(u"電腦主機資產：3 筆"_s), qPrintable(report.prompt));
        QVERIFY2(report.prompt.contains(u"電腦主機維修：2 筆"_s), qPrintable(report.prompt));
        // The converted database now has the old name, and the original lives on unchanged under
        // the kept path.
        QCOMPARE(readFile(AccessConversion::keptOriginalPath(path)), original);
        QVERIFY(QFile::exists(DataFolder::filePath(u"pc04.ico"_s))); // then it starts as usual
        std::unique_ptr<Recordset> hosts = db->OpenRecordset(Schema::assetTable(DeviceKind::Host));
        // Not being at the end right after opening means that at least one host record came
        // across.
        QVERIFY(!hosts->Eof());
    }

    void anAccdbAtStartIsBroughtAcrossToo()
    {
        const QString path = DataFolder::databasePath();
        // This file is part of the tests' own data, so nothing is skipped, and the helper set in
        // init does the reading.
        QVERIFY(QFile::copy(testData(u"classroom-ace.accdb"_s), path));
        const QByteArray original = readFile(path);

        std::unique_ptr<Database> db = Startup::openDatabase();

        QVERIFY(db);
        QCOMPARE(m_messages.size(), 2);
        QCOMPARE(m_messages.at(0).icon, MessageService::Icon::Question);
        QVERIFY2(m_messages.at(1).prompt.contains(u"電腦主機資產：4 筆"_s),
                 qPrintable(m_messages.at(1).prompt));
        QCOMPARE(readFile(AccessConversion::keptOriginalPath(path)), original);
        std::unique_ptr<Recordset> cases = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        // Read from the first record without moving. The text holds a line break and characters
        // that take two UTF-16 units each, which a conversion through a narrower encoding would
        // lose.
        QCOMPARE(cases->Fields(Schema::FaultCause).Value(), QVariant(u"💻 開機後風扇狂轉\r\n罕用字：𥚃𧙗"_s));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QList<MessageService::Request> m_messages;
    MessageService::Answer m_answer = MessageService::Answer::Ok;
};

QTEST_MAIN(TestStartupAccess)
#include "test_startup_access.moc"
