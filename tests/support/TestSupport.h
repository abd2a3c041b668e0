// Shared pieces of the tests: a private data folder per test and a second look at the database file.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>
#include <memory>
#include <source_location>
#include <vector>

// Points XDG_DATA_HOME at a fresh temporary folder for the lifetime of the object, so that a test
// never touches the user's real data folder. Where the data folder is fixed (Windows), the folder
// is put at the same place under it through DataFolder's hook for tests; a child process started
// meanwhile still has the fixed folder there.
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
#ifdef Q_OS_WIN
    QString m_previousFolder;
#endif
};

// A second, independent connection to a database, to see what was really stored and to write as
// another program would. A database it cannot open fails the calling test, reported at the
// caller's line.
class SecondConnection
{
public:
    // To the classroom of the data folder, on the engine it is on (TestEngine::openConnection).
    explicit SecondConnection(std::source_location where = std::source_location::current());
    // To the SQLite file at path.
    explicit SecondConnection(const QString& path,
                              std::source_location where = std::source_location::current());
    ~SecondConnection();
    // Runs a statement with bound values and returns every row, every column. A statement that
    // cannot run fails the calling test (with the statement and the driver's error) and gives no
    // rows, so that "no rows are left" can never pass on a broken query.
    std::vector<std::vector<QVariant>> rows(const QString& sql, const QVariantList& values = {},
                                            std::source_location where = std::source_location::current());
    // Runs a statement with bound values (one without values unprepared: the server prepares no
    // BEGIN or CREATE); false, with a warning naming the driver's error, when it cannot run. Left
    // to the caller because a test may expect a statement to be refused.
    [[nodiscard]] bool exec(const QString& sql, const QVariantList& values = {});
    QSqlDatabase& db() { return m_db; }

private:
    QString m_name;
    QSqlDatabase m_db;
};

// Runs a statement with bound values on connection and gives every row, every column. A statement
// that cannot run fails the calling test at where and gives no rows.
std::vector<std::vector<QVariant>> rowsOf(QSqlDatabase& connection, const QString& sql,
                                          const QVariantList& values = {},
                                          std::source_location where = std::source_location::current());

// The folder of the shared test fixtures beside the project, or an empty string when absent.
QString sharedFixturesDir();

// A small RAM disk of its own, where the machine allows one (Linux, root with the right to mount).
class SmallDisk
{
public:
    explicit SmallDisk(const QString& size);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool isMounted() const { return m_mounted; }
    QString whyNot() const { return m_why; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};

// Fills the disk with the file ballast, leaving about `room` bytes.
[[nodiscard]] bool leaveRoom(const QString& ballast, qint64 room);

// Leaves the database at path as a writer killed in the middle of a big transaction would: pages
// of the transaction written into the file and its journal beside it, which only a rollback makes
// whole again. The records committed before are those the file then holds.
[[nodiscard]] bool leaveInterruptedWrite(const QString& path);

// Damages the file at path as a faulty disk or tool can: the two indexes trade their root pages,
// so each names the other table's rows. The tables are untouched and quick_check still passes.
[[nodiscard]] bool swapIndexRoots(const QString& path, const QString& index1, const QString& index2);

// Root, who writes any file whatever its mode: a read-only file keeps such a test from nothing.
bool runningAsRoot();
