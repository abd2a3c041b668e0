#include "PostgresServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUuid>
#include <QtTest>
#include <algorithm>

#ifdef Q_OS_LINUX
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QString FolderPrefix = u"classroom-pg-"_s;

void failAt(const QString& what, const std::source_location& where)
{
    QTest::qFail(qPrintable(what), where.file_name(), int(where.line()));
}

void setWhy(QString* why, const QString& text)
{
    if (why)
        *why = text;
}

#ifdef Q_OS_LINUX

// Who the server runs as: this process's user, or when that is root the postgres user.
struct ServerUser
{
    bool switchTo = false;
    uid_t uid = 0;
    gid_t gid = 0;
};

std::optional<ServerUser> serverUser(QString* why)
{
    ServerUser user;
    if (::geteuid() != 0)
        return user;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwnam_r("postgres", &entry, buffer.data(), buffer.size(), &found) != 0 || !found) {
        setWhy(why, u"running as root, and there is no user postgres to run the server as "
                    "(PostgreSQL refuses to run as root; Debian's postgresql-15 makes that user)"_s);
        return std::nullopt;
    }
    user.switchTo = true;
    user.uid = found->pw_uid;
    user.gid = found->pw_gid;
    return user;
}

// Runs in the child between fork and exec, so only async-signal-safe calls: become the server's
// user, then ask for deathSignal when this process's starting thread ends. The signal is asked for
// after the change of user, which would clear it, and the parent checked after, so that a parent
// gone in between is seen.
std::function<void()> childSetUp(ServerUser user, int deathSignal)
{
    const pid_t parent = ::getpid();
    return [user, deathSignal, parent] {
        if (user.switchTo &&
            (::setgroups(1, &user.gid) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0)) {
            static const char message[] = "cannot become the postgres user\n";
            [[maybe_unused]] const ssize_t written = ::write(2, message, sizeof message - 1);
            ::_exit(126);
        }
        if (::prctl(PR_SET_PDEATHSIG, deathSignal) != 0 || ::getppid() != parent)
            ::_exit(126);
    };
}

bool giveTo(const ServerUser& user, const QString& path)
{
    return !user.switchTo || ::chown(QFile::encodeName(path).constData(), user.uid, user.gid) == 0;
}

bool processAlive(qint64 pid)
{
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// Whether the process still runs: one that has ended is gone from /proc, or a zombie there. (Its
// working folder goes early in its exit, before it lets go of all it holds.)
bool processRunning(qint64 pid)
{
    QFile stat(u"/proc/%1/stat"_s.arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close > 0 && close + 2 < line.size() && line.at(close + 2) != 'Z' && line.at(close + 2) != 'X';
}

bool waitUntilGone(const QList<qint64>& pids, QDeadlineTimer deadline)
{
    for (;;) {
        if (std::none_of(pids.begin(), pids.end(), processRunning))
            return true;
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
}

// The environment of the server's programs: none of the user's PG* settings, messages in English.
QProcessEnvironment serverEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& name : environment.keys()) {
        if (name.startsWith(u"PG"_s))
            environment.remove(name);
    }
    environment.insert(u"LC_ALL"_s, u"C"_s);
    environment.insert(u"LANG"_s, u"C"_s);
    return environment;
}

// The folder of PostgreSQL's programs: CLASSROOM_PG_BINDIR when set, else Debian's folder of the
// newest version installed, else what pg_config says, else where initdb is on the PATH.
QString findBinDir()
{
    if (qEnvironmentVariableIsSet("CLASSROOM_PG_BINDIR"))
        return qEnvironmentVariable("CLASSROOM_PG_BINDIR");
    QDir debian(u"/usr/lib/postgresql"_s);
    QStringList versions = debian.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& version : versions) {
        const QString bin = debian.filePath(version + u"/bin"_s);
        if (QFile::exists(bin + u"/initdb"_s) && QFile::exists(bin + u"/postgres"_s))
            return bin;
    }
    const QString pgConfig = QStandardPaths::findExecutable(u"pg_config"_s);
    if (!pgConfig.isEmpty()) {
        QProcess ask;
        ask.start(pgConfig, {u"--bindir"_s});
        if (ask.waitForFinished(10000) && ask.exitCode() == 0) {
            const QString bin = QString::fromLocal8Bit(ask.readAllStandardOutput()).trimmed();
            if (QFile::exists(bin + u"/initdb"_s))
                return bin;
        }
    }
    const QString initdb = QStandardPaths::findExecutable(u"initdb"_s);
    return initdb.isEmpty() ? QString() : QFileInfo(initdb).absolutePath();
}

