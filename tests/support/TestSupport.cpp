#include "TestSupport.h"

#include "DataFolder.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUuid>
#include <QtTest>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::Literals::StringLiterals;

TemporaryDataHome::TemporaryDataHome()
{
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

void failAt(const QString& what, const std::source_location& where)
{
    QTest::qFail(qPrintable(what), where.file_name(), int(where.line()));
}

} // namespace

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
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
}

std::vector<std::vector<QVariant>> SecondConnection::rows(const QString& sql, const QVariantList& values,
                                                          std::source_location where)
{
    std::vector<std::vector<QVariant>> result;
    QSqlQuery query(m_db);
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

bool SecondConnection::exec(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(m_db);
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

bool runningAsRoot()
{
#ifdef Q_OS_UNIX
    return geteuid() == 0;
#else
    return false;
#endif
}
