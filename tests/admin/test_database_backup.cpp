// Backups through SQLite while another connection writes: always one committed state, rowids kept;
// a target that cannot be replaced is left as it was.
#include "AdminTestSupport.h"
#include "FaultVfs.h"
#include "HeldFile.h"
#include "TestSupport.h"
#include "admin/DatabaseBackup.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

// Reads the rowids through a connection of its own, so the file is seen as any other program would
// see it. They come back ascending, which lets callers compare them with an exact list.
std::vector<qint64> rowidsOf(const QString& file, const QString& table)
{
    SecondConnection check(file);
    std::vector<qint64> rowids;
    // Without ORDER BY, SQLite promises no order. The quotes around %1 carry the Chinese table
    // names; a name with a double quote in it would break the statement.
    for (const auto& row : check.rows(u"SELECT rowid FROM \"%1\" ORDER BY rowid"_s.arg(table)))
        rowids.push_back(row.at(0).toLongLong());
    return rowids;
}

} // namespace

// Each test starts with a newly created database in a temporary home. Copies go to the home's root
// or, for some refusals, to names beside the database, and are judged by reading the files back.
class TestDatabaseBackup : public QObject
{
    Q_OBJECT

private slots:
    // The order matters: the home comes first, then the data folder, then the database that is
    // created in it.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
    }
    void cleanup() { m_home.reset(); }

    // Takes one copy while a transaction is open and one after its commit; the two must differ by
    // exactly the row that transaction added.
    void aBackupHoldsWhatWasCommittedAndNothingElse()
    {
        const QString database = DataFolder::databasePath();
        SecondConnection writer(database);
        QVERIFY(writer.exec(u"INSERT INTO \"螢幕維護\" (\"組別編號\") VALUES (1), (2), (3)"_s));
        // Leaves rowids 1 and 3. The next insert takes the highest rowid plus one, so it becomes 4
        // and does not fill the gap.
        QVERIFY(writer.exec(u"DELETE FROM \"螢幕維護\" WHERE rowid = 2"_s));
        // IMMEDIATE takes the write lock at once yet still lets others read, so the copy below
        // runs beside a pending write.
        QVERIFY(writer.exec(u"BEGIN IMMEDIATE"_s));
        QVERIFY(writer.exec(u"INSERT INTO \"螢幕維護\" (\"組別編號\") VALUES (4)"_s));

        const QString during = m_home->root() + u"/during.mdb"_s;
        DatabaseBackup::copy(database, during);
        QVERIFY(writer.exec(u"COMMIT"_s));
        const QString after = m_home->root() + u"/after.mdb"_s;
        DatabaseBackup::copy(database, after);

        // The gap stays a gap: record order and identity are the rowid.
        QCOMPARE(rowidsOf(during, u"螢幕維護"_s), (std::vector<qint64>{1, 3}));
        QCOMPARE(rowidsOf(after, u"螢幕維護"_s), (std::vector<qint64>{1, 3, 4}));
        QVERIFY(Database::open(after));
        QCOMPARE(entriesOf(m_home->root()).filter(u".partial"_s), QStringList());
    }

    // One thread commits 300 rows one at a time while this one copies the database over and over.
    // The table starts empty, so a copy holding n rows must have exactly the rowids 1 to n.
    void backupsWhileAnotherConnectionKeepsWriting()
    {
        const QString database = DataFolder::databasePath();
        std::atomic<bool> failed = false;
        // The flag is captured by reference and written in the thread, so it is read only after
        // wait() below. The connection is opened inside the thread because Qt allows its use only
        // in the thread that made it.
        QThread* writer = QThread::create([database, &failed] {
            const QString name = u"writer"_s;
            {
                // The inner block destroys the connection and its query before removeDatabase(),
                // which otherwise warns that the connection is still in use.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
                db.setDatabaseName(database);
                // An insert that meets a copy's read lock waits up to ten seconds instead of
                // failing at once.
                db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=10000"_s);
                failed = !db.open();
                QSqlQuery insert(db);
                failed = failed || !insert.prepare(u"INSERT INTO \"電腦主機資產\" (\"組別\") VALUES (?)"_s);
                // No transaction is opened, so each insert commits by itself and every row count
                // from 0 to 300 is a committed state. The first failure ends the loop.
                for (int i = 1; i <= 300 && !failed; ++i) {
                    insert.addBindValue(i);
                    failed = !insert.exec();
                }
                insert.finish();
                db.close();
            }
            QSqlDatabase::removeDatabase(name);
        });
        writer->start();
        std::size_t last = 0;
        int taken = 0;
        // The second condition gives at least one copy even when the writer has finished before
        // the first check.
        while (!writer->isFinished() || taken == 0) {
            const QString copy = m_home->root() + u"/copy-%1.mdb"_s.arg(++taken);
            DatabaseBackup::copy(database, copy);
            // Every copy is some committed state: the first n rows, n never going back.
            const std::vector<qint64> rowids = rowidsOf(copy, u"電腦主機資產"_s);
            for (std::size_t i = 0; i < rowids.size(); ++i)
                QCOMPARE(rowids[i], qint64(i + 1));
            // Equal sizes are allowed: two copies may fall between the same two commits.
            QVERIFY(rowids.size() >= last);
            last = rowids.size();
        }
        writer->wait();
        delete writer;
        QVERIFY(!failed);
        QVERIFY(taken >= 1);
    }

    void refused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("said");
        QTest::newRow("an Access file at the database's place") << u"access"_s << u"import-access"_s;
        QTest::newRow("a file already at the target") << u"existing"_s << u"已經存在"_s;
        QTest::newRow("the database itself as the target") << u"itself"_s << u"本身"_s;
        QTest::newRow("its journal as the target") << u"journal"_s << u"日誌檔"_s;
        QTest::newRow("the Access original kept as the target") << u"kept"_s << u"原始資料庫"_s;
    }

    // Each row's "what" picks the scene and "said" is a piece of the message expected. A word
    // without a branch of its own, as "itself" is, makes the database its own target.
    void refused()
    {
        QFETCH(QString, what);
        QFETCH(QString, said);
        const QString database = DataFolder::databasePath();
        QString target = m_home->root() + u"/backup.mdb"_s;
        if (what == u"access"_s) {
            QFile::remove(database);
            QVERIFY(writeFile(database, jetFileStart()));
        } else if (what == u"existing"_s) {
            QVERIFY(writeFile(target, "an older backup"));
        } else if (what == u"journal"_s) {
            target = database + u"-journal"_s;
        } else if (what == u"kept"_s) {
            target = database + u".access"_s;
            QVERIFY(writeFile(target, "the Access file converted"));
        } else {
            target = database;
        }
        // Read after the scene is set, so the comparison at the end covers the files just written
        // as well.
        const QByteArray targetBefore = readFile(target);
        const QByteArray databaseBefore = readFile(database);
        try {
            DatabaseBackup::copy(database, target);
            QFAIL("the backup was not refused");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(said), qPrintable(e.description()));
        }
        QCOMPARE(readFile(target), targetBefore);
        QCOMPARE(readFile(database), databaseBefore);
    }

    void aTargetThatCannotBeReplaced_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<HeldFile::Sharing>("sharing");
        QTest::newRow("read-only") << true << HeldFile::Sharing::Nothing;
        QTest::newRow("held, sharing nothing") << false << HeldFile::Sharing::Nothing;
        QTest::newRow("held, sharing reading") << false << HeldFile::Sharing::Reading;
        QTest::newRow("held, sharing reading and writing") << false << HeldFile::Sharing::ReadingAndWriting;
    }

    // The copy is asked to replace an existing file. On Windows that must fail with the old backup
    // intact; elsewhere only the read-only row runs, and there the replacement succeeds.
    void aTargetThatCannotBeReplaced()
    {
        QFETCH(bool, readOnly);
        QFETCH(HeldFile::Sharing, sharing);
#ifndef Q_OS_WIN
        if (!readOnly)
            QSKIP("share modes are Windows': elsewhere a file open in another program keeps nobody out");
#endif
        const QString target = m_home->root() + u"/backup.mdb"_s;
        QVERIFY(writeFile(target, "an older backup"));
        const QStringList before = entriesOf(m_home->root());

        // Kept outside the block so that it can be examined once the file is no longer held.
        std::optional<AppError> failure;
        {
            // Filled only for the held rows. It is destroyed at the end of the block, before the
            // target is read again below.
            std::optional<HeldFile> held;
            if (readOnly)
                QVERIFY(
                    QFile::setPermissions(target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
            else
                held.emplace(target, sharing);
            try {
                // The third argument permits replacing an existing target; without it the copy is
                // refused, as the "existing" case of refused() checks.
                DatabaseBackup::copy(DataFolder::databasePath(), target, true);
            } catch (const AppError& e) {
                failure = e;
            }
        }
        // Windows does not delete a read-only file, so write permission is given back before the
        // temporary home is removed.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
#ifndef Q_OS_WIN
        // A rename asks only the folder: the read-only file is replaced, as by any rename there.
        QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
        QVERIFY(Database::open(target));
        return;
#endif
        QVERIFY(failure);
        QVERIFY2(failure->description().contains(u"「%1」"_s.arg(QDir::toNativeSeparators(target))),
                 qPrintable(failure->description()));
        if (readOnly)
            QVERIFY2(failure->description().contains(u"唯讀"_s), qPrintable(failure->description()));
        QCOMPARE(readFile(target), QByteArray("an older backup"));
        QCOMPARE(entriesOf(m_home->root()), before); // the copy made beside it is gone
    }

    // A writer killed half way left its journal, which a user who may not write the database or
    // the journal cannot roll back: the message names the journal, not the target, which is not made.
    void aJournalThatCannotBeRolledBack_data()
    {
        QTest::addColumn<bool>("journalOnly");
        QTest::newRow("the database may not be written") << false;
        QTest::newRow("its journal may not be written") << true;
    }

    // Copies twice from the same interrupted state: first with one file opened read-only, which
    // must fail and change nothing, then without that limit, which must succeed.
    void aJournalThatCannotBeRolledBack()
    {
        QFETCH(bool, journalOnly);
        const QString database = DataFolder::databasePath();
        const QString journal = database + u"-journal"_s;
        QVERIFY(leaveInterruptedWrite(database));
        // Both files are read as plain bytes, since opening the database through SQLite could
        // already roll the journal back.
        const QByteArray databaseBefore = readFile(database);
        const QByteArray journalBefore = readFile(journal);
        const QString target = m_home->root() + u"/backup.mdb"_s;

        FaultVfs& vfs = FaultVfs::install();
        vfs.reset();
        // Only one of the two is read-only in each row, because a rollback has to write the
        // database and also remove the journal.
        vfs.openReadOnly(journalOnly ? journal : database);
        std::optional<AppError> failure;
        try {
            DatabaseBackup::copy(database, target);
        } catch (const AppError& e) {
            failure = e;
        }
        // Done before any check, since a failed check returns at once and would leave the fault in
        // place for later tests.
        vfs.reset();

        QVERIFY(failure);
        const QString said = failure->description();
        // The closing bracket is part of what is sought: the database's path is the beginning of
        // the journal's, so only the full name in brackets tells them apart.
        QVERIFY2(said.contains(u"「%1」"_s.arg(QDir::toNativeSeparators(journal))), qPrintable(said));
        QVERIFY2(!said.contains(QDir::toNativeSeparators(target)), qPrintable(said));
        QCOMPARE(readFile(database), databaseBefore);
        QCOMPARE(readFile(journal), journalBefore);
        QVERIFY(!QFileInfo::exists(target));
        // A user who may write them rolls the journal back, and the backup goes through.
        DatabaseBackup::copy(database, target);
        QVERIFY(!QFileInfo::exists(journal));
        QVERIFY(Database::open(target));
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestDatabaseBackup)
#include "test_database_backup.moc"
