// The database file: which files are refused (and left untouched), the new file, read-only use,
// the engine-wide transaction and a file another program holds (by its locks, or on Windows
// by its share mode).
#include "DatabaseFixture.h"
#include "HeldFile.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFile>
#include <QtTest>
#include <new>
#include <stdexcept>

using namespace Qt::Literals::StringLiterals;

namespace {

// Runs the storage layer against broken, new, read-only, locked and busy databases and checks the
// error number, the message and what is left stored afterwards. Before each test a fresh temporary
// data folder is made; the test then either writes the file itself or asks the test engine for a
// ready classroom, so many tests run on both the file and the server. A second connection plays
// the other program: it causes the fault or lock, or reads back what was really committed. State
// is captured before the action and compared after it, which is why connections are closed in
// inner scopes first.
const QString hosts = Schema::maintenanceTable(DeviceKind::Host);

// The six tables as another tool might make them, with the named parts left out.
QString schemaWithout(const QString& table, const QString& column = {})
{
    QStringList statements;
    for (const QString& t : Schema::allTables()) {
        if (t == table && column.isEmpty())
            continue;
        QStringList columns =
            Schema::isMaintenanceTable(t) ? Schema::maintenanceFields() : QStringList{u"a"_s};
        if (t == table)
            columns.removeAll(column);
        // The separator closes one quoted name and opens the next, while the template supplies the
        // outermost quotes: fields a and b become ("a", "b").
        statements.append(u"CREATE TABLE \"%1\" (\"%2\")"_s.arg(t, columns.join(u"\", \""_s)));
    }
    return statements.join(u';');
}

} // namespace

