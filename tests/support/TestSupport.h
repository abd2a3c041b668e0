// Shared pieces of the tests: a private data folder per test and a second look at the database file.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <vector>

// Points XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object, so that a test
// never touches the user's real data folder.
class TemporaryDataHome
{
public:
    TemporaryDataHome();
    ~TemporaryDataHome();
    QString root() const { return m_dir.path(); }
    bool isValid() const { return m_dir.isValid(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_previous;
    bool m_hadPrevious = false;
};

// A second, independent connection to a database file, to see what was really stored.
class SecondConnection
{
public:
    explicit SecondConnection(const QString& path);
    ~SecondConnection();
    // Runs a statement with bound values; fails the calling test (QFAIL-style via qFatal-free
    // warning and empty result) when it cannot run. Returns every row, every column.
    std::vector<std::vector<QVariant>> rows(const QString& sql, const QVariantList& values = {});
    bool exec(const QString& sql, const QVariantList& values = {});
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// The folder of the shared test fixtures beside the project, or an empty string when absent.
QString sharedFixturesDir();
