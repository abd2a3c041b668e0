// The admin tool's writes on a disk that fills up: the command fails with status 1 and a message
// naming the target and saying the disk is full, an existing target keeps its bytes, and nothing
// of the write is left.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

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
        QTest::addColumn<QStringList>("command"); // all but the target
        QTest::addColumn<qint64>("room");         // what the disk has left for it
        const QString force = u"--force"_s;
        // With a little room a write goes part of the way before the disk refuses the rest.
        QTest::newRow("export-assets, no room") << QStringList{u"export-assets"_s, force} << qint64(0);
        QTest::newRow("export-assets, a little room")
            << QStringList{u"export-assets"_s, force} << qint64(4096);
        QTest::newRow("backup, no room") << QStringList{u"backup"_s, force} << qint64(0);
        QTest::newRow("history --csv, no room") << QStringList{u"history"_s, force, u"--csv"_s} << qint64(0);
        QTest::newRow("report, no room") << QStringList{u"report"_s, force} << qint64(0);
        QTest::newRow("report, a little room") << QStringList{u"report"_s, force} << qint64(16384);
    }

    void aFullDiskFailsTheCommandAndKeepsTheTarget()
    {
        QFETCH(QStringList, command);
        QFETCH(qint64, room);
        SmallDisk disk(u"256k"_s);
        if (!disk.isMounted())
            QSKIP(qPrintable(u"cannot mount a small tmpfs here (%1)"_s.arg(disk.whyNot())));
        const QString target = disk.path() + u"/target"_s;
        QVERIFY(writeFile(target, "what was there before"));
        QVERIFY(leaveRoom(disk.path() + u"/ballast"_s, room));
        const QByteArray database = readFile(DataFolder::databasePath());

        const ToolRun run = runTool(QStringList(command) << target);

        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(target)), qPrintable(run.err));
        // In the program's words, not the system's ("Unknown error", "No space left on device").
        QVERIFY2(run.err.contains(u"磁碟已滿"_s), qPrintable(run.err));
        QVERIFY2(!run.err.contains(QDir::toNativeSeparators(DataFolder::path())), qPrintable(run.err));
        QCOMPARE(readFile(target), QByteArray("what was there before"));
        QCOMPARE(entriesOf(disk.path()), (QStringList{u"ballast"_s, u"target"_s}));
        QCOMPARE(readFile(DataFolder::databasePath()), database);

        // With room again the same command goes through.
        QVERIFY(QFile::remove(disk.path() + u"/ballast"_s));
        QCOMPARE(runTool(QStringList(command) << target).status, 0);
        QVERIFY(readFile(target) != QByteArray("what was there before"));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

// An application that paints, for the report.
QTEST_MAIN(TestAdminFullDisk)
#include "test_admin_full_disk.moc"
