// The one connection of the program to its database, and the database-wide transaction, over the
// engine that keeps the database (StorageEngine; today always the SQLite file).
#pragma once

#include "storage/AppError.h"
#include "storage/Schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class DatabaseObserver;
class QObject;
class Recordset;
class QSqlError;
class SchemaCatalog;
class ServerConnection;
class StorageEngine;

class Database
{
public:
    // ReadWrite adds what a file that may be written lacks: the maintenance tables' indexes, the
    // history table and its index, the rollback journal in place of WAL. ReadWriteAsFound may
    // write as ReadWrite does but adds none of it, for a command whose refusal must leave the
    // file exactly as it was and that writes nothing but what it was asked to.
    enum class OpenMode { ReadWrite, ReadOnly, ReadWriteAsFound };

    // Opens an existing file. Checks, without changing a byte of it, that it is an SQLite 3
    // database holding the six tables and the seven maintenance columns, with nothing else under
    // the history's names, and (ReadWrite) that it can be written. Then applies the durable
    // settings. Throws AppError naming the file. ReadOnly first rolls back what a writer killed
    // half way left (rollBackInterruptedWrite).
    static std::unique_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::ReadWrite);
    // The same checks of the classroom's database on a PostgreSQL server. Throws AppError naming
    // the server: one that does not answer, a password missing or refused, a database that is no
    // classroom.
    static std::unique_ptr<Database> open(const ServerConnection& server,
                                          OpenMode mode = OpenMode::ReadWrite);
    // The classroom of the data folder: the server its connection file names, else the file
    // lsm.mdb there. Throws AppError as the two above do, and for a connection file it refuses.
    static std::unique_ptr<Database> openClassroom(OpenMode mode = OpenMode::ReadWrite);

    // A writer killed half way leaves its journal beside the file, and until a connection that
    // may write rolls it back, no connection can read the file. Rolls it back, as any program's
    // first writing connection would: the file is then its last committed state. True when the
    // file has such a journal no more (also when it never had one).
    static bool rollBackInterruptedWrite(const QString& path);

    // Windows' locks are mandatory: another program that has the file open without sharing it for
    // reading (or, ReadWrite, for writing) keeps everybody else out until it lets go, where SQLite
    // would fail to read it or quietly open it read-only. Throws the busy error naming the file
    // then; elsewhere no program holds a file that way.
    static void refuseIfHeld(const QString& path, OpenMode mode);

    // Writes a new database file holding the six empty tables. The file appears whole or not at
    // all (written beside it, then renamed). Throws AppError, also when the path already exists.
    static void create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // One transaction over the whole file, shared by every record set. BeginTrans takes the write
    // lock at once, so a busy file fails here and never half way. Rollback with none open does
    // nothing; it also abandons every record begun by AddNew or Edit and not yet stored, and a
    // record set that deleted a record in it and has not moved since stands on that record again.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A transaction of BeginTrans for one scope: begun as it is made (throwing as BeginTrans does,
    // and then nothing is rolled back, not even a transaction another caller has open), stored by
    // commit(), and rolled back on every other way out of the scope, whatever is thrown, so that a
    // failure of any kind leaves the file, every record set and the next save as they were.
    class WriteTransaction
    {
    public:
        explicit WriteTransaction(Database& database);
        ~WriteTransaction();
        WriteTransaction(const WriteTransaction&) = delete;
        WriteTransaction& operator=(const WriteTransaction&) = delete;

        // CommitTrans; a commit that fails has undone the transaction already.
        void commit();
        // Rolls back now, before the scope ends (what rolls back with it must come first).
        void rollBack();

    private:
        Database* m_database = nullptr; // none once it ended
    };

    // A part of the open transaction (a write or a read one) that may fail alone: rollBack()
    // undoes what was done since it began, a failed statement too, and the transaction goes on as
    // it stood before the part. A failed statement is then no end of the transaction on any engine
    // (a server's transaction refuses every statement after one until it is rolled back to such a
    // point). release() keeps what the part did; one that goes unreleased is rolled back. Throws
    // AppError when it cannot begin; outside a transaction it is refused.
    class Savepoint
    {
    public:
        explicit Savepoint(Database& database);
        ~Savepoint();
        Savepoint(const Savepoint&) = delete;
        Savepoint& operator=(const Savepoint&) = delete;

        void release();
        void rollBack();

    private:
        Database* m_database = nullptr; // none once it ended
        QString m_name;
    };

    // For the tests of failures no file fault can make: called as every commit begins, before
    // anything is stored; what it throws comes out of CommitTrans with the transaction open.
    void setBeforeCommitForTests(std::function<void()> hook) { m_beforeCommit = std::move(hook); }

    // Everything read through this database while one lives is read as of one moment, the moment
    // it begins: a read transaction. It writes nothing and takes no write lock; another program's
    // commit waits for it, so it is held only for a read and ends, on every path, when it goes.
    // Inside a transaction of BeginTrans, which reads as of one moment already, it does nothing;
    // BeginTrans inside it is refused. Throws AppError when the file cannot be read now (another
    // program held it past the busy timeout).
    class ReadTransaction
    {
    public:
        explicit ReadTransaction(Database& database);
        ~ReadTransaction();
        ReadTransaction(const ReadTransaction&) = delete;
        ReadTransaction& operator=(const ReadTransaction&) = delete;

    private:
        Database* m_database = nullptr; // none when it began no transaction of its own
    };
    bool inReadTransaction() const { return m_inReadTransaction; }

    // What wrote the tables through connection() and not through a record set says so here, so
    // that every record set reads them again.
    void noteTablesChanged() { touchAll(); }

    // Looks (one cheap read) whether another program committed since the database last looked,
    // and returns how many times in this connection's life one was found. A view of the file keeps
    // the number it last showed and reads the file again when the number differs; a look made by
    // a walk or a search counts as well, so no change is missed however it was first seen.
    quint64 externalChangesSeen();

    // Calls onCommit from context's event loop, while context lives (it must go before the
    // database), within about a second of another program's or computer's commit, once every
    // record set has been told to read the tables again; never for this connection's own commits,
    // and never while a transaction of this connection is open (it is seen after it).
    void watchCommits(QObject* context, std::function<void()> onCommit);

    // A record set over a whole table (one of the six), positioned on its first record.
    std::unique_ptr<Recordset> OpenRecordset(const QString& table);

    // The file's path; for a server, its description ("伺服器 host:port 的資料庫「name」").
    QString path() const { return m_path; }
    // How a message names the database: 資料庫檔案「…」 with the file's path in the system's form,
    // or for a server its description.
    QString named() const { return m_named; }
    bool isReadOnly() const { return m_readOnly; }

    // How long a statement waits for a lock another program holds before it reports the file as
    // busy; 5 seconds unless changed.
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return m_busyTimeout; }

    // The connection itself, for what writes without a record set (the asset import, the sample
    // classroom).
    QSqlDatabase& connection();
    // Turns a failed statement into an AppError with a description a person understands; doing
    // says what failed ("儲存記錄" gives "無法儲存記錄：...").
    [[noreturn]] void fail(const QSqlError& error, const QString& doing) const;
    // The same for a failure the engine described already (the catalog's, for one).
    [[noreturn]] void fail(const AppError& described, const QString& doing) const;
    // What fail() says of a failed statement, without the "無法...：" part: its number tells a
    // table or a field that is missing (TableMissing, FieldMissing) on every engine.
    AppError described(const QSqlError& error) const;
    // The schema of the database, as its engine tells it.
    const SchemaCatalog& catalog() const;
    // Makes the history table and its index again, as the engine keeps them, where another program
    // dropped them: in the open write transaction, which a failure leaves to the caller to roll
    // back. Throws AppError ("無法" doing "：...").
    void makeMissingHistory(const QString& doing);
    // The description fail() would give, without the "無法...：" part, of an error of an SQLite
    // connection (this database's, or one a caller opened on a file of its own).
    static AppError describe(const QSqlError& error, const QString& shownPath);