// Qt Test runs each private slot as a test, apart from init and cleanup, which wrap every run, and
// the slots ending in _data, which supply rows to the test of the same name. Tests share nothing
// but the two members, and both are set again before each run.
class TestDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Runs before every test and every data row, so no row sees a file left by the one before.
        // The path is asked for only after the temporary home is in place.
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        m_path = DataFolder::databasePath();
    }

    // Called after a failed test as well. By then the test's local databases and connections have
    // been destroyed, so none of them still holds a file in the home being removed.
    void cleanup() { m_home.reset(); }

    // A row uses either bytes or schema: the bytes count only when schema is empty. An empty
    // onServer makes the row skip on a server, and an empty named asks for nothing beyond the path
    // in the message.
    void refusedFileIsLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("schema"); // when not empty, an SQLite file with these tables instead
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("named"); // what the description must name beside the file
        // The same fault made in a server's classroom by another tool; empty for a file's alone.
        QTest::addColumn<QString>("onServer");

        QByteArray jet(4096, '\0');
        // The length is passed explicitly because the literal contains zero bytes and would
        // otherwise end at the first one. Four leading bytes and the 15 characters of the name
        // make 19; the rest of the 4096 bytes stays zero.
        jet.replace(0, 19, QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 19));
        QByteArray noise;
        // A fixed formula instead of a random generator gives the same bytes on every run: 13 for
        // i = 0, then 7932 % 251 = 151 for i = 1.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 251));
        // The 16 bytes include the closing zero, so the file carries SQLite's complete signature
        // and a check of the signature alone would accept it. The refusal has to come from reading
        // further.
        QByteArray damaged("SQLite format 3\0", 16);
        damaged.append(noise);

        QTest::newRow("Access file") << jet << QString() << int(ErrorNumber::NotADatabase) << u"Access"_s
                                     << QString();
        QTest::newRow("empty file") << QByteArray() << QString() << int(ErrorNumber::NotADatabase)
                                    << QString() << QString();
        QTest::newRow("random bytes")
            << noise << QString() << int(ErrorNumber::NotADatabase) << QString() << QString();
        QTest::newRow("SQLite header, then garbage")
            << damaged << QString() << int(ErrorNumber::NotADatabase) << QString() << QString();
        QTest::newRow("missing table")
            << QByteArray() << schemaWithout(u"印表機維修"_s) << int(ErrorNumber::TableMissing)
            << u"印表機維修"_s << u"DROP TABLE \"印表機維修\""_s;
        QTest::newRow("missing asset table")
            << QByteArray() << schemaWithout(u"螢幕資產"_s) << int(ErrorNumber::TableMissing) << u"螢幕資產"_s
            << u"DROP TABLE \"螢幕資產\""_s;
        QTest::newRow("missing column")
            << QByteArray() << schemaWithout(u"螢幕維護"_s, u"修復說明"_s) << int(ErrorNumber::FieldMissing)
            << u"修復說明"_s << u"ALTER TABLE \"螢幕維護\" DROP COLUMN \"修復說明\""_s;
        // The normal table is left out first, then made again WITHOUT ROWID, so all six names
        // exist and the expected error is CannotOpen, not TableMissing. On the server the same
        // fault is made by dropping the rowid column.
        QTest::newRow("table without rowid")
            << QByteArray()
            << schemaWithout(u"電腦主機資產"_s) +
                   u";CREATE TABLE \"電腦主機資產\" (a INTEGER PRIMARY KEY, b) WITHOUT ROWID"_s
            << int(ErrorNumber::CannotOpen) << u"電腦主機資產"_s
            << u"ALTER TABLE \"電腦主機資產\" DROP COLUMN rowid"_s;
    }

    // Makes the faulty database, records its state and the folder's file list, then tries to open
    // it in both modes. The state is compared once at the end, so a change made by either attempt
    // is caught.
    void refusedFileIsLeftUntouched()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, schema);
        QFETCH(int, error);
        QFETCH(QString, named);
        QFETCH(QString, onServer);
        if (TestEngine::onServer()) {
            if (onServer.isEmpty())
                QSKIP("the bytes of a file another program wrote");
            // The server starts from a good classroom, which the row's statement then damages,
            // whereas the file is built faulty from the start.
            makeClassroom();
            SecondConnection tool;
            QVERIFY(tool.exec(onServer));
        } else if (schema.isEmpty()) {
            writeFileBytes(m_path, bytes);
        } else {
            SecondConnection tool(m_path);
            // Each statement is run by itself; the split works because no table or column name
            // contains a semicolon. The connection closes at the end of this branch, before the
            // state is recorded.
            for (const QString& statement : schema.split(u';'))
                QVERIFY(tool.exec(statement));
        }
        const QByteArray before = TestEngine::classroomState();
        // Hidden files are listed too, so a journal, lock or temporary file left by a refused open
        // would make the lists differ.
        const QStringList files = QDir(DataFolder::path()).entryList(QDir::Files | QDir::Hidden);

        for (Database::OpenMode mode : {Database::OpenMode::ReadWrite, Database::OpenMode::ReadOnly}) {
            const std::optional<AppError> failure = failureOf([&] { Database::openClassroom(mode); });
            QVERIFY(failure);
            QCOMPARE(failure->number(), error);
            QVERIFY2(failure->description().contains(QDir::toNativeSeparators(TestEngine::classroomPath())),
                     qPrintable(failure->description()));
            // Every string contains the empty string, so rows that name nothing pass here and are
            // held only to the path check above.
            QVERIFY2(failure->description().contains(named), qPrintable(failure->description()));
        }
        QCOMPARE(TestEngine::classroomState(), before);
        QCOMPARE(QDir(DataFolder::path()).entryList(QDir::Files | QDir::Hidden), files);
    }

    void missingFileIsNotCreated()
    {
        SKIP_ON_SERVER("a file that is not there");
        // Only the folder exists at this point. SQLite by default creates a missing file when it
        // opens one, so the final check that no file appeared matters as much as the error.
        const std::optional<AppError> failure = failureOf([&] { Database::open(m_path); });
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::CannotOpen));
        QVERIFY(failure->description().contains(QDir::toNativeSeparators(m_path)));
        QVERIFY(!QFile::exists(m_path));
    }

    void createWritesTheSixTables()
    {
        SKIP_ON_SERVER("the new file's tables; server init is the server's");
        Database::create(m_path);
        // The exact list shows that creation leaves nothing beside the database, such as a
        // journal.
        QCOMPARE(QDir(DataFolder::path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"lsm.mdb"_s});
        SecondConnection check(m_path);
        for (DeviceKind kind : allDeviceKinds) {
            const auto columns = check.rows(u"SELECT name, type FROM pragma_table_info(?)"_s,
                                            {Schema::maintenanceTable(kind)});
            QStringList described;
            for (const auto& c : columns)
                described.append(c[0].toString() + u' ' + c[1].toString());
            // The lists are compared in order, so a column that moves, changes its name or gets
            // another declared type fails the test.
            QCOMPARE(described, (QStringList{u"組別編號 INTEGER"_s, u"故障日期 TEXT"_s, u"故障原因 TEXT"_s,
                                             u"維修日期 TEXT"_s, u"維修說明 TEXT"_s, u"修復日期 TEXT"_s,
                                             u"修復說明 TEXT"_s}));
            const auto assets =
                check.rows(u"SELECT name, type FROM pragma_table_info(?)"_s, {Schema::assetTable(kind)});
            described.clear();
            for (const auto& c : assets)
                described.append(c[0].toString() + u' ' + c[1].toString());
            QCOMPARE(described, (QStringList{u"組別 INTEGER"_s, u"資產名稱 TEXT"_s, u"資產編號 TEXT"_s,
                                             u"規格 TEXT"_s, u"價格 NUMERIC"_s, u"購買日期 TEXT"_s,
                                             u"數量 INTEGER"_s, u"使用年限 INTEGER"_s}));
        }
    }

    void createRefusesAnExistingFileOrFolder()
    {
        SKIP_ON_SERVER("a new file in the place of a file or a folder");
        // The content is not a database at all, so the later comparison shows that an existing
        // file is neither overwritten nor turned into one.
        writeFileBytes(m_path, "keep me");
        const std::optional<AppError> existing = failureOf([&] { Database::create(m_path); });
        QVERIFY(existing);
        QVERIFY(existing->description().contains(QDir::toNativeSeparators(m_path)));
        QCOMPARE(fileBytes(m_path), QByteArray("keep me"));

        // The parent folder is missing, and create must report that with the full path. The list
        // below still holds just the file from the first half.
        const QString elsewhere = m_home->root() + u"/no such folder/lsm.mdb"_s;
        const std::optional<AppError> noFolder = failureOf([&] { Database::create(elsewhere); });
        QVERIFY(noFolder);
        QVERIFY(noFolder->description().contains(QDir::toNativeSeparators(elsewhere)));
        QCOMPARE(QDir(DataFolder::path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"lsm.mdb"_s});
    }

    void openMakesTheFileDurableWithoutWal()
    {
        SKIP_ON_SERVER("the file's journal and its header");
        Database::create(m_path);
        {
            // WAL mode is stored in the file and outlives the connection that set it, so the next
            // open meets a WAL file. The scope closes this connection first, because SQLite can
            // leave WAL only when no other connection has the file open.
            SecondConnection tool(m_path);
            QCOMPARE(tool.rows(u"PRAGMA journal_mode = WAL"_s)[0][0].toString(), u"wal"_s);
        }
        {
            auto db = Database::open(m_path);
            // The synchronous setting belongs to a connection and is not stored in the file, so it
            // has to be asked on the database's own connection; a second one would report its own
            // value.
            QSqlQuery query(db->connection());
            QVERIFY(query.exec(u"PRAGMA synchronous"_s) && query.next());
            QCOMPARE(query.value(0).toInt(), 3); // EXTRA: FULL, and the folder synced after the journal goes
            query.finish();
            auto rs = db->OpenRecordset(hosts);
            db->BeginTrans();
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"3"_s);
            rs->Update();
            db->CommitTrans();
        }
        // Header bytes 18 and 19 are 1 for the rollback journal, 2 for WAL.
        const QByteArray bytes = fileBytes(m_path);
        QCOMPARE(int(bytes.at(18)), 1);
        QCOMPARE(int(bytes.at(19)), 1);
        QVERIFY(!QFile::exists(m_path + u"-wal"_s));
        QVERIFY(!QFile::exists(m_path + u"-journal"_s));
        SecondConnection check(m_path);
        // The committed row must still be there after the journal change and the close, read by a
        // connection that had no part in writing it.
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s)[0][0].toInt(), 1);
    }

    // Opens a classroom with one row for reading, reads it, then tries every way to start a write.
    // Each must fail with the ReadOnly number and a message naming the database.
    void readOnlyUseReadsAndRefusesEveryWrite()
    {
        makeClassroom();
        {
            SecondConnection tool;
            // The row gives the recordset a current record, so Edit and Delete are refused for
            // being read-only and not for want of a record. The tool is closed before the state is
            // recorded.
            QVERIFY(tool.exec(u"INSERT INTO \"電腦主機維修\" (\"組別編號\") VALUES (4)"_s));
        }
        const QByteArray before = TestEngine::classroomState();
        auto db = Database::openClassroom(Database::OpenMode::ReadOnly);
        QVERIFY(db->isReadOnly());
        auto rs = db->OpenRecordset(hosts);
        QCOMPARE(rs->Fields(Schema::GroupNumber).Value().toLongLong(), 4);

        for (const auto& write :
             std::initializer_list<std::function<void()>>{[&] { db->BeginTrans(); }, [&] { rs->AddNew(); },
                                                          [&] { rs->Edit(); }, [&] { rs->Delete(); }}) {
            const std::optional<AppError> failure = failureOf(write);
            QVERIFY(failure);
            QCOMPARE(failure->number(), int(ErrorNumber::ReadOnly));
            QVERIFY2(
                failure->description().contains(u"無法寫入"_s) &&
                    failure->description().contains(QDir::toNativeSeparators(TestEngine::classroomPath())),
                qPrintable(failure->description()));
        }
        QVERIFY(!db->inTransaction());
        // Closed before the comparison, so that anything written while closing would show too.
        db.reset();
        QCOMPARE(TestEngine::classroomState(), before); // not even the speed index was added
    }

    void readOnlyFileOrFolderIsRefusedForWriting_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }

    // Takes away the write permission of the file or of its folder and expects opening for writing
    // to fail at once. The folder counts because SQLite creates its journal beside the database.
    void readOnlyFileOrFolderIsRefusedForWriting()
    {
        QFETCH(bool, folder);
        SKIP_ON_SERVER("the modes of a file and its folder; a server's rights are the role's");
        if (runningAsRoot())
            QSKIP("root may write to read-only files and folders");
#ifdef Q_OS_WIN
        if (folder)
            QSKIP("Windows' read-only attribute on a folder does not keep anybody from writing in it");
#endif
        Database::create(m_path);
        const QString target = folder ? DataFolder::path() : m_path;
        const QFile::Permissions permissions = QFile::permissions(target);
        // Clears the four write bits and keeps the others, so the file can still be read and the
        // folder still entered.
        QVERIFY(QFile::setPermissions(target, permissions & ~(QFile::WriteOwner | QFile::WriteUser |
                                                              QFile::WriteGroup | QFile::WriteOther)));
        const QByteArray before = fileBytes(m_path);
        const std::optional<AppError> failure = failureOf([&] { Database::open(m_path); });
        // Restored before the first check, because a failing QVERIFY leaves the function at once
        // and the folder would stay read-only when the temporary home is removed.
        QFile::setPermissions(target, permissions);
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::ReadOnly));
        QVERIFY(failure->description().contains(QDir::toNativeSeparators(m_path)));
        QCOMPARE(fileBytes(m_path), before);
    }

    void transactionMisuse()
    {
        makeClassroom();
        auto db = Database::openClassroom();
        db->Rollback(); // none open: nothing happens
        QCOMPARE(failureOf([&] { db->CommitTrans(); })->number(), int(ErrorNumber::NoTransaction));
        db->BeginTrans();
        QCOMPARE(failureOf([&] { db->BeginTrans(); })->number(), int(ErrorNumber::TransactionAlreadyOpen));
        // The refused second BeginTrans must leave the first transaction open, so that it can
        // still be committed.
        QVERIFY(db->inTransaction());
        db->CommitTrans();
        QVERIFY(!db->inTransaction());
    }

    // While a read transaction lives everything is read as of its start: on the file another
    // program's commit waits (and is busy at once without a wait), on the server it goes through
    // unseen. It ends when it goes, also by an exception. Inside BeginTrans it does nothing;
    // BeginTrans inside it is refused.
    void aReadTransactionReadsAsOfOneMoment()
    {
        makeClassroom();
        auto db = Database::openClassroom();
        SecondConnection other;
        // Keeps the second connection from waiting long for a lock. The test runs on one thread,
        // so nothing could release the lock during a wait.
        QVERIFY(other.exec(TestEngine::either(u"PRAGMA busy_timeout = 0"_s, u"SET lock_timeout = 1"_s)));
        const QString insert = u"INSERT INTO \"%1\" (\"%2\") VALUES (1)"_s.arg(hosts, Schema::GroupNumber);
        try {
            const Database::ReadTransaction moment(*db);
            QVERIFY(db->inReadTransaction());
            // The insert must fail on the file and succeed on the server. In both cases the next
            // line must read no rows, though on the server one is already committed.
            QCOMPARE(other.exec(insert), TestEngine::onServer());
            QCOMPARE(walk(*db->OpenRecordset(hosts), Schema::GroupNumber).size(), 0);
            QCOMPARE(failureOf([&] { db->BeginTrans(); })->number(),
                     int(ErrorNumber::TransactionAlreadyOpen));
            throw AppError(ErrorNumber::EngineFailure, u"half way"_s);
        } catch (const AppError& e) {
            // Comparing the text proves that the test reached its own throw and that no earlier
            // call raised a different AppError.
            QCOMPARE(e.description(), u"half way"_s);
        }
        QVERIFY(!db->inReadTransaction());
        // The same insert now succeeds on the file too, which shows that the lock is really gone
        // and not just the flag.
        QVERIFY(other.exec(insert));

        db->BeginTrans();
        {
            // Neither starting nor ending this inner object may touch the surrounding transaction,
            // which must still be open after the block.
            const Database::ReadTransaction inside(*db);
            QVERIFY(!db->inReadTransaction());
        }
        QVERIFY(db->inTransaction());
        db->CommitTrans();
    }

    // A write transaction stores only what it commits: one left by an exception of any type, or
    // by a failure before its commit, is rolled back with the record begun in it. One that cannot
    // begin leaves the transaction already open alone.
    void aWriteTransactionRollsBackUnlessCommitted()
    {
        makeClassroom();
        auto db = Database::openClassroom();
        auto records = db->OpenRecordset(hosts);
        const auto add = [&](qlonglong group) {
            records->AddNew();
            records->Fields(Schema::GroupNumber).setValue(group);
            records->Update();
        };
        // Reads through a separate connection, so only committed rows count; the test's own
        // connection would also see rows not yet committed.
        const auto groups = [&] {
            SecondConnection second;
            QStringList stored;
            for (const auto& row :
                 second.rows(u"SELECT \"%1\" FROM \"%2\" ORDER BY rowid"_s.arg(Schema::GroupNumber, hosts)))
                stored.append(row.at(0).toString());
            return stored;
        };
        try {
            Database::WriteTransaction transaction(*db);
            add(1);
            // Deliberately not an AppError: the rollback has to come from the transaction object's
            // destruction, whatever type is thrown.
            throw std::runtime_error("half way");
        } catch (const std::runtime_error&) {
        }
        QVERIFY(!db->inTransaction());
        QCOMPARE(groups(), QStringList());

        // The hook makes commit() itself throw after the record is written, so the rollback must
        // also work once a commit has been asked for.
        db->setBeforeCommitForTests([] { throw std::bad_alloc(); });
        try {
            Database::WriteTransaction transaction(*db);
            add(2);
            transaction.commit();
            QFAIL("the commit went on");
        } catch (const std::bad_alloc&) {
        }
        // Without this the later commits in this test would meet the same exception.
        db->setBeforeCommitForTests({});
        QVERIFY(!db->inTransaction());
        QCOMPARE(groups(), QStringList());

        db->BeginTrans();
        add(3);
        // A constructor that throws never has its destructor run, so the failed inner object
        // cannot roll back the outer transaction. Record 3 therefore survives to the commit below.
        QCOMPARE(failureOf([&] { Database::WriteTransaction inner(*db); })->number(),
                 int(ErrorNumber::TransactionAlreadyOpen));
        QVERIFY(db->inTransaction());
        db->CommitTrans();
        {
            Database::WriteTransaction transaction(*db);
            add(4);
            transaction.commit();
        }
        // Groups 1 and 2 were rolled back, 3 came through the plain transaction and 4 through the
        // committed object. The same recordset served all four, so it stays usable after a
        // rollback.
        QCOMPARE(groups(), (QStringList{u"3"_s, u"4"_s}));
    }

    void busyFileFailsAtBeginTrans()
    {
        makeClassroom();
        auto db = Database::openClassroom();
        // A short wait, since the other connection holds its write transaction until the test
        // itself ends it.
        db->setBusyTimeout(200);
        SecondConnection other;
        QVERIFY(TestEngine::beginWrite(other.db()));

        const std::optional<AppError> failure = failureOf([&] { db->BeginTrans(); });
        QVERIFY(failure);
        QCOMPARE(failure->number(), int(ErrorNumber::DatabaseBusy));
        QVERIFY2(failure->description().contains(u"資料庫正被其他程式使用中，請稍後再試。"_s),
                 qPrintable(failure->description()));
        QVERIFY(!db->inTransaction());
        // A file that is only busy is still opened: it is writable, just not at this moment.
        QVERIFY(Database::openClassroom());

        QVERIFY(other.exec(u"ROLLBACK"_s));
        // The same object must work again once the other program has finished, so a busy failure
        // leaves no lasting state behind.
        db->BeginTrans();
        db->Rollback();
    }

    // A row is busy when the other program does not share what the mode needs: reading shared is
    // enough to read but not to write, and nothing shared blocks both.
    void aFileAnotherProgramHasOpen_data()
    {
        QTest::addColumn<HeldFile::Sharing>("sharing");
        QTest::addColumn<Database::OpenMode>("mode");
        QTest::addColumn<bool>("busy");
        const auto write = Database::OpenMode::ReadWrite;
        const auto read = Database::OpenMode::ReadOnly;
        QTest::newRow("sharing nothing, to write") << HeldFile::Sharing::Nothing << write << true;
        QTest::newRow("sharing nothing, to read") << HeldFile::Sharing::Nothing << read << true;
        QTest::newRow("sharing reading, to write") << HeldFile::Sharing::Reading << write << true;
        QTest::newRow("sharing reading, to read") << HeldFile::Sharing::Reading << read << false;
        QTest::newRow("sharing reading and writing, to write")
            << HeldFile::Sharing::ReadingAndWriting << write << false;
    }

    void aFileAnotherProgramHasOpen()
    {
        QFETCH(HeldFile::Sharing, sharing);
        QFETCH(Database::OpenMode, mode);
        QFETCH(bool, busy);
        SKIP_ON_SERVER("Windows' share modes are a file's");
#ifndef Q_OS_WIN
        QSKIP("share modes are Windows': elsewhere a file open in another program keeps nobody out");
#endif
        Database::create(m_path);
        const QByteArray before = fileBytes(m_path);
        std::optional<AppError> failure;
        {
            // The inner scope holds the file only during the attempt. The result is kept outside
            // it, because reading the file's bytes while it is held could fail for the same
            // reason.
            const HeldFile held(m_path, sharing);
            QVERIFY(held.isOpen());
            failure = failureOf([&] { Database::open(m_path, mode); });
        }
        if (busy) {
            // Told as a file another program is using, never as a read-only or damaged one.
            QVERIFY(failure);
            QCOMPARE(failure->number(), int(ErrorNumber::DatabaseBusy));
            QVERIFY2(failure->description().contains(u"資料庫正被其他程式使用中"_s) &&
                         failure->description().contains(QDir::toNativeSeparators(m_path)),
                     qPrintable(failure->description()));
            QCOMPARE(fileBytes(m_path), before);
        } else {
            // The message is built with a condition because on success there is no error to take a
            // description from.
            QVERIFY2(!failure, qPrintable(failure ? failure->description() : QString()));
        }
        // Once the other program lets go, the file opens for writing.
        QVERIFY(Database::open(m_path));
    }

    // The record is accepted and only the commit fails. The test then checks that the transaction
    // is closed, the record is gone for everyone and the same database can begin and commit again.
    void failedCommitIsUndone()
    {
        makeClassroom();
        auto db = Database::openClassroom();
        db->setBusyTimeout(200);
        auto rs = db->OpenRecordset(hosts);
        {
            SecondConnection other;
            // The hold has to let BeginTrans and Update through and stop just the commit;
            // otherwise the failure would come too early and test something else.
            QVERIFY(TestEngine::holdCommits(other.db(), hosts));
            db->BeginTrans();
            rs->AddNew();
            rs->Fields(Schema::GroupNumber).setValue(u"8"_s);
            rs->Update();
            const std::optional<AppError> failure = failureOf([&] { db->CommitTrans(); });
            QVERIFY(failure);
            // A busy file, or on the server what another tool's check said.
            QCOMPARE(failure->number(),
                     TestEngine::either(int(ErrorNumber::DatabaseBusy), int(ErrorNumber::EngineFailure)));
            QVERIFY2(failure->description().startsWith(u"無法確認儲存，這次的變更已經還原："_s),
                     qPrintable(failure->description()));
            QVERIFY(!db->inTransaction());
            QVERIFY(TestEngine::releaseCommits(other.db(), hosts));
        }
        db->Rollback(); // what a caller does after a failure: nothing is open, nothing happens
        SecondConnection check;
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s)[0][0].toInt(), 0);
        // The recordset was opened before the failure and added the record itself, so it too must
        // no longer show group 8.
        QCOMPARE(walk(*rs, Schema::GroupNumber).size(), 0);
        db->BeginTrans();
        db->CommitTrans();
    }

private:
    // The classroom of the engine the run is on, where the file's own tests have none yet.
    void makeClassroom()
    {
        // Receives the reason when the classroom cannot be made, so that the failure shows the
        // cause.
        QString why;
        if (!TestEngine::makeClassroom(&why))
            QFAIL(qPrintable(why));
    }

    // Held by pointer so that each test can destroy the old home and get a new one.
    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_path;
};

// Runs the tests without a graphical application, so no display is needed. The moc output is
// included below because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
