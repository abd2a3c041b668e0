// Damaged Access files and a reader process that goes wrong: no crash of this process, a clear
// message, the original exactly as it was and nothing left beside it; and no damaged classroom
// brought across short of a record.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "access_import/AccessConversion.h"
#include "access_import/AccessReadProcess.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;
using namespace std::chrono_literals;

namespace {

// The user tables of the two fixtures, so that damage anywhere in them is read.
QStringList fixtureTables(const QString& fixture)
{
    if (fixture == u"nwind.mdb"_s)
        return {u"Order Details"_s, u"Orders"_s,    u"Products"_s,  u"Shippers"_s, u"Categories"_s,
                u"Customers"_s,     u"Employees"_s, u"Suppliers"_s, u"Umsätze"_s};
    return {u"DateTest"_s};
}

// The pages of a Jet 4 or ACE file.
constexpr qsizetype pageSize = 4096;

QByteArray damaged(const QByteArray& original, const QString& how, int amount)
{
    if (how == u"whole"_s)
        return original;
    if (how == u"zeroed page"_s)
        return QByteArray(original).replace(amount * pageSize, pageSize, QByteArray(pageSize, '\0'));
    if (how == u"truncated"_s)
        return original.left(amount < 0 ? original.size() + amount : amount);
    // Flips keep the first 32 bytes, so the file is still taken for an Access file.
    QByteArray bytes = original;
    QRandomGenerator random{quint32(amount)};
    for (int i = 0; i < 256; ++i) {
        const qsizetype at = 32 + qsizetype(random.bounded(quint32(bytes.size() - 32)));
        bytes[at] = char(bytes.at(at) ^ char(1u << random.bounded(8u)));
    }
    return bytes;
}

#ifdef Q_OS_LINUX
// A line of /proc/PID/status or limits beginning with label, or empty when there is none (or no
// such process).
QString procLine(qint64 pid, const char* file, const QString& label)
{
    QFile proc(u"/proc/%1/%2"_s.arg(pid).arg(QString::fromLatin1(file)));
    if (!proc.open(QIODevice::ReadOnly))
        return {};
    for (const QString& line : QString::fromUtf8(proc.readAll()).split(u'\n')) {
        if (line.startsWith(label))
            return line;
    }
    return {};
}

// The child processes of parent, by their status files.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    for (const QString& entry : QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (number && procLine(pid, "status", u"PPid:"_s).section(u'\t', 1).trimmed().toLongLong() == parent)
            children.append(pid);
    }
    return children;
}

// Whether process pid has the file at path open.
bool hasOpen(qint64 pid, const QString& path)
{
    const QString file = QFileInfo(path).canonicalFilePath();
    const QDir descriptors(u"/proc/%1/fd"_s.arg(pid));
    for (const QString& entry :
         descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        if (QFileInfo(descriptors.filePath(entry)).symLinkTarget() == file)
            return true;
    }
    return false;
}

// Gone, or a zombie that only waits for whoever now is its parent to collect it.
bool isGone(qint64 pid)
{
    const QString state = procLine(pid, "status", u"State:"_s);
    return state.isEmpty() || state.contains(u"zombie"_s);
}
#endif

} // namespace

