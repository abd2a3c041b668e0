// The start of the program: the data folder, the first database, the pictures, refused files.
#include "TestSupport.h"
#include "cases/CaseHistory.h"
#include "controls/MessageService.h"
#include "main_window/Startup.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/Schema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

// The start is expected to leave these four beside the database. One test decodes each of them and
// another counts them into an exact folder listing, so a picture added to the start has to be
// added here too.
const QStringList mapPictures{u"pc04.ico"_s, u"broken01.ico"_s, u"maintain01.ico"_s, u"print.bmp"_s};

// A file that is missing or cannot be opened reads as an empty array, so comparing it with known
// bytes fails without a separate check.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper only: a failed write is recorded against the
// running test, but the test itself goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

// Runs the start against a data folder of its own for every test. Qt Test calls init before and
// cleanup after each test function, and for each data row; in between, a test prepares files below
// m_home, calls Startup::openDatabase or Startup::run, and then checks the folder, the file's
// bytes and the requests gathered in m_messages.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Has to come before anything in a test asks DataFolder for a path, since that path lies
        // below this home's root.
        m_home = std::make_unique<TemporaryDataHome>();
        m_messages.clear();
        // Every request is recorded and answered with Ok by the handler itself, so the tests can
        // count messages and read their prompts afterwards.
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            return MessageService::Answer::Ok;
        });
    }
    void cleanup()
    {
        // The handler captures this object, so it is taken out again after each test. The home is
        // reset here and not left to the assignment in init, where the new home would be
        // constructed before the old one is destroyed.
        MessageService::setHandler({});
        m_home.reset();
    }

    void dataFolderFollowsXdgDataHome()
    {
        // Spelled out instead of composed from DataFolder's own parts, so a renamed folder or file
        // shows up here.
        QCOMPARE(DataFolder::path(), m_home->root() + u"/computer class asset/kadu"_s);
        QCOMPARE(DataFolder::databasePath(), DataFolder::path() + u"/lsm.mdb"_s);
    }

    void firstStartCreatesFolderDatabaseAndPictures()
    {
        // Proves that the temporary home starts without the folder, so whatever is found below was
        // made by the start.
        QVERIFY(!QDir(DataFolder::path()).exists());
        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QVERIFY(m_messages.isEmpty());
        // Looks at the file through a connection of its own while db is still open, so the tables
        // are not judged by the Database under test.
        SecondConnection check(DataFolder::databasePath());
        // Counts only the six names listed: one missing table gives 5, while further tables in the
        // file do not disturb the result.
        const auto tables = check.rows(
            u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
            u"('電腦主機資產', '螢幕資產', '印表機資產', '電腦主機維修', '螢幕維護', '印表機維修')"_s);
        QCOMPARE(tables.at(0).at(0).toInt(), 6);
        for (const QString& name : mapPictures) {
            const QString file = DataFolder::filePath(name);
            // A QImage is null when the file is missing or cannot be decoded, so an empty or
            // cut-off picture fails as well.
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }

    void existingPicturesAreNeverOverwritten()
    {
        QVERIFY(DataFolder::ensureExists());
        const QByteArray own = "people put their own pictures here";
        // These bytes are no picture at all. The start has to go by the file being there, not by
        // whether it can be decoded.
        writeFile(DataFolder::filePath(u"pc04.ico"_s), own);
        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QCOMPARE(readAll(DataFolder::filePath(u"pc04.ico"_s)), own);
        // One picture already present must not keep the others from being written.
        QVERIFY(!QImage(DataFolder::filePath(u"broken01.ico"_s)).isNull());
    }

    void leftoversOfAKilledWriterAreRemovedAndNothingElse()
    {
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        // A finished database is in place, so the start has an ordinary file to open and no
        // message is expected.
        Database::create(path);
        // What a conversion killed half way leaves beside lsm.mdb: its partial file with the
        // journal of the transaction under way, and, from another run, a journal alone.
        const QString partial = FilePlacement::partialBeside(path);
        // The length 16 is given because the text ends in a zero byte; without it the array would
        // stop before that byte and hold 15.
        writeFile(partial, QByteArray("SQLite format 3\0", 16) + "half written");
        writeFile(partial + u"-journal"_s, "a journal");
        writeFile(FilePlacement::partialBeside(path) + u"-journal"_s, "a journal");
        // Names like them that the program does not write for lsm.mdb: somebody else's files.
        const QString id = u"0123456789abcdef0123456789abcdef"_s;
        // Near misses, in order: no id, an id of 16 digits instead of 32, no leading dot, another
        // database's name, text after the ending, -wal in place of -journal, and a different
        // ending with no id.
        const QStringList others{
            u".lsm.mdb.partial"_s,
            u".lsm.mdb.0123456789abcdef.partial"_s,
            u"lsm.mdb."_s + id + u".partial"_s,
            u".backup.mdb."_s + id + u".partial"_s,
            u".lsm.mdb."_s + id + u".partial.txt"_s,
            u".lsm.mdb."_s + id + u".partial-wal"_s,
            u"lsm.mdb.sample-partial"_s,
        };
        for (const QString& name : others)
            writeFile(DataFolder::filePath(name), "not the program's");

        std::unique_ptr<Database> db = Startup::openDatabase();

        QVERIFY(db);
        QVERIFY(m_messages.isEmpty());
        // The listing must match exactly: 7 foreign files, 4 pictures and the database make 12
        // names. A leftover not removed or a foreign file deleted changes it.
        QStringList expected = others + mapPictures + QStringList{u"lsm.mdb"_s};
        expected.sort();
        // Hidden is needed because names with a leading dot are left out on Unix otherwise, and
        // those are the ones in question. Both lists are then sorted by the same rule, as the
        // folder's order may differ.
        QStringList entries = QDir(DataFolder::path()).entryList(QDir::Files | QDir::Hidden);
        entries.sort();
        QCOMPARE(entries, expected);
        for (const QString& name : others)
            QCOMPARE(readAll(DataFolder::filePath(name)), QByteArray("not the program's"));
    }

    // Each row describes a file the start must refuse. The bytes column counts only when sqlSetup
    // is empty; an empty said leaves just the path to be looked for in the message.
    void refusedDatabaseFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sqlSetup"); // builds an SQLite file instead, when not empty
        QTest::addColumn<QString>("said");     // in the message, when not empty

        QTest::newRow("empty file") << QByteArray() << QString() << QString();
        QByteArray noise;
        // Noise that is the same in every run: i = 0 gives 13, i = 1 gives 7932 % 251 = 151. It
        // therefore never begins like an SQLite file.
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 251));
        QTest::newRow("random bytes") << noise << QString() << QString();
        // Five of the six tables; 印表機維修 is the one left out.
        QTest::newRow("missing table")
            << QByteArray()
            << u"CREATE TABLE \"電腦主機資產\"(a);CREATE TABLE \"螢幕資產\"(a);"
               u"CREATE TABLE \"印表機資產\"(a);CREATE TABLE \"電腦主機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\",\"修復說明\");"
               u"CREATE TABLE \"螢幕維護\"(\"組別編號\",\"故障日期\",\"故障原因\",\"維修日期\","
               u"\"維修說明\",\"修復日期\",\"修復說明\");"_s
            << QString();
        // All six tables are there, but 印表機維修 has six columns where the other two maintenance
        // tables have seven: 修復說明 is missing.
        QTest::newRow("missing column")
            << QByteArray()
            << u"CREATE TABLE \"電腦主機資產\"(a);CREATE TABLE \"螢幕資產\"(a);"
               u"CREATE TABLE \"印表機資產\"(a);CREATE TABLE \"電腦主機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\",\"修復說明\");"
               u"CREATE TABLE \"螢幕維護\"(\"組別編號\",\"故障日期\",\"故障原因\",\"維修日期\","
               u"\"維修說明\",\"修復日期\",\"修復說明\");CREATE TABLE \"印表機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\");"_s
            << QString();
        // The six tables, and under the history's names what cannot serve as it: refused as a
        // damaged file is, rather than failing every closing save and delete later.
        const QString six = Schema::createStatements().join(u';') + u';';
        const QString history = Schema::historyCreateStatements().at(0);
        const QString damaged = u"已損壞"_s;
        QTest::newRow("a view named as the history")
            << QByteArray() << six + u"CREATE VIEW \"維修歷史\" AS SELECT 1 AS \"種類\""_s << damaged;
        QTest::newRow("an index named as the history")
            << QByteArray() << six + u"CREATE INDEX \"維修歷史\" ON \"螢幕維護\" (\"組別編號\")"_s << damaged;
        // SQLite demands a primary key for WITHOUT ROWID, hence both changes. The replacement
        // depends on the exact wording of the history statement: if that changes, nothing is
        // replaced and the row holds a sound history. The same goes for the row without a column.
        QTest::newRow("a WITHOUT ROWID history")
            << QByteArray()
            << six + QString(history).replace(u"\"結案時間\" TEXT)"_s,
                                              u"\"結案時間\" TEXT PRIMARY KEY) WITHOUT ROWID"_s)
            << damaged;
        QTest::newRow("a history without a column")
            << QByteArray() << six + QString(history).replace(u", \"結案\" TEXT"_s, QString()) << damaged;
        // Tables and indexes share their names in SQLite, so this table takes the name the
        // history's index would need.
        QTest::newRow("a table named as the history's index")
            << QByteArray() << six + u"CREATE TABLE \"維修歷史_索引\" (a)"_s << damaged;
    }

    void refusedDatabaseFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sqlSetup);
        QFETCH(QString, said);
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        if (sqlSetup.isEmpty()) {
            writeFile(path, bytes);
        } else {
            SecondConnection setup(path);
            // Statements are run one at a time. Skipping empty parts drops the piece after a final
            // semicolon.
            for (const QString& statement : sqlSetup.split(u';', Qt::SkipEmptyParts))
                QVERIFY(setup.exec(statement));
        }
        const QByteArray before = readAll(path);

        // Should the start take the file, the window comes up: end it rather than wait.
        QObject guard;
        // The guard is the timer's context: when the test function returns, guard is destroyed and
        // the pending call with it, so it cannot end a later test. A start that wrongly goes on
        // yields 99 instead of 1.
        QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(99); });
        QCOMPARE(Startup::run(*qApp), 1);

        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().prompt.contains(QDir::toNativeSeparators(path)) &&
                     m_messages.first().prompt.contains(said),
                 qPrintable(m_messages.first().prompt));
        // Refusing must leave the file byte for byte as it was, and the two checks below show that
        // no journal or write-ahead log remains beside it.
        QCOMPARE(readAll(path), before);
        QVERIFY(!QFile::exists(path + u"-journal"_s));
        QVERIFY(!QFile::exists(path + u"-wal"_s));
    }

    void readOnlyFileOpensReadOnly()
    {
        // Set when this runs again as an unprivileged user, on the file the first run made.
        const QByteArray preparedHome = qgetenv("CLASSROOM_TEST_DATA_HOME");
        if (!preparedHome.isEmpty()) {
            // In the child process init has made a new, empty home; this points the data folder
            // back to the one the parent prepared.
            qputenv("XDG_DATA_HOME", preparedHome);
        } else {
            QVERIFY(DataFolder::ensureExists());
            Database::create(DataFolder::databasePath());
            QVERIFY(QFile::setPermissions(DataFolder::databasePath(),
                                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
#ifdef Q_OS_UNIX
            if (geteuid() == 0) {
                // Root writes any file whatever its mode: the start is shown as a user who cannot.
                const QString setpriv = QStandardPaths::findExecutable(u"setpriv"_s);
                if (setpriv.isEmpty())
                    QSKIP("running as root and no setpriv to become another user");
                // Walks up from the data folder to the root of the home, three folders in all, and
                // stops at the first parent outside it. Other users need read and execute on each
                // of them to reach the database, and get no right to write.
                for (QString dir = DataFolder::path(); dir.startsWith(m_home->root());
                     dir = QFileInfo(dir).path())
                    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner | QFile::ReadOther |
                                                           QFile::ExeOther));
                QProcess child;
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                env.insert(u"CLASSROOM_TEST_DATA_HOME"_s, m_home->root());
                child.setProcessEnvironment(env);
                child.setProcessChannelMode(QProcess::ForwardedChannels);
                // Runs this same program with only this test. The child is no longer root and
                // finds the variable set, so it takes the first branch and starts no further
                // child.
                child.start(setpriv,
                            {u"--reuid=65534"_s, u"--regid=65534"_s, u"--clear-groups"_s, u"--"_s,
                             QCoreApplication::applicationFilePath(), u"readOnlyFileOpensReadOnly"_s});
                QVERIFY(child.waitForFinished(60000));
                QCOMPARE(child.exitStatus(), QProcess::NormalExit);
                // A Qt Test program exits with the number of failed tests, so the child's checks
                // count as the parent's; root has nothing left to check after that.
                QCOMPARE(child.exitCode(), 0);
                return;
            }
#endif
        }
        const QString path = DataFolder::databasePath();
        // Makes sure of the precondition: on a file that can be written the checks below would
        // mean nothing.
        QVERIFY(!QFileInfo(path).isWritable());
        const QByteArray before = readAll(path);

        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QVERIFY(db->isReadOnly());
        QCOMPARE(m_messages.size(), 1);
        QCOMPARE(m_messages.first().icon, MessageService::Icon::Warning);
        QVERIFY(m_messages.first().prompt.contains(QDir::toNativeSeparators(path)));
        QVERIFY2(m_messages.first().prompt.contains(u"唯讀"_s), qPrintable(m_messages.first().prompt));
        // The refusal has to come from BeginTrans itself, as an AppError with the ReadOnly number;
        // getting past the call is the failure.
        try {
            db->BeginTrans();
            QFAIL("a read-only file took a transaction");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), int(ErrorNumber::ReadOnly));
        }
        // Closed before the bytes are compared, so that a write made on closing would show too.
        db.reset();
        QCOMPARE(readAll(path), before);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QList<MessageService::Request> m_messages;
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
