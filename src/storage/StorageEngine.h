// The narrow interface of a database engine under Database: its connection, its transactions, how
// it tells another program's commit, how it reads blocks of rows, its schema and its errors.
#pragma once

#include "storage/AppError.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class BlockReader;
class QObject;
class QSqlDatabase;
class QSqlError;
class SchemaCatalog;

// One engine serves one Database, which makes it at one place (Database::open) and owns it. What
// is the same for every engine (the tables' rules, the record sets, the rowids handed out, the
// observers) stays in Database; an engine answers only what each does in its own way. Every
// statement that runs per record or per block goes through one call here, never one per cell.
class StorageEngine
{
public:
    virtual ~StorageEngine() = default;

    // The open connection, for the statements that are one text on every engine.
    virtual QSqlDatabase& connection() = 0;

    // A write transaction that holds the write lock from its start, so that a busy database fails
    // here and never half way. False with the engine's error when it cannot be begun.
    virtual bool beginWrite(QSqlError* error) = 0;
    // Commits what is open (a write or a read transaction). False with the engine's error when
    // the commit failed; the transaction may then still be open.
    virtual bool commit(QSqlError* error) = 0;
    // Gives up what is open; nothing when nothing is. Never fails in a way the caller must handle.
    virtual void rollBack() = 0;
    // A read transaction: every read until commit (or rollBack) sees the database as of now.
    // Waits for another program's lock up to the busy timeout. False with the engine's error when
    // the database cannot be read now; then nothing is left open.
    virtual bool beginRead(QSqlError* error) = 0;
    // How long a statement waits for a lock another program holds; 5 seconds unless changed.
    virtual void setBusyTimeout(int milliseconds) = 0;

    // Whether the connection dropped (a server restarted, a network cut); never for a file.
    virtual bool isConnectionLost() const = 0;
    // Connects again once it dropped, with every setting, statement and subscription of the
    // engine's own made anew; false with the engine's error when the server cannot be reached.
    // Only with no transaction open.
    virtual bool reconnect(QSqlError* error) = 0;
    // Whether the server answers again, waiting up to wait milliseconds (none: only asked): true
    // once a connection attempt made in the background got through (reconnect() is then quick).
    virtual bool answersAgain(int wait) = 0;

    // A number that changes whenever another connection committed; nullopt when it cannot be read.
    // Asked where every walk and search begins: cheap.
    virtual std::optional<qint64> commitToken() = 0;
    // Calls maybeChanged from context's event loop, while context lives, soon after another
    // connection may have committed (now and then also when none did): the engine's own signal
    // where it has one, else a look that reads nothing of the database. maybeChanged must ask
    // commitToken() whether anything changed.
    virtual void watchCommits(QObject* context, std::function<void()> maybeChanged) = 0;
    // How many rows this connection has inserted, changed or deleted so far, triggers' included.
    virtual qint64 changesSoFar() = 0;
    // Whether a conflict of a write to the table may delete other rows (a UNIQUE or PRIMARY KEY
    // constraint, which may say ON CONFLICT REPLACE, or a column that is the rowid), as of the
    // schema now; true when that cannot be read.
    virtual bool mayReplaceRows(const QString& table) = 0;

    // The reader of a record set's blocks of the table, for the columns by name in their order.
    // keepBytes says per column (read at every call, so it may change) whether the bytes of its
    // texts and blobs are copied, or only their length. Both must outlive the reader, which must
    // go before the engine.
    virtual std::unique_ptr<BlockReader> blockReader(const QString& table,
                                                     const std::vector<QString>& columns,
                                                     const std::vector<char>& keepBytes) = 0;
    // The quoted table as a statement's FROM names it to read the table's own rows, never
    // through an index (a search's check of what an index found).
    virtual QString tableWithoutIndex(const QString& quotedTable) const = 0;

    // The open's last steps, once Database found the tables sound: on a database that may be
    // written, shows that it can be (throws AppError when not, naming the database) and, when
    // addMissing, adds the indexes and the history table it lacks; then the durable settings of
    // the connection.
    virtual void prepareForWriting(bool addMissing) = 0;
    virtual void applySettings() = 0;

    // The schema of the open database.
    virtual const SchemaCatalog& catalog() const = 0;
    // The statements that make the history table and its index as this engine keeps them, where
    // another program dropped them; none when there is nothing to make. Run one by one, unprepared,
    // in the open write transaction.
    virtual QStringList historyCreateStatements() = 0;

    // The refusal at the open of a database whose schema cannot serve as it is (finding says
    // why), in this engine's words of what to do.
    virtual AppError refusedAsDamaged(const QString& finding) const = 0;

    // A failed statement of this engine in words a person understands, naming the database as
    // shownPath says.
    virtual AppError describe(const QSqlError& error, const QString& shownPath) const = 0;

protected:
    StorageEngine() = default;
    StorageEngine(const StorageEngine&) = delete;
    StorageEngine& operator=(const StorageEngine&) = delete;
};
