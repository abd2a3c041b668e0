// The SQLite engine under Database: one file, opened through Qt's driver, with the engine's own
// API on the same connection for what runs per walk, per write and per block.
#pragma once

#include "storage/Database.h"
#include "storage/ScopedConnection.h"
#include "storage/StorageEngine.h"
#include "storage/sqlite/SqliteCatalog.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;

class SqliteEngine final : public StorageEngine
{
public:
    // Opens an existing file for Database::open: refuses a folder, a missing or special file, one
    // another program holds (Windows), one that is not an SQLite 3 database or (not ReadOnly) not
    // writable, and one whose pages are damaged, all without changing a byte of it. ReadOnly first
    // rolls back what a writer killed half way left. Throws AppError naming the file.
    static std::unique_ptr<SqliteEngine> open(const QString& path, Database::OpenMode mode);
    // What Database says of these.
    static bool rollBackInterruptedWrite(const QString& path);
    static void refuseIfHeld(const QString& path, Database::OpenMode mode);
    static void create(const QString& path);
    static AppError describeError(const QSqlError& error, const QString& shownPath);

    ~SqliteEngine() override;

    QSqlDatabase& connection() override { return m_connection.db(); }
    bool beginWrite(QSqlError* error) override;
    bool commit(QSqlError* error) override;
    void rollBack() override;
    bool beginRead(QSqlError* error) override;
    void setBusyTimeout(int milliseconds) override;
    bool isConnectionLost() const override { return false; }
    bool reconnect(QSqlError*) override { return true; }
    bool answersAgain(int) override { return true; }
    std::optional<qint64> commitToken() override;
    qint64 changesSoFar() override;
    void watchCommits(QObject* context, std::function<void()> maybeChanged) override;
    bool mayReplaceRows(const QString& table) override;
    std::unique_ptr<BlockReader> blockReader(const QString& table, const std::vector<QString>& columns,
                                             const std::vector<char>& keepBytes) override;
    QString tableWithoutIndex(const QString& quotedTable) const override;
    const SchemaCatalog& catalog() const override { return m_catalog; }
    QStringList historyCreateStatements() override;
    AppError describe(const QSqlError& error, const QString& shownPath) const override;
    AppError refusedAsDamaged(const QString& finding) const override;
    void prepareForWriting(bool addMissing) override;
    void applySettings() override;

    // For the block reader: the engine's own handle of the connection, and a failed call on it as
    // an AppError ("無法" doing "：" what failed).
    sqlite3* native() const { return m_native; }
    [[noreturn]] void failNative(int resultCode, const QString& doing) const;
    // The same for any connection of the engine, naming the file as shownPath.
    [[noreturn]] static void failNative(sqlite3* db, int resultCode, const QString& shownPath,
                                        const QString& doing);
    // The engine's own handle of a connection Qt's SQLite driver opened; null for any other.
    static sqlite3* nativeOf(const QSqlDatabase& connection);
    // The statements that make the indexes of the maintenance tables where they are missing.
    static QStringList maintenanceIndexStatements();

private:
    explicit SqliteEngine(const QString& path);
    void checkPages();
    bool execFixed(const QString& sql, QSqlError* error = nullptr);

    ScopedConnection m_connection;
    QString m_path;
    SqliteCatalog m_catalog;
    sqlite3* m_native = nullptr;
    sqlite3_stmt* m_dataVersionQuery = nullptr;
    sqlite3_stmt* m_schemaVersionQuery = nullptr;
    sqlite3_stmt* m_replacingQuery = nullptr;
    // What mayReplaceRows found per table, as of the schema version m_replacingSchema.
    QHash<QString, bool> m_mayReplace;
    qint64 m_replacingSchema = -1;
    int m_busyTimeout = 5000;
};