class TestDamagedAccessFile : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
        // Some damage sends libmdb into a loop; the limit, not the loop, ends those cases.
        AccessReadProcess::setDefaultTimeLimit(10s);
    }
    void cleanup()
    {
        AccessReadProcess::setDefaultTimeLimit(60s);
        AccessReadProcess::setHelperProgram({});
        m_home.reset();
    }

    void damagedCopies_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("amount"); // bytes kept (negative: from the end), or a seed

        for (const QString& fixture : {u"DateTestDatabase.mdb"_s, u"nwind.mdb"_s}) {
            const QByteArray name = fixture.toUtf8();
            for (int keep : {21, 2048, 4096, 3 * 4096, 40000, 150000, -1})
                QTest::addRow("%s truncated to %d", name.constData(), keep)
                    << fixture << u"truncated"_s << keep;
            for (int seed = 1; seed <= 12; ++seed)
                QTest::addRow("%s bit-flipped, seed %d", name.constData(), seed)
                    << fixture << u"flipped"_s << seed;
        }
    }

    void damagedCopies()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, how);
        QFETCH(int, amount);
        const QString source = accessFixture(fixture);
        if (source.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QByteArray bytes = damaged(readFile(source), how, amount);
        const QString path = DataFolder::databasePath();
        QVERIFY(writeFile(path, bytes));

        // Reading every table of the damaged copy: tables or a message, whatever libmdb makes of it.
        // A copy cut short has lost records, and is never read as a smaller file.
        try {
            const ReaderOutput output = AccessReadProcess::read(path, fixtureTables(fixture));
            QVERIFY2(how != u"truncated"_s, "a file cut short was read as whole");
            QCOMPARE(output.tables.size(), std::size_t(fixtureTables(fixture).size()));
        } catch (const AppError& e) {
            QVERIFY(!e.description().isEmpty());
        }
        QCOMPARE(readFile(path), bytes);
    }

    // The classroom fixtures converted in place after a copy cut short or a page a failing disk
    // zeroed: refused for the damage, the original as it was and nothing beside it; or, where the
    // damage hit nothing the six tables hold (a page of a system table, say), every record across.
    // A classroom brought across short of a record, or refused for anything but its damage, fails.
    void damagedClassroom_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("amount"); // bytes kept (negative: from the end), or the page zeroed

        for (const QString& fixture : {u"classroom-jet4.mdb"_s, u"classroom-ace.accdb"_s}) {
            const QByteArray name = fixture.toUtf8();
            const int pages = int(QFileInfo(testData(fixture)).size() / pageSize);
            QTest::addRow("%s whole", name.constData()) << fixture << u"whole"_s << 0;
            for (int keep :
                 {2048, int(pageSize), int(pageSize) + 100, pages / 2 * int(pageSize), -int(pageSize), -1})
                QTest::addRow("%s truncated to %d", name.constData(), keep)
                    << fixture << u"truncated"_s << keep;
            // Page 0 is the header, which has checks of its own.
            for (int page = 1; page < pages; ++page)
                QTest::addRow("%s page %d zeroed", name.constData(), page)
                    << fixture << u"zeroed page"_s << page;
        }
    }

    void damagedClassroom()
    {
        QFETCH(QString, fixture);
        QFETCH(QString, how);
        QFETCH(int, amount);
        const QByteArray bytes = damaged(readFile(testData(fixture)), how, amount);
        const QString path = DataFolder::databasePath();
        QVERIFY(writeFile(path, bytes));

        try {
            AccessConversion::convertInPlace(path);
        } catch (const AppError& e) {
            QVERIFY2(how != u"whole"_s, qPrintable(e.description()));
            QVERIFY2(e.description().contains(u"損壞"_s) || e.description().contains(u"截斷"_s),
                     qPrintable(e.description()));
            QCOMPARE(readFile(path), bytes);
            QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
            return;
        }
        QVERIFY2(bytes.size() % pageSize == 0, "a file that is no whole number of pages was converted");
        const QString mismatch = classroomMismatch(path);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        QCOMPARE(readFile(AccessConversion::keptOriginalPath(path)), bytes);
    }

    void aReaderThatGoesWrong_data()
    {
        QTest::addColumn<QByteArray>("commands");
        QTest::addColumn<QString>("said");

        QTest::newRow("crashes") << QByteArray("kill -SEGV $$") << u"意外結束"_s;
        QTest::newRow("writes garbage") << QByteArray("printf 'not what was asked for'") << u"不完整"_s;
        QTest::newRow("stops half way")
            << QByteArray("printf '\\244fformatx\\031classroom-assets-import/2'") << u"不完整"_s;
        QTest::newRow("fails without a word") << QByteArray("exit 1") << u"不完整"_s;
    }

    void aReaderThatGoesWrong()
    {
        QFETCH(QByteArray, commands);
        QFETCH(QString, said);
        const QString reader = standInReader(m_home->root(), commands);
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString path = DataFolder::databasePath();
        const QByteArray bytes = jetFileStart();
        QVERIFY(writeFile(path, bytes));
        try {
            AccessConversion::convertInPlace(path);
            QFAIL("a reader that went wrong was believed");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(said), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QDir::toNativeSeparators(path)), qPrintable(e.description()));
        }
        QCOMPARE(readFile(path), bytes);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void aReaderThatNeverEndsIsStopped()
    {
        const QString reader = standInReader(m_home->root(), QByteArray("exec sleep 60"));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        QElapsedTimer clock;
        clock.start();
        try {
            AccessReadProcess::read(u"any.mdb"_s, {}, 1s);
            QFAIL("a reader that never ends was waited for");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(u"1 秒"_s), qPrintable(e.description()));
        }
        QVERIFY(clock.elapsed() < 30000);
    }

    // The admin tool killed while its reader waits on a file that never finishes coming (a FIFO
    // this test holds open): the reader must not stay behind; and it carries its own limit of
    // processor time.
    void theReaderDiesWithItsParent()
    {
#ifndef Q_OS_LINUX
        QSKIP("the reader dies with its parent by a Linux signal; on Windows its job object ends it");
#else
        // The tool reads only a regular file: it is given the start of a real one, and an empty
        // FIFO takes its name while the tool waits for the database this test holds, after the
        // tool's look at the file and before the reader opens it.
        const QString file = m_home->root() + u"/held.mdb"_s;
        const QString fifo = m_home->root() + u"/fifo"_s;
        QVERIFY(writeFile(file, readFile(testData(u"classroom-jet4.mdb"_s)).left(16384)));
        QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        // Read and write: the open returns at once, and a reader of the FIFO waits for bytes.
        const int held = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
        QVERIFY(held >= 0);
        QVERIFY(DataFolder::ensureExists());
        Database::create(DataFolder::databasePath());
        SecondConnection writer(DataFolder::databasePath());
        QVERIFY(writer.exec(u"BEGIN IMMEDIATE"_s));

        QProcess tool;
        tool.start(QStringLiteral(ADMIN_TOOL), {u"import-access"_s, u"--force"_s, file});
        QVERIFY(tool.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(hasOpen(tool.processId(), DataFolder::databasePath()), 20000);
        QCOMPARE(::rename(QFile::encodeName(fifo).constData(), QFile::encodeName(file).constData()), 0);
        QVERIFY(writer.exec(u"ROLLBACK"_s));
        qint64 reader = 0;
        QVERIFY(tool.processId() > 0);
        QTRY_VERIFY_WITH_TIMEOUT((reader = childrenOf(tool.processId()).value(0)) > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(procLine(reader, "status", u"Name:"_s).contains(u"classroom-asset"_s),
                                 10000);
        const QStringList cpu =
            procLine(reader, "limits", u"Max cpu time"_s).mid(26).split(u' ', Qt::SkipEmptyParts);
        QCOMPARE(cpu.value(0), u"60"_s);
        QCOMPARE(cpu.value(1), u"65"_s);

        ::kill(pid_t(tool.processId()), SIGKILL);
        QVERIFY(tool.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(isGone(reader), 10000);
        ::close(held);
#endif
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
};

QTEST_GUILESS_MAIN(TestDamagedAccessFile)
#include "test_damaged_access_file.moc"
