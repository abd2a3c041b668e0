// A database damaged before the start (a page overwritten in the middle, the file cut short,
// something else under its name): a message naming the file, exit status 1, and the file exactly
// as it was. Runs under the program's own application object, as the program does.
#include "SerialRecord.h"
#include "TestSupport.h"
#include "controls/Application.h"
#include "controls/MessageService.h"
#include "main_window/Startup.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// An empty array stands for a file that cannot be opened.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The same seed gives the same bytes, so a failing case can be repeated exactly.
QByteArray noise(qsizetype size, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256u));
    return bytes;
}

// A classroom's file with enough records to span many pages: host cases and assets.
void writeClassroom(const QString& path)
{
    Database::create(path);
    // Declared before the two queries, so they are destroyed before the connection they use.
    SecondConnection tool(path);
    // One transaction spans all 6000 inserts; otherwise SQLite would commit each of them
    // separately.
    QVERIFY(tool.exec(u"BEGIN"_s));
    QSqlQuery cases(tool.db());
    QVERIFY(cases.prepare(u"INSERT INTO 電腦主機維修 VALUES (?, ?, ?, ?, ?, ?, ?)"_s));
    QSqlQuery assets(tool.db());
    QVERIFY(assets.prepare(u"INSERT INTO 螢幕資產 VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s));
    for (qint64 serial = 1; serial <= 3000; ++serial) {
        // These inserts bypass the program's data layer, so the values must already be in stored
        // form. They are bound by position, in the order of the table's columns.
        for (const QVariant& value : SerialRecord::stored(serial))
            cases.addBindValue(value);
        QVERIFY(cases.exec());
        for (const QVariant& value : QVariantList{serial % 51 + 1, u"螢幕"_s, u"M-%1"_s.arg(serial),
                                                  u"24 吋"_s, 5200, u"2021-09-01"_s, 1, 5})
            assets.addBindValue(value);
        QVERIFY(assets.exec());
    }
    QVERIFY(tool.exec(u"COMMIT"_s));
}

} // namespace

class TestDamagedFile : public QObject
{
    Q_OBJECT

private slots:
    // Each data row gets a data home of its own and an empty message list. The handler records a
    // message and answers Ok, so a start that reports damage goes on without a person.
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        m_messages.clear();
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            return MessageService::Answer::Ok;
        });
    }
    // The handler holds this, so it is taken away before the test object can go.
    void cleanup()
    {
        MessageService::setHandler({});
        m_home.reset();
    }

    void damagedAtStart_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("a page in the middle overwritten") << u"middle"_s;
        QTest::newRow("the last page overwritten") << u"last"_s;
        QTest::newRow("the file cut short") << u"short"_s;
        QTest::newRow("everything after the header overwritten") << u"after-header"_s;
        QTest::newRow("another file under the name") << u"random"_s;
        QTest::newRow("two indexes naming each other's rows") << u"indexes"_s;
    }

    void damagedAtStart()
    {
        QFETCH(QString, damage);
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        writeClassroom(path);
        Database::open(path).reset(); // as after a first start: indexes made, pictures written
        Startup::openDatabase().reset();
        // Messages from the two sound starts must not count towards the single one expected below.
        m_messages.clear();

        // This damage is made in the file itself, before bytes is read, so bytes already contains
        // it and none of the branches below applies.
        if (damage == u"indexes"_s)
            QVERIFY(swapIndexRoots(path, Schema::maintenanceTable(DeviceKind::Host) + u"_組別編號"_s,
                                   Schema::maintenanceTable(DeviceKind::Monitor) + u"_組別編號"_s));
        QByteArray bytes = bytesOf(path);
        const qsizetype page = 4096;
        // Over 20 pages, so the middle page lies well away from the header and the last page.
        QVERIFY(bytes.size() > 20 * page);
        // Dividing and multiplying by page rounds down to a page start: for 101 pages, 413696 / 2
        // = 206848, which becomes 204800, the start of page index 50. The after-header case keeps
        // the first 100 bytes, SQLite's file header, so the file still looks like a database.
        if (damage == u"middle"_s)
            bytes.replace(bytes.size() / 2 / page * page, page, noise(page, 1));
        else if (damage == u"last"_s)
            bytes.replace(bytes.size() - page, page, noise(page, 2));
        else if (damage == u"short"_s)
            bytes.truncate(bytes.size() / 2);
        else if (damage == u"after-header"_s)
            bytes.replace(100, bytes.size() - 100, noise(bytes.size() - 100, 3));
        else if (damage == u"random"_s)
            bytes = noise(bytes.size(), 4);
        {
            // Truncate matters for the shortened case, where old bytes would otherwise remain
            // behind the new ones. The block closes the file before the start.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), bytes.size());
        }

        // Should the start not see the damage, the window comes up: end it rather than wait.
        QObject guard;
        QTimer::singleShot(5000, &guard, [] { QCoreApplication::exit(99); });
        const int status = Startup::run(*qApp);

        // Status 1 is the refused start; 99 would mean that the guard had to end a window that
        // came up.
        QCOMPARE(status, 1);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().prompt.contains(QDir::toNativeSeparators(path)),
                 qPrintable(m_messages.first().prompt));
        QCOMPARE(m_messages.first().icon, MessageService::Icon::Critical);
        // Compared with the damaged bytes, so a start that repairs or rewrites anything fails
        // here.
        QCOMPARE(bytesOf(path), bytes);
        QVERIFY(!QFile::exists(path + u"-journal"_s));
        QVERIFY(!QFile::exists(path + u"-wal"_s));
    }

private:
    // Held by pointer so that init can make a new home for each row and cleanup can remove it.
    std::unique_ptr<TemporaryDataHome> m_home;
    QList<MessageService::Request> m_messages;
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    TestDamagedFile test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_damaged_file.moc"