#endif

// Where the clusters' folders go. The Unix socket's path must stay within about 107 bytes, and a
// server that runs as postgres must reach its folder: a long TMPDIR, or root's own (which may be
// private), gives way to /tmp.
QString clusterBase()
{
    QString base = QDir::tempPath();
#ifdef Q_OS_LINUX
    if (::geteuid() == 0 || base.size() > 48)
        base = u"/tmp"_s;
#endif
    return base;
}

QString passwordFileField(QString text)
{
    return text.replace(u'\\', u"\\\\"_s).replace(u':', u"\\:"_s);
}

QString quotedIdentifier(QString name)
{
    return u'"' + name.replace(u'"', u"\"\""_s) + u'"';
}

QString quotedLiteral(QString text)
{
    return u'\'' + text.replace(u'\'', u"''"_s) + u'\'';
}

// The folder of the password file, one for the process; named like a cluster's folder, so that
// the folder of a killed test program is removed with its clusters.
QTemporaryDir& passwordFolder()
{
    static QTemporaryDir folder(clusterBase() + u'/' + FolderPrefix +
                                QString::number(QCoreApplication::applicationPid()) + u"-XXXXXX"_s);
    return folder;
}

#ifdef Q_OS_LINUX

// Makes the password file when it is not there yet and points libpq at it.
bool preparePasswordFile(QString* why)
{
    const QString path = PostgresServer::passwordFile();
    if (!QFile::exists(path)) {
        QFile file(path);
        // libpq ignores a password file that others may read.
        if (!file.open(QIODevice::WriteOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            setWhy(why, u"cannot make the password file %1: %2"_s.arg(path, file.errorString()));
            return false;
        }
    }
    for (const QString& name : QProcessEnvironment::systemEnvironment().keys()) {
        if (name.startsWith(u"PG"_s))
            qunsetenv(name.toLocal8Bit().constData());
    }
    qputenv("PGPASSFILE", QFile::encodeName(path));
    return true;
}

#endif

} // namespace

PostgresServer::PostgresServer() = default;

PostgresServer::~PostgresServer()
{
    stop();
}

QString PostgresServer::host() const
{
    return u"127.0.0.1"_s;
}

QString PostgresServer::socketDirectory() const
{
    return m_folder ? m_folder->path() + u"/socket"_s : QString();
}

QString PostgresServer::dataDirectory() const
{
    return m_folder ? m_folder->path() + u"/data"_s : QString();
}

QString PostgresServer::logFile() const
{
    return m_folder ? m_folder->filePath(u"server.log"_s) : QString();
}

QString PostgresServer::superuser()
{
    return u"postgres"_s;
}

QString PostgresServer::passwordFile()
{
    return passwordFolder().filePath(u"pgpass"_s);
}

bool PostgresServer::isRunning() const
{
    return m_postmaster && m_postmaster->state() == QProcess::Running;
}

QString PostgresServer::logTail() const
{
    QFile log(logFile());
    if (!log.open(QIODevice::ReadOnly))
        return u"(no server log)"_s;
    QStringList lines = QString::fromLocal8Bit(log.readAll()).split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > 12)
        lines = lines.mid(lines.size() - 12);
    return lines.join(u'\n');
}

#ifdef Q_OS_LINUX

bool PostgresServer::start(QString* why, quint16 firstPort)
{
    if (m_folder) {
        setWhy(why, u"the server was started already"_s);
        return false;
    }
    m_binDir = findBinDir();
    if (m_binDir.isEmpty() || !QFile::exists(m_binDir + u"/initdb"_s) ||
        !QFile::exists(m_binDir + u"/postgres"_s)) {
        setWhy(why, u"PostgreSQL's initdb and postgres were not found%1 (Debian: the package "
                    "postgresql-15, which scripts/test installs)"_s.arg(
                        m_binDir.isEmpty() ? QString() : u" in "_s + m_binDir));
        return false;
    }
    if (!QSqlDatabase::isDriverAvailable(u"QPSQL"_s)) {
        setWhy(why, u"Qt's PostgreSQL driver QPSQL is missing (Debian: libqt6sql6-psql)"_s);
        return false;
    }
    if (!preparePasswordFile(why) || !prepareFolder(why) || !initdb(why)) {
        m_folder.reset();
        return false;
    }
    // A port found free can be taken by another program before the server binds it: then another.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const quint16 port = attempt == 0 && firstPort != 0 ? firstPort : freeLoopbackPort();
        const int launched = launch(port, why);
        if (launched == 1) {
            m_port = port;
            return true;
        }
        if (launched < 0)
            break;
    }
    if (why && why->isEmpty())
        *why = u"no free port was found for the server"_s;
    m_folder.reset();
    return false;
}

