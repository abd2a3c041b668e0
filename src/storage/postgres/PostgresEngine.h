// The PostgreSQL engine under Database: one database on a server, opened through Qt's driver, with
// libpq itself on the same connection for what runs per walk and per block.
#pragma once

#include "storage/Database.h"
#include "storage/ServerConnection.h"
#include "storage/StorageEngine.h"
#include "storage/postgres/PostgresCatalog.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <optional>

struct pg_conn;
struct pg_result;

class PostgresEngine final : public StorageEngine
{
public:
    // Connects for Database::open. Refuses, naming the server, a server that does not answer, a
    // password that is missing or refused, a database the user may not reach, and one that holds
    // none of the classroom's tables. Throws AppError.
    static std::unique_ptr<PostgresEngine> open(const ServerConnection& server, Database::OpenMode mode);
    // The same connection without the classroom's check, for setting a database up.
    static std::unique_ptr<PostgresEngine> connect(const ServerConnection& server);

    ~PostgresEngine() override;

    QSqlDatabase& connection() override { return m_connection; }
    bool beginWrite(QSqlError* error) override;
    bool commit(QSqlError* error) override;
    void rollBack() override;
    bool beginRead(QSqlError* error) override;
    void setBusyTimeout(int milliseconds) override;
    bool isConnectionLost() const override;
    bool reconnect(QSqlError* error) override;
    bool answersAgain(int wait) override;
    std::optional<qint64> commitToken() override;
    qint64 changesSoFar() override;
    void watchCommits(QObject* context, std::function<void()> maybeChanged) override;
    bool mayReplaceRows(const QString& table) override;
    std::unique_ptr<BlockReader> blockReader(const QString& table, const std::vector<QString>& columns,
                                             const std::vector<char>& keepBytes) override;
    QString tableWithoutIndex(const QString& quotedTable) const override;
    const PostgresCatalog& catalog() const override { return m_catalog; }
    QStringList historyCreateStatements() override;
    AppError describe(const QSqlError& error, const QString& shownPath) const override;
    AppError refusedAsDamaged(const QString& finding) const override;
    void prepareForWriting(bool addMissing) override;
    void applySettings() override;

    // What a failed statement of libpq or the driver says, in words, naming the server as
    // described ("伺服器 host:port 的資料庫「name」").
    static AppError describeError(const QSqlError& error, const QString& server, bool connectionLost);

    // For the block reader: libpq's handle of the connection, a statement prepared once under a
    // name of this connection's own, and a failed result as an AppError ("無法" doing "：" ...).
    pg_conn* native() const { return m_native; }
    QByteArray prepareNamed(const QString& sql, int parameters);
    [[noreturn]] void failResult(const pg_result* result, const QString& doing) const;
    QSqlError errorOf(const pg_result* result) const;
    const QString& description() const { return m_description; }
    // Counts the connections made: a statement prepared on an earlier one is gone.
    int generation() const { return m_generation; }

private:
    explicit PostgresEngine(const ServerConnection& server);
    bool execFixed(const char* sql, QSqlError* error = nullptr);
    bool takeHandle();
    std::optional<qint64> singleNumber(const QByteArray& statement);

    QString m_name;
    QSqlDatabase m_connection;
    QString m_description;
    QByteArray m_conninfo;
    pg_conn* m_probe = nullptr; // a connection attempt in the background, while the server is away
    qint64 m_probeStarted = 0;
    pg_conn* m_native = nullptr;
    PostgresCatalog m_catalog;
    QByteArray m_tokenStatement;
    QByteArray m_changesStatement;
    int m_statements = 0;
    int m_generation = 0;
    bool m_watching = false;
    int m_busyTimeout = 5000;
    bool m_readOnly = false;
};
