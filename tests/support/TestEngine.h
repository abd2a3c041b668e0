// The engine a test's classroom is on: the SQLite file of the data folder, or, when the run sets
// CLASSROOM_TEST_ENGINE=server, a fresh database of the tests' own PostgreSQL server that the data
// folder's connection file names. What a test writes or reads "as another tool would" goes through
// a connection made here, to whichever of the two the data folder holds.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QtTest>
#include <utility>

namespace TestEngine {

// Whether this run keeps its classrooms on the test server.
bool onServer();

// What a test does on each engine where the two differ (another tool's statements in the engine's
// own SQL, say).
template <typename T> T either(T onFile, T onTheServer)
{
    return onServer() ? std::move(onTheServer) : std::move(onFile);
}

// Makes the classroom of the data folder (a TemporaryDataHome's, which must exist): an empty
// file with the program's six tables, or on the server a new database set up by server init with
// the connection file written into the data folder. False with why.
[[nodiscard]] bool makeClassroom(QString* why);

// The classroom as Database::path() names it: the file's path, or the server's description.
QString classroomPath();

// What shows that nothing at all was written to the classroom of the data folder: the file's
// bytes, or the server's count of commits and the names of what its schema holds. Empty when it
// cannot be read (the classroom is not there).
QByteArray classroomState();

// Where a test leaves its pictures of the windows: a folder of the server's run of its own, so
// that the two runs of a program, at once, never write one file.
QString screenshotFolder();

// A connection of its own, under name, to the classroom of the data folder: the server its
// connection file names (as the program's own Database::openClassroom chooses), else the file.
// Open, with a lock another connection holds waited for lockWait milliseconds, or not open when it
// could not be (lastError() says why).
QSqlDatabase openConnection(const QString& name, int lockWait = 5000);

// Begins a transaction on connection that writes as the program's own do: holding the write lock
// from its start. False when it cannot (another program holds the lock past the wait).
[[nodiscard]] bool beginWrite(QSqlDatabase& connection);

// Makes the history table through connection where the classroom lacks it, as the program's
// first writable open does in a file (on the server init made it). False when it cannot.
[[nodiscard]] bool makeHistory(QSqlDatabase& connection);

// The statements with which another tool makes every event (INSERT, UPDATE or DELETE) on table
// fail, as a trigger of its own may, in the engine's SQL of the data folder's classroom.
QStringList refusingTrigger(const QString& table, const QString& event);

// The statement that takes refusingTrigger's trigger away again.
QString droppingTrigger(const QString& table);

// Holds table so that no other connection can read or write it until connection rolls back, as
// another program can for a moment: on the file an exclusive transaction (the whole file), on the
// server a transaction with the table's exclusive lock. False when it could not take it.
[[nodiscard]] bool holdTable(QSqlDatabase& connection, const QString& table);

// Keeps the commits of every other connection from finishing while held, as another program can:
// on the file a reader in the middle of its transaction (its lock outlasts a short busy timeout),
// on the server another tool's check that refuses at its commit any transaction that wrote table.
// False when connection could not do it.
[[nodiscard]] bool holdCommits(QSqlDatabase& connection, const QString& table);
[[nodiscard]] bool releaseCommits(QSqlDatabase& connection, const QString& table);

} // namespace TestEngine

// For a test of something only the SQLite file has (its bytes, its journal, its locks): skipped,
// with the one-line reason, when the run is on the server.
#define SKIP_ON_SERVER(why)                                                                                  \
    do {                                                                                                     \
        if (TestEngine::onServer())                                                                          \
            QSKIP(why);                                                                                      \
    } while (false)
