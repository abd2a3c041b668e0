// An SQLite VFS for tests, put in front of the real default one: it counts the calls that change
// files, fails one of them on purpose, or plays a power cut at a sync point.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

struct sqlite3_file;
struct sqlite3_vfs;

class FaultVfs
{
public:
    // The calls that change what a disk holds.
    enum class Call { Write, Sync, Truncate, Delete };
    static constexpr int callKinds = 4;
    // The file a call is made on, as SQLite opened it.
    enum class FileKind { MainDb, Journal, Wal, Temp };
    static constexpr int fileKinds = 4;

    // Registered once for the process as the default VFS, wrapping the default before it: every
    // connection opened afterwards (the program's through Qt's driver, a test's own) goes through
    // it. Until told otherwise it only passes every call on.
    static FaultVfs& install();

    // The wrapped VFS's name, for a connection that must bypass this one.
    const char* realName() const;

    // Back to passing every call on: no fault, no power cut, every count zero.
    void reset();

    // The changing calls since reset(), in all and by call and file kind.
    int changes() const { return m_changes; }
    int changes(Call call) const { return m_byCall[static_cast<std::size_t>(call)]; }
    int changes(FileKind kind) const { return m_byKind[static_cast<std::size_t>(kind)]; }

    // How a call fails: an I/O error, as the call's own code (SQLITE_IOERR_WRITE, _FSYNC,
    // _TRUNCATE, _DELETE), or SQLITE_FULL.
    enum class Failure { IoError, DiskFull };
    // The n-th changing call from now (1 is the next) fails so, and does nothing. With sticky
    // every changing call after it fails too, as a disk that has gone bad does.
    void failChange(int n, Failure failure, bool sticky);
    // The kind of call and file that was failed; false when the n-th call never came.
    bool faultFired() const { return m_fired; }
    Call firedCall() const { return m_firedCall; }
    FileKind firedKind() const { return m_firedKind; }

    // From now on the file at path opens only for reading, as for a user who may not write it
    // (also for root, whom file modes keep from nothing): a database is then read-only, and a
    // journal SQLite must open to write fails to open.
    void openReadOnly(const QString& path);

    // Power cuts. From now on every file that is changed has its state on the disk followed: the
    // bytes that a sync made sure of, and what was written since. The sync points (each xSync,
    // and each delete that syncs its folder) are counted from 1; at point atSyncPoint (never for
    // 0) the power goes off: that sync does not happen and every changing call after it fails.
    // The folder of a file is taken as synced where the real VFS of Unix syncs it: by a delete
    // asked to, and at the first sync of a journal or WAL file it created; until then a deleted
    // file is still on the disk and a created one is not.
    void followDisk(int atSyncPoint = 0);
    int syncPoints() const { return m_syncPoints; }
    bool powerWentOff() const { return m_powerOff; }
    // The power goes off now, between two calls.
    void powerOffNow() { m_powerOff = true; }

    // What the disk holds of the writes made since the last sync of each file.
    enum class Disk {
        Dropped, // none of them
        Torn,    // the ones before the last, and the first half of the last one's first sector
    };
    // Once every connection that was open at the cut is closed: rewrites each followed file as
    // the disk holds it after the cut, and goes back to passing every call on.
    void leaveDiskAfterPowerCut(Disk disk);

    // A database file as the next program to open it finds it, read through the real VFS (so a
    // journal that a failed write left is rolled back first): the answer of integrity_check and
    // every row of every table, with the schema, in stored order.
    struct Contents
    {
        QString integrity;
        QStringList rows;
        bool operator==(const Contents&) const = default;
    };
    static Contents contentsOf(const QString& path);

    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

private:
    FaultVfs();
    friend struct FaultVfsCalls;

    // The disk's side of one file while the disk is followed.
    struct OnDisk
    {
        bool exists = false; // the folder's entry is on the disk
        QByteArray bytes;    // what the last sync made sure of
        bool wroteSinceSync = false;
        // The last write since the sync, and what its bytes replaced (for a torn write).
        qint64 lastOffset = 0;
        QByteArray lastWrite;
        QByteArray lastBefore;
        qint64 sizeBeforeLast = 0;
    };

    // 0 to go on; else the code the call must fail with.
    int beforeChange(Call call, FileKind kind);
    int syncPoint();
    // The disk's side of path, taken from the file as it stands (open, or else by its name) the
    // first time it is asked for.
    OnDisk& onDisk(const QString& path, sqlite3_file* open);
    void folderSynced(const QString& path);

    sqlite3_vfs* m_real = nullptr;
    int m_changes = 0;
    std::array<int, callKinds> m_byCall{};
    std::array<int, fileKinds> m_byKind{};
    int m_failAt = 0;
    Failure m_failure = Failure::IoError;
    bool m_sticky = false;
    bool m_fired = false;
    Call m_firedCall = Call::Write;
    FileKind m_firedKind = FileKind::MainDb;

    QStringList m_readOnly; // by the path as opened, absolute

    bool m_following = false;
    int m_cutAt = 0;
    int m_syncPoints = 0;
    bool m_powerOff = false;
    QHash<QString, OnDisk> m_disk;
    QHash<QString, FileKind> m_kindOf; // by name, for the deletes
};