bool PostgresServer::prepareFolder(QString* why)
{
    removeStaleClusters();
    const std::optional<ServerUser> user = serverUser(why);
    if (!user)
        return false;
    m_folder =
        std::make_unique<QTemporaryDir>(clusterBase() + u'/' + FolderPrefix +
                                        QString::number(QCoreApplication::applicationPid()) + u"-XXXXXX"_s);
    if (!m_folder->isValid()) {
        setWhy(why, u"cannot make a temporary folder: %1"_s.arg(m_folder->errorString()));
        return false;
    }
    QFile log(m_folder->filePath(u"server.log"_s));
    if (!QDir(m_folder->path())
             .mkdir(u"socket"_s, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner) ||
        !log.open(QIODevice::WriteOnly)) {
        setWhy(why, u"cannot make the server's folders in %1"_s.arg(m_folder->path()));
        return false;
    }
    log.close();
    if (!giveTo(*user, m_folder->path()) || !giveTo(*user, socketDirectory()) ||
        !giveTo(*user, log.fileName())) {
        setWhy(why, u"cannot give %1 to the postgres user"_s.arg(m_folder->path()));
        return false;
    }
    return true;
}

bool PostgresServer::initdb(QString* why)
{
    const std::optional<ServerUser> user = serverUser(why);
    if (!user)
        return false;
    QProcess process;
    process.setProcessEnvironment(serverEnvironment());
    process.setWorkingDirectory(m_folder->path());
    process.setChildProcessModifier(childSetUp(*user, SIGKILL));
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardOutputFile(m_folder->filePath(u"server.log"_s), QIODevice::Append);
    // The cluster is thrown away with the test, so nothing of it needs to reach the disk.
    process.start(m_binDir + u"/initdb"_s,
                  {u"--pgdata"_s, dataDirectory(), u"--username"_s, superuser(), u"--auth-local=trust"_s,
                   u"--auth-host=scram-sha-256"_s, u"--no-locale"_s, u"--encoding=UTF8"_s, u"--no-sync"_s,
                   u"--no-instructions"_s});
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        process.kill();
        process.waitForFinished();
        setWhy(why, u"initdb failed:\n%1"_s.arg(logTail()));
        return false;
    }
    return true;
}

int PostgresServer::launch(quint16 port, QString* why)
{
    const std::optional<ServerUser> user = serverUser(why);
    if (!user)
        return -1;
    QFile log(logFile());
    const qint64 logStart = log.size();

    m_postmaster = std::make_unique<QProcess>();
    m_postmaster->setProcessEnvironment(serverEnvironment());
    m_postmaster->setWorkingDirectory(m_folder->path());
    m_postmaster->setChildProcessModifier(childSetUp(*user, SIGQUIT));
    m_postmaster->setProcessChannelMode(QProcess::MergedChannels);
    m_postmaster->setStandardOutputFile(log.fileName(), QIODevice::Append);
    // fsync and full-page writes are off for speed: the cluster lives as long as its test, and
    // what a commit wrote is in the system's cache, which a crash of the server (kill()) keeps, so
    // the recovery at restart finds it. Commits stay synchronous: an asynchronous one still sits in
    // the server's memory for a moment, and a crash would lose it.
    QStringList arguments{u"-D"_s, dataDirectory(),
                          u"-p"_s, QString::number(port),
                          u"-k"_s, socketDirectory(),
                          u"-c"_s, u"listen_addresses=127.0.0.1"_s,
                          u"-c"_s, u"unix_socket_permissions=0700"_s,
                          u"-c"_s, u"lc_messages=C"_s};
    if (!m_durable)
        arguments << u"-c"_s << u"fsync=off"_s << u"-c"_s << u"full_page_writes=off"_s << u"-c"_s
                  << u"shared_buffers=16MB"_s;
    m_postmaster->start(m_binDir + u"/postgres"_s, arguments);
    if (!m_postmaster->waitForStarted(30000)) {
        setWhy(why, u"cannot start %1/postgres: %2"_s.arg(m_binDir, m_postmaster->errorString()));
        m_postmaster.reset();
        return -1;
    }
    // The postmaster writes "ready" into its pid file once it takes connections, as pg_ctl reads;
    // the file a killed server left says "ready" too, but with the old process id.
    const QString pidFile = dataDirectory() + u"/postmaster.pid"_s;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (m_postmaster->waitForFinished(10)) {
            if (!log.open(QIODevice::ReadOnly) || !log.seek(logStart)) {
                setWhy(why, u"the server ended at once, and its log cannot be read"_s);
                return -1;
            }
            const QByteArray said = log.readAll();
            m_postmaster.reset();
            if (said.contains("Address already in use"))
                return 0;
            setWhy(why, u"the server ended at once:\n%1"_s.arg(logTail()));
            return -1;
        }
        QFile status(pidFile);
        if (status.open(QIODevice::ReadOnly)) {
            const QList<QByteArray> lines = status.readAll().split('\n');
            if (lines.size() > 7 && lines.at(0).trimmed().toLongLong() == m_postmaster->processId() &&
                lines.at(7).trimmed() == "ready")
                return 1;
        }
    }
    setWhy(why, u"the server did not become ready:\n%1"_s.arg(logTail()));
    QString ignored;
    (void)kill(&ignored);
    return -1;
}

