// The data folder's connection file: which PostgreSQL server holds the classroom's database.
#pragma once

#include <QString>
#include <optional>
#include <vector>

class QByteArray;
class QSqlDatabase;

// server.conf in the data folder holds libpq's own connection parameters, keyword=value, as many
// on a line as wanted, on one or a few lines: whitespace between them, spaces around = allowed,
// a value in single quotes when it holds whitespace (\' and \\ inside), and lines that start with
// # or are blank left out. Only known keywords are taken; a password never is (it belongs in
// libpq's password file). Without the file the database is the SQLite file, as always.
class ServerConnection
{
public:
    struct Parameter
    {
        QString keyword;
        QString value;
    };

    static QString fileName(); // server.conf
    static QString filePath(); // in the data folder

    // The data folder's file; nothing when there is none. A file that cannot be read or is refused
    // throws AppError (ErrorNumber::CannotOpen) with a description that names the file and the line.
    static std::optional<ServerConnection> fromDataFolder();
    static std::optional<ServerConnection> read(const QString& path);
    // The file's bytes (UTF-8); path names the file in a refusal. Throws AppError as read() does.
    static ServerConnection parse(const QByteArray& bytes, const QString& path);

    // In the file's order, and sslmode=prefer at the end when the file names no sslmode.
    const std::vector<Parameter>& parameters() const { return m_parameters; }
    std::optional<QString> value(const QString& keyword) const;

    // Host, port, database name and user through the driver's setters (QPSQL), everything else
    // through its connect options, each value quoted as libpq reads it. Sets no password: libpq
    // finds it in its password file.
    void applyTo(QSqlDatabase& database) const;
    // The connect options applyTo gives: keyword='value' for each parameter no setter takes.
    QString connectOptions() const;
    // Every parameter as libpq's connection string takes them: keyword='value' ...
    QString connectionString() const;
    // The same parameters with keyword set to value (added at the end when it is not there).
    ServerConnection with(const QString& keyword, const QString& value) const;
    // Where libpq looks for the password of this connection: PGPASSFILE, else ~/.pgpass (on
    // Windows %APPDATA%\postgresql\pgpass.conf).
    static QString passwordFilePath();

    // The server and the database for a message: 伺服器 host:port 的資料庫「dbname」.
    QString description() const;

private:
    ServerConnection() = default;
    std::vector<Parameter> m_parameters;
};
