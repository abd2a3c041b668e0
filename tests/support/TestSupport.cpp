/*
 * Gives tests a private data folder, further database connections, and ways to bring a SQLite file
 * or a disk into a bad state. rows() goes through rowsOf(), which fails the test at the caller's
 * source line, whereas exec() logs a warning and returns false for the caller to judge. The
 * helpers that damage a file open it by its path, so they use SQLite whichever engine the run is
 * on.
 */
#include "TestSupport.h"

#include "TestEngine.h"
#include "storage/DataFolder.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif
#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

TemporaryDataHome::TemporaryDataHome()
{
    // Kept apart from the value, because qgetenv() gives an empty result both for an unset
    // variable and for one set to nothing, and the destructor has to tell them apart.
    m_hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    m_previous = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.path()));
#ifdef Q_OS_WIN
    m_previousFolder = DataFolder::setPathForTests(m_dir.path() + u"/computer class asset/kadu"_s);
#endif
}

TemporaryDataHome::~TemporaryDataHome()
{
#ifdef Q_OS_WIN
    DataFolder::setPathForTests(m_previousFolder);
#endif
    if (m_hadPrevious)
        qputenv("XDG_DATA_HOME", m_previous);
    else
        qunsetenv("XDG_DATA_HOME");
}

namespace {

// qFail() marks the test as failed but does not leave the calling function, so code after failAt()
// still runs and has to return by itself.
void failAt(const QString& what, const std::source_location& where)
{
    QTest::qFail(qPrintable(what), where.file_name(), int(where.line()));
}

} // namespace