private:
    // A record set reaches its database only through a TableAccess, which says what these do.
    friend class TableAccess;
    void checkExternalChanges();
    // Where the connection dropped and no transaction is open, connects again: every record set
    // prepares its statements anew and reads what it shows again. Throws AppError
    // (ErrorNumber::ConnectionLost, naming the server) when the server cannot be reached yet.
    // True when it connected again now.
    // wait: how long the server may take to answer, in milliseconds (a step the user asked for
    // waits a little; the watch of commits never).
    bool ensureConnected(int wait = 3000);
    qint64 changesSoFar() const;
    bool writeChangedOnlyItsRow(const QString& table, qint64 changesBefore);
    qint64 nextRowid(const QString& table);
    void noteRowid(const QString& table, qint64 rowid);

    Database(std::unique_ptr<StorageEngine> engine, QString path, QString named, bool readOnly);
    // What every engine does once it is open: the checks of the tables and the last steps.
    static std::unique_ptr<Database> opened(std::unique_ptr<StorageEngine> engine, QString shown,
                                            QString named, OpenMode mode);
    // The checks of the tables every engine makes at the open: the six tables with their stored
    // order, the seven maintenance columns, a sound history (or none).
    void validate();
    void touchAll();
    void abandonAllEdits();

    // Made at the open, gone last (every record set lets go of it first).
    std::unique_ptr<StorageEngine> m_engine;
    QString m_path;
    QString m_named;
    int m_busyTimeout = 5000;
    qint64 m_commitToken = -1; // the engine's commitToken() when last looked at
    quint64 m_externalChanges = 0;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    bool m_inReadTransaction = false;
    int m_savepoints = 0; // how many are open, for the name of the next
    // Node-based, so a counter's address never moves.
    std::unordered_map<QString, quint64> m_generation;
    QHash<QString, qint64> m_highestRowid;
    std::vector<DatabaseObserver*> m_observers;
    std::function<void()> m_beforeCommit;
};