bool PostgresServer::kill(QString* why)
{
    // A process that has ended has no id: a kill of 0 would go to this whole process group.
    const qint64 postmaster = m_postmaster ? m_postmaster->processId() : 0;
    if (postmaster <= 0) {
        setWhy(why, u"the server is not running"_s);
        return false;
    }
    QList<qint64> seen = processesOf(dataDirectory());
    ::kill(pid_t(postmaster), SIGKILL);
    m_postmaster->waitForFinished(30000);
    m_postmaster.reset();
    // The backends would end by themselves on seeing the postmaster gone; a crash takes them too.
    const QDeadlineTimer deadline(30000);
    for (;;) {
        const QList<qint64> left = processesOf(dataDirectory());
        for (const qint64 pid : left) {
            ::kill(pid_t(pid), SIGKILL);
            if (!seen.contains(pid))
                seen.append(pid);
        }
        if (left.isEmpty() && waitUntilGone(seen, deadline))
            return true;
        if (deadline.hasExpired()) {
            setWhy(why, u"server processes outlived the kill"_s);
            return false;
        }
        QThread::msleep(5);
    }
}

bool PostgresServer::restart(QString* why)
{
    if (!m_folder || isRunning()) {
        setWhy(why, m_folder ? u"the server is running"_s : u"there is no cluster to start"_s);
        return false;
    }
    const int launched = launch(m_port, why);
    if (launched == 0)
        setWhy(why, u"port %1 was taken by another program meanwhile"_s.arg(m_port));
    return launched == 1;
}

void PostgresServer::stop()
{
    if (!m_folder)
        return;
    if (isRunning()) {
        // SIGINT is PostgreSQL's fast shutdown: it ends the sessions instead of waiting for them.
        ::kill(pid_t(m_postmaster->processId()), SIGINT);
        QString why;
        if (!m_postmaster->waitForFinished(30000) && !kill(&why))
            qWarning("the test server did not shut down in time, nor at a kill: %s", qPrintable(why));
    }
    m_postmaster.reset();
    const QList<qint64> left = processesOf(dataDirectory());
    for (const qint64 pid : left)
        ::kill(pid_t(pid), SIGKILL);
    waitUntilGone(left, QDeadlineTimer(30000));
    m_folder.reset();
    m_port = 0;
}

QList<qint64> PostgresServer::processesOf(const QString& dataDirectory)
{
    QList<qint64> pids;
    const QString data = QFileInfo(dataDirectory).canonicalFilePath();
    if (data.isEmpty())
        return pids;
    const QByteArray inside = QFile::encodeName(data) + '/';
    const QStringList entries = QDir(u"/proc"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || pid == QCoreApplication::applicationPid())
            continue;
        // A process that has ended, a zombie included, has no working folder to read.
        char target[4096];
        const ssize_t length =
            ::readlink(("/proc/" + entry.toLatin1() + "/cwd").constData(), target, sizeof target);
        if (length <= 0 || std::size_t(length) >= sizeof target)
            continue;
        const QByteArray cwd(target, length);
        if (cwd + '/' == inside || cwd.startsWith(inside))
            pids.append(pid);
    }
    return pids;
}

