// What a record set is given of its database: the connection and its engine, its table's change
// counter, the rowids handed out, and the database's words for a failure.
#pragma once

#include <QString>
#include <QtGlobal>

class AppError;
class Database;
class DatabaseObserver;
class QSqlDatabase;
class QSqlError;
class StorageEngine;

// Only the database makes one (Database::OpenRecordset), for one of its tables; it stays usable as
// long as the database.
class TableAccess
{
public:
    const QString& table() const { return m_table; }
    QSqlDatabase& connection() const;
    // The engine under the connection, for what each engine does in its own way: the reading of
    // blocks (where the driver's conversion of every value would cost more than the read itself),
    // the schema, a read that passes every index by.
    StorageEngine& engine() const;

    // Bumped on every change the program stores in the table, and for every table when another
    // program committed one, so record sets know their cached rows are stale. Read through the
    // pointer, without a lookup.
    const quint64* changeCounter() const { return m_changes; }
    // A change of the table was stored.
    void touch() { ++*m_changes; }
    // Another program may have committed changes since the database last looked: if so every
    // table counts as changed. Cheap (one statement); called where a walk or a search begins.
    void checkExternalChanges();

    // How many rows the connection has inserted, changed or deleted so far, triggers' changes
    // included: taken before a write of one row, for writeChangedOnlyItsRow.
    qint64 changesSoFar() const;
    // After a write of one row of the table that began at changesBefore: true when that row is all
    // the file changed meanwhile, so that what a record set read of the table's other rows still
    // holds. False when a trigger changed other rows, when the table has a constraint that may
    // replace (delete) other rows on a conflict, or when another program committed since the
    // database last looked.
    bool writeChangedOnlyItsRow(qint64 changesBefore);

    // The rowid for a new row: above every rowid any record set of this run has seen or given out,
    // so a new row is never taken for a deleted one.
    qint64 nextRowid();
    // A rowid this record set has seen.
    void noteRowid(qint64 rowid);

    bool inTransaction() const;
    bool isReadOnly() const;
    QString named() const;

    // A failed statement as an AppError a person understands (Database::fail).
    [[noreturn]] void fail(const QSqlError& error, const QString& doing) const;
    [[noreturn]] void fail(const AppError& described, const QString& doing) const;

    // The record set hears of the transaction's end and of the database's own end from attach
    // until detach (which it must not call once told the database is closing).
    void attach(DatabaseObserver* observer);
    void detach(DatabaseObserver* observer);

private:
    friend class Database;
    TableAccess(Database& db, QString table, quint64* changes);

    Database* m_db;
    QString m_table;
    quint64* m_changes;
};
