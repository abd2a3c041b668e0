// The start of the program: the data folder, the first database, the pictures, refused files.
#include "DataFolder.h"
#include "Database.h"
#include "MessageService.h"
#include "Startup.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList mapPictures{u"pc04.ico"_s, u"broken01.ico"_s, u"maintain01.ico"_s, u"print.bmp"_s};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        m_messages.clear();
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            return MessageService::Answer::Ok;
        });
    }
    void cleanup()
    {
        MessageService::setHandler({});
        m_home.reset();
    }

    void dataFolderFollowsXdgDataHome()
    {
        QCOMPARE(DataFolder::path(), m_home->root() + u"/computer class asset/kadu"_s);
        QCOMPARE(DataFolder::databasePath(), DataFolder::path() + u"/lsm.mdb"_s);
    }

    void firstStartCreatesFolderDatabaseAndPictures()
    {
        QVERIFY(!QDir(DataFolder::path()).exists());
        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QVERIFY(m_messages.isEmpty());
        SecondConnection check(DataFolder::databasePath());
        const auto tables = check.rows(
            u"SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
            u"('電腦主機資產', '螢幕資產', '印表機資產', '電腦主機維修', '螢幕維護', '印表機維修')"_s);
        QCOMPARE(tables.at(0).at(0).toInt(), 6);
        for (const QString& name : mapPictures) {
            const QString file = DataFolder::filePath(name);
            QVERIFY2(!QImage(file).isNull(), qPrintable(file));
        }
    }

    void existingPicturesAreNeverOverwritten()
    {
        QVERIFY(DataFolder::ensureExists());
        const QByteArray own = "people put their own pictures here";
        writeFile(DataFolder::filePath(u"pc04.ico"_s), own);
        std::unique_ptr<Database> db = Startup::openDatabase();
        QVERIFY(db);
        QCOMPARE(readAll(DataFolder::filePath(u"pc04.ico"_s)), own);
        QVERIFY(!QImage(DataFolder::filePath(u"broken01.ico"_s)).isNull());
    }

    void refusedDatabaseFile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("sqlSetup"); // builds an SQLite file instead, when not empty

        QTest::newRow("empty file") << QByteArray() << QString();
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise.append(char((i * 7919 + 13) % 251));
        QTest::newRow("random bytes") << noise << QString();
        QTest::newRow("missing table")
            << QByteArray()
            << u"CREATE TABLE \"電腦主機資產\"(a);CREATE TABLE \"螢幕資產\"(a);"
               u"CREATE TABLE \"印表機資產\"(a);CREATE TABLE \"電腦主機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\",\"修復說明\");"
               u"CREATE TABLE \"螢幕維護\"(\"組別編號\",\"故障日期\",\"故障原因\",\"維修日期\","
               u"\"維修說明\",\"修復日期\",\"修復說明\");"_s;
        QTest::newRow("missing column")
            << QByteArray()
            << u"CREATE TABLE \"電腦主機資產\"(a);CREATE TABLE \"螢幕資產\"(a);"
               u"CREATE TABLE \"印表機資產\"(a);CREATE TABLE \"電腦主機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\",\"修復說明\");"
               u"CREATE TABLE \"螢幕維護\"(\"組別編號\",\"故障日期\",\"故障原因\",\"維修日期\","
               u"\"維修說明\",\"修復日期\",\"修復說明\");CREATE TABLE \"印表機維修\"(\"組別編號\","
               u"\"故障日期\",\"故障原因\",\"維修日期\",\"維修說明\",\"修復日期\");"_s;
    }

    void refusedDatabaseFile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, sqlSetup);
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        if (sqlSetup.isEmpty()) {
            writeFile(path, bytes);
        } else {
            SecondConnection setup(path);
            for (const QString& statement : sqlSetup.split(u';', Qt::SkipEmptyParts))
                QVERIFY(setup.exec(statement));
        }
        const QByteArray before = readAll(path);

        QCOMPARE(Startup::run(*qApp), 1);

        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().prompt.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_messages.first().prompt));
        QCOMPARE(readAll(path), before);
        QVERIFY(!QFile::exists(path + u"-journal"_s));
        QVERIFY(!QFile::exists(path + u"-wal"_s));
    }

    void readOnlyFileIsRefused()
    {
#ifdef Q_OS_UNIX
        if (geteuid() == 0)
            QSKIP("root writes to read-only files");
#endif
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        Database::create(path);
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray before = readAll(path);
        QCOMPARE(Startup::run(*qApp), 1);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().prompt.contains(QDir::toNativeSeparators(path)));
        QCOMPARE(readAll(path), before);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QList<MessageService::Request> m_messages;
};

QTEST_MAIN(TestStartup)
#include "test_startup.moc"