void PostgresServer::removeStaleClusters()
{
    QDir base(clusterBase());
    const QStringList entries =
        base.entryList({FolderPrefix + u'*'}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        const QStringList parts = entry.mid(FolderPrefix.size()).split(u'-');
        bool number = false;
        const qint64 owner = parts.value(0).toLongLong(&number);
        if (!number || owner <= 0 || processAlive(owner))
            continue;
        // Several programs may find the same folder at once: the one whose rename succeeds removes
        // it, under a name of its own (which a later start clears if this program dies meanwhile).
        const QString claimed =
            base.filePath(FolderPrefix + QString::number(QCoreApplication::applicationPid()) + u"-stale-"_s +
                          QUuid::createUuid().toString(QUuid::Id128));
        if (!base.rename(entry, claimed))
            continue;
        const QList<qint64> left = processesOf(claimed + u"/data"_s);
        for (const qint64 pid : left)
            ::kill(pid_t(pid), SIGKILL);
        waitUntilGone(left, QDeadlineTimer(10000));
        QDir(claimed).removeRecursively();
    }
}

quint16 PostgresServer::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

#else

bool PostgresServer::start(QString* why, quint16)
{
    setWhy(why, u"the tests start a PostgreSQL server on Linux only for now"_s);
    return false;
}

bool PostgresServer::prepareFolder(QString*)
{
    return false;
}

bool PostgresServer::initdb(QString*)
{
    return false;
}

int PostgresServer::launch(quint16, QString*)
{
    return -1;
}

bool PostgresServer::kill(QString* why)
{
    setWhy(why, u"the server is not running"_s);
    return false;
}

bool PostgresServer::restart(QString* why)
{
    return start(why);
}

void PostgresServer::stop()
{
    m_folder.reset();
}

QList<qint64> PostgresServer::processesOf(const QString&)
{
    return {};
}

void PostgresServer::removeStaleClusters() {}

quint16 PostgresServer::freeLoopbackPort()
{
    return 0;
}

#endif

std::optional<PostgresServer::Account> PostgresServer::createDatabase(QString* why)
{
    if (!isRunning()) {
        setWhy(why, u"the server is not running"_s);
        return std::nullopt;
    }
    Account account;
    account.database = account.user = u"classroom_test_%1"_s.arg(++m_databases);
    for (int i = 0; i < 4; ++i)
        account.password += QString::number(QRandomGenerator::system()->generate64(), 36);

    PsqlConnection admin;
    admin.db().setHostName(socketDirectory());
    admin.db().setPort(m_port);
    admin.db().setUserName(superuser());
    admin.db().setDatabaseName(u"postgres"_s);
    if (!admin.db().open()) {
        setWhy(why, u"the superuser cannot connect: %1"_s.arg(admin.db().lastError().text()));
        return std::nullopt;
    }
    // Names and a password are no values a statement of this kind can bind: both are made here,
    // and quoted all the same.
    const QStringList statements{u"CREATE ROLE %1 LOGIN PASSWORD %2"_s.arg(quotedIdentifier(account.user),
                                                                           quotedLiteral(account.password)),
                                 u"CREATE DATABASE %1 OWNER %2"_s.arg(quotedIdentifier(account.database),
                                                                      quotedIdentifier(account.user))};
    for (const QString& statement : statements) {
        QSqlQuery query(admin.db());
        if (!query.exec(statement)) {
            setWhy(why, u"%1: %2"_s.arg(statement, query.lastError().text()));
            return std::nullopt;
        }
    }

    QFile file(passwordFile());
    if (!file.open(QIODevice::Append | QIODevice::Text)) {
        setWhy(why, u"cannot write the password file: %1"_s.arg(file.errorString()));
        return std::nullopt;
    }
    QStringList fields;
    for (const QString& field :
         {host(), QString::number(m_port), account.database, account.user, account.password})
        fields.append(passwordFileField(field));
    if (file.write((fields.join(u':') + u'\n').toUtf8()) < 0 || !file.flush()) {
        setWhy(why, u"cannot write the password file: %1"_s.arg(file.errorString()));
        return std::nullopt;
    }
    return account;
}

std::vector<std::vector<QVariant>> PostgresServer::superuserRows(const QString& database, const QString& sql,
                                                                 const QVariantList& values,
                                                                 std::source_location where)
{
    std::vector<std::vector<QVariant>> result;
    PsqlConnection admin;
    admin.db().setHostName(socketDirectory());
    admin.db().setPort(m_port);
    admin.db().setUserName(superuser());
    admin.db().setDatabaseName(database);
    if (!admin.db().open()) {
        failAt(u"the superuser cannot connect to %1: %2"_s.arg(database, admin.db().lastError().text()),
               where);
        return result;
    }
    return rowsOf(admin.db(), sql, values, where);
}

PsqlConnection::PsqlConnection() : m_name(u"psql-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    m_db = QSqlDatabase::addDatabase(u"QPSQL"_s, m_name);
}

PsqlConnection::~PsqlConnection()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}