SecondConnection::SecondConnection(std::source_location where)
    : m_name(QStringLiteral("second-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = TestEngine::openConnection(m_name);
    if (!m_db.isOpen())
        failAt(
            u"second connection to %1 failed: %2"_s.arg(TestEngine::classroomPath(), m_db.lastError().text()),
            where);
}

SecondConnection::SecondConnection(const QString& path, std::source_location where)
    : m_name(QStringLiteral("second-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!m_db.open())
        failAt(u"second connection to %1 failed: %2"_s.arg(path, m_db.lastError().text()), where);
}

SecondConnection::~SecondConnection()
{
    m_db.close();
    // Assigning an empty handle lets go of the connection; removeDatabase() would otherwise find
    // it still in use.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

// A failure gives an empty result, the same as a query without rows; only the recorded test
// failure tells the two apart.
std::vector<std::vector<QVariant>> rowsOf(QSqlDatabase& connection, const QString& sql,
                                          const QVariantList& values, std::source_location where)
{
    std::vector<std::vector<QVariant>> result;
    QSqlQuery query(connection);
    if (!query.prepare(sql)) {
        failAt(u"prepare failed: %1: %2"_s.arg(sql, query.lastError().text()), where);
        return result;
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        failAt(u"exec failed: %1: %2"_s.arg(sql, query.lastError().text()), where);
        return result;
    }
    while (query.next()) {
        std::vector<QVariant> row;
        for (int i = 0; i < query.record().count(); ++i)
            row.push_back(query.value(i));
        result.push_back(std::move(row));
    }
    return result;
}

std::vector<std::vector<QVariant>> SecondConnection::rows(const QString& sql, const QVariantList& values,
                                                          std::source_location where)
{
    return rowsOf(m_db, sql, values, where);
}

bool SecondConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db);
    // Without values the statement is sent unprepared, as BEGIN and the like need on the server.
    if (values.isEmpty()) {
        if (query.exec(sql))
            return true;
        qWarning() << "exec failed:" << sql << query.lastError().text();
        return false;
    }
    if (!query.prepare(sql)) {
        qWarning() << "prepare failed:" << sql << query.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        query.addBindValue(v);
    if (!query.exec()) {
        qWarning() << "exec failed:" << sql << query.lastError().text();
        return false;
    }
    return true;
}

QString sharedFixturesDir()
{
    QDir dir(QStringLiteral(SHARED_DIR "/fixtures"));
    return dir.exists() ? dir.absolutePath() : QString();
}

// Each index name ends up pointing at the other's tree, while the trees themselves stay where they
// are. The rows may come in either order, since the CASE uses the names as read: with (a, 5) and
// (b, 9), a gets 9 and the ELSE gives b 5. SQLite refuses the UPDATE of its schema table unless
// writable_schema is on.
bool swapIndexRoots(const QString& path, const QString& index1, const QString& index2)
{
    SecondConnection tool(path);
    const auto roots =
        tool.rows(u"SELECT name, rootpage FROM sqlite_master WHERE name IN (?, ?)"_s, {index1, index2});
    if (roots.size() != 2)
        return false;
    return tool.exec(u"PRAGMA writable_schema = ON"_s) &&
           tool.exec(
               u"UPDATE sqlite_master SET rootpage = CASE name WHEN ? THEN ? ELSE ? END WHERE name IN (?, ?)"_s,
               {roots[0][0], roots[1][1], roots[0][1], index1, index2}) &&
           tool.exec(u"PRAGMA writable_schema = OFF"_s);
}

// Mounts a tmpfs of the given size over the temporary folder; a size of 1M gives the options
// "size=1M,mode=0700". Mounting needs privileges, so a refusal is kept as a reason in m_why and
// m_mounted is left unset.
SmallDisk::SmallDisk(const QString& size)
{
#ifdef Q_OS_LINUX
    if (m_dir.isValid() &&
        ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                ("size=" + size.toLatin1() + ",mode=0700").constData()) == 0)
        m_mounted = true;
    else
        m_why = QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(size);
    m_why = u"no tmpfs here"_s;
#endif
}

SmallDisk::~SmallDisk()
{
#ifdef Q_OS_LINUX
    // Runs before m_dir is destroyed, so the folder is no longer a mount point when it is removed.
    // MNT_DETACH takes the mount away even if a file on it is still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
#endif
}

bool leaveRoom(const QString& ballast, qint64 room)
{
    QFile file(ballast);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // QFile buffers its writes, so a full disk may show only at flush(); both results are checked
    // for each block. A ballast of 40960 bytes with a room of 8192 is then cut to 32768, and a
    // room larger than the ballast cuts it to 0.
    const QByteArray block(4096, 'x');
    // Write until the disk refuses, then give back what is wanted.
    while (file.write(block) == block.size() && file.flush()) {
    }
    file.close();
    return file.resize(std::max<qint64>(0, file.size() - room));
}

// Leaves the file half written beside the journal that SQLite needs to roll it back. The copies
// are taken before ROLLBACK, which restores the file and finishes with the journal.
bool leaveInterruptedWrite(const QString& path)
{
    const QString journal = path + u"-journal"_s;
    const QString keptFile = path + u".killed"_s;
    const QString keptJournal = journal + u".killed"_s;
    {
        SecondConnection writer(path);
        // A cache of one page spills the transaction's pages into the file before any commit.
        if (!writer.exec(u"PRAGMA cache_size = 1"_s) || !writer.exec(u"BEGIN"_s))
            return false;
        // 500 rows of 200 characters are about 100,000 characters, far more than a cache of one
        // page holds.
        for (int i = 0; i < 500; ++i) {
            if (!writer.exec(
                    u"INSERT INTO \"電腦主機維修\" VALUES (1, '2024-01-01', ?, NULL, NULL, NULL, NULL)"_s,
                    {QString(200, u'x')}))
                return false;
        }
        // Taken as they stand mid-transaction, as a kill would leave them.
        if (!QFile::copy(path, keptFile) || !QFile::copy(journal, keptJournal) || !writer.exec(u"ROLLBACK"_s))
            return false;
    }
    // The writer is closed by now, so nothing holds the files being replaced. The journal must get
    // back its name of path plus "-journal", by which SQLite finds it at the next open.
    return QFile::remove(path) && QFile::rename(keptFile, path) &&
           (!QFile::exists(journal) || QFile::remove(journal)) && QFile::rename(keptJournal, journal);
}

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}
