// The one connection of the program to its database file, and the engine-wide transaction.
#pragma once

#include "Schema.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <vector>

class Recordset;
class QSqlError;

class Database
{
public:
    enum class OpenMode { ReadWrite, ReadOnly };

    // Opens an existing file. Checks, without changing a byte of it, that it is an SQLite 3
    // database holding the six tables and the seven maintenance columns, and (ReadWrite) that it
    // can be written. Then applies the durable settings. Throws AppError naming the file.
    static std::unique_ptr<Database> open(const QString& path, OpenMode mode = OpenMode::ReadWrite);

    // Writes a new database file holding the six empty tables. The file appears whole or not at
    // all (written beside it, then renamed). Throws AppError, also when the path already exists.
    static void create(const QString& path);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // One transaction over the whole file, shared by every record set. BeginTrans takes the write
    // lock at once, so a busy file fails here and never half way. Rollback with none open does
    // nothing; it also abandons every record begun by AddNew or Edit and not yet stored.
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool inTransaction() const { return m_inTransaction; }

    // A record set over a whole table (one of the six), positioned on its first record.
    std::unique_ptr<Recordset> OpenRecordset(const QString& table);

    QString path() const { return m_path; }
    bool isReadOnly() const { return m_readOnly; }

    // --- used by Recordset ---
    QSqlDatabase& connection() { return m_db; }
    // Bumped on every change the program stores in a table, so record sets know their cached
    // rows are stale.
    quint64 generation(const QString& table) const { return m_generation.value(table); }
    void touch(const QString& table);
    // The rowid for a new row: above every rowid any record set of this run has seen or given out,
    // so a new row is never taken for a deleted one.
    qint64 nextRowid(const QString& table);
    void noteRowid(const QString& table, qint64 rowid);
    void attach(Recordset* rs);
    void detach(Recordset* rs);
    // Turns a failed statement into an AppError with a description a person understands.
    [[noreturn]] void fail(const QSqlError& error, const QString& doing) const;

private:
    Database(QSqlDatabase db, QString path, bool readOnly);

    QSqlDatabase m_db;
    QString m_path;
    bool m_readOnly = false;
    bool m_inTransaction = false;
    QHash<QString, quint64> m_generation;
    QHash<QString, qint64> m_highestRowid;
    std::vector<Recordset*> m_recordsets;
};
