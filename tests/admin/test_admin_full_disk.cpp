// The admin tool's writes on a disk that fills up: the command fails with status 1 and a message
// naming the target, an existing target keeps its bytes, and nothing of the write is left.
#include "AdminTestSupport.h"
#include "DataFolder.h"
#include "Database.h"
#include "TestSupport.h"

#include <QDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

class TestAdminFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
        SecondConnection setup(DataFolder::databasePath());
        // A classroom's list, smaller than a write buffer: the disk refuses it only at the flush.
        QVERIFY(setup.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100) "
                           u"INSERT INTO \"電腦主機資產\" SELECT i % 51 + 1, '個人電腦', 'PC-' || i, "
                           u"'規格說明' || i, 21800, '2021-08-16', 1, 5 FROM n"_s));
    }
    void cleanup() { m_home.reset(); }

    void aFullDiskFailsTheCommandAndKeepsTheTarget_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("export-assets") << u"export-assets"_s;
        QTest::newRow("backup") << u"backup"_s;
    }

    void aFullDiskFailsTheCommandAndKeepsTheTarget()
    {
        QFETCH(QString, command);
        SmallDisk disk(u"256k"_s);
        if (!disk.isMounted())
            QSKIP(qPrintable(u"cannot mount a small tmpfs here (%1)"_s.arg(disk.whyNot())));
        const QString target = disk.path() + u"/target"_s;
        QVERIFY(writeFile(target, "what was there before"));
        QVERIFY(leaveRoom(disk.path() + u"/ballast"_s, 0));
        const QByteArray database = readFile(DataFolder::databasePath());

        const ToolRun run = runTool({command, u"--force"_s, target});

        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(target)), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QDir::toNativeSeparators(DataFolder::path())), qPrintable(run.err));
        QCOMPARE(readFile(target), QByteArray("what was there before"));
        QCOMPARE(entriesOf(disk.path()), (QStringList{u"ballast"_s, u"target"_s}));
        QCOMPARE(readFile(DataFolder::databasePath()), database);

        // With room again the same command goes through.
        QVERIFY(QFile::remove(disk.path() + u"/ballast"_s));
        QCOMPARE(runTool({command, u"--force"_s, target}).status, 0);
        QVERIFY(readFile(target) != QByteArray("what was there before"));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestAdminFullDisk)
#include "test_admin_full_disk.moc"
