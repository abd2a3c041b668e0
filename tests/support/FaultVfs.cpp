/*
 * Registers an SQLite VFS in front of the default one that can fail a chosen change, open chosen
 * files read-only or cut the power at a chosen sync. SQLite calls the functions of FaultVfsCalls,
 * which ask beforeChange and syncPoint whether a change may go on and then hand it to the real
 * VFS. While following, m_disk holds per path what a power cut would leave, and
 * leaveDiskAfterPowerCut writes that back to the files. The settings and counters belong to one
 * object for the whole process, so reset must separate one test from the next. contentsOf reads a
 * database through the real VFS, untouched by planned faults.
 */
#include "FaultVfs.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstddef>
#include <sqlite3.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// The shim's part of an open file; the real VFS's file follows it in the same allocation.
struct ShimFile
{
    // Must stay the first member: SQLite hands over a pointer to this base, and shim() casts it
    // back to the whole struct.
    sqlite3_file base;
    // Points into the same block that SQLite allocated for the shim, so it is closed but not freed
    // on its own.
    sqlite3_file* real;
    FaultVfs* vfs;
    const char* name; // SQLite keeps it valid until xClose; null for a nameless temporary file
    FaultVfs::FileKind kind;
    bool syncsFolder; // Unix syncs the folder at the first sync of a journal it created
};

// Rounded up to a multiple of 8 so that the real file behind the shim is aligned: 41 becomes 48,
// while 40 stays 40.
constexpr std::size_t headerSize = (sizeof(ShimFile) + 7) & ~std::size_t(7);

ShimFile* shim(sqlite3_file* file)
{
    return reinterpret_cast<ShimFile*>(file);
}

sqlite3_file* real(sqlite3_file* file)
{
    return shim(file)->real;
}

// Files with none of these flags, such as temporary databases and statement journals, count as
// Temp.
FaultVfs::FileKind kindOfOpen(int flags)
{
    if (flags & SQLITE_OPEN_MAIN_DB)
        return FaultVfs::FileKind::MainDb;
    if (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL))
        return FaultVfs::FileKind::Journal;
    if (flags & SQLITE_OPEN_WAL)
        return FaultVfs::FileKind::Wal;
    return FaultVfs::FileKind::Temp;
}

// Stands in for kindOfOpen when a file is deleted that was not opened through this VFS, as a
// delete brings a name but no flags. SQLite puts "-mj" and further characters at the end of a
// super-journal's name, hence contains and not endsWith.
FaultVfs::FileKind kindOfName(const QString& name)
{
    if (name.endsWith(u"-wal"_s))
        return FaultVfs::FileKind::Wal;
    if (name.endsWith(u"-journal"_s) || name.contains(u"-mj"_s))
        return FaultVfs::FileKind::Journal;
    return FaultVfs::FileKind::MainDb;
}

// Takes the later of the two kinds of slash, as Windows paths may hold both. A bare name gives an
// empty folder, so bare names count as lying in one folder.
QString folderOf(const QString& path)
{
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return slash < 0 ? QString() : path.left(slash);
}

// Reads through the open handle, since on Unix closing a second descriptor of the same file would
// drop the process's POSIX locks on it. The length is cut at the end of the file: 512 bytes asked
// at offset 900 of 1000 give 100. A negative length means up to the end.
QByteArray readThrough(sqlite3_file* file, qint64 offset = 0, qint64 length = -1)
{
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || offset >= size)
        return {};
    const qint64 n = length < 0 ? size - offset : std::min<qint64>(length, size - offset);
    QByteArray bytes(static_cast<qsizetype>(n), '\0');
    if (n > 0)
        file->pMethods->xRead(file, bytes.data(), static_cast<int>(n), offset);
    return bytes;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A full disk gives one code for any call; an I/O error gives the extended code that SQLite would
// get from that very call.
int failureCode(FaultVfs::Call call, FaultVfs::Failure failure)
{
    if (failure == FaultVfs::Failure::DiskFull)
        return SQLITE_FULL;
    switch (call) {
    case FaultVfs::Call::Write:
        return SQLITE_IOERR_WRITE;
    case FaultVfs::Call::Sync:
        return SQLITE_IOERR_FSYNC;
    case FaultVfs::Call::Truncate:
        return SQLITE_IOERR_TRUNCATE;
    case FaultVfs::Call::Delete:
        return SQLITE_IOERR_DELETE;
    }
    return SQLITE_IOERR;
}

} // namespace

// The C side: every method of the VFS and of its files, passed on to the real ones.
struct FaultVfsCalls
{
    static FaultVfs* self(sqlite3_vfs* vfs) { return static_cast<FaultVfs*>(vfs->pAppData); }
    static sqlite3_vfs* realVfs(sqlite3_vfs* vfs) { return self(vfs)->m_real; }

    // --- files ---

    static int close(sqlite3_file* file)
    {
        sqlite3_file* r = real(file);
        // The real file has no methods if its open left none, and then there is nothing to close.
        const int rc = r->pMethods ? r->pMethods->xClose(r) : SQLITE_OK;
        file->pMethods = nullptr;
        return rc;
    }
    static int read(sqlite3_file* file, void* data, int amount, sqlite3_int64 offset)
    {
        return real(file)->pMethods->xRead(real(file), data, amount, offset);
    }
    static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset)
    {
        ShimFile* s = shim(file);
        FaultVfs& vfs = *s->vfs;
        // Asked before anything else, so a write that is to fail leaves the real file as it was.
        if (const int rc = vfs.beforeChange(FaultVfs::Call::Write, s->kind))
            return rc;
        FaultVfs::OnDisk* disk = nullptr;
        QByteArray before;
        qint64 sizeBefore = 0;
        // Nameless temporary files are left out, because m_disk is keyed by path.
        if (vfs.m_following && s->name) {
            disk = &vfs.onDisk(QString::fromUtf8(s->name), s->real);
            // Must be read before xWrite replaces these bytes. If the write goes past the end,
            // fewer bytes than amount come back, and sizeBefore tells where the old content
            // stopped.
            before = readThrough(s->real, offset, amount);
            sqlite3_int64 size = 0;
            s->real->pMethods->xFileSize(s->real, &size);
            sizeBefore = size;
        }
        const int rc = s->real->pMethods->xWrite(s->real, data, amount, offset);
        if (rc == SQLITE_OK && disk) {
            disk->wroteSinceSync = true;
            disk->lastOffset = offset;
            disk->lastWrite = QByteArray(static_cast<const char*>(data), amount);
            disk->lastBefore = before;
            disk->sizeBeforeLast = sizeBefore;
        }
        return rc;
    }
    static int truncate(sqlite3_file* file, sqlite3_int64 size)
    {
        ShimFile* s = shim(file);
        FaultVfs& vfs = *s->vfs;
        if (const int rc = vfs.beforeChange(FaultVfs::Call::Truncate, s->kind))
            return rc;
        FaultVfs::OnDisk* disk =
            vfs.m_following && s->name ? &vfs.onDisk(QString::fromUtf8(s->name), s->real) : nullptr;
        const int rc = s->real->pMethods->xTruncate(s->real, size);
        if (rc == SQLITE_OK && disk) {
            disk->wroteSinceSync = true;
            // With no last write on record, a torn power cut keeps the truncated file as it stands
            // instead of undoing half of an older write.
            disk->lastWrite.clear();
        }
        return rc;
    }
    static int sync(sqlite3_file* file, int flags)
    {
        ShimFile* s = shim(file);
        FaultVfs& vfs = *s->vfs;
        // A sync failed by failChange returns here and is not counted as a sync point.
        if (const int rc = vfs.beforeChange(FaultVfs::Call::Sync, s->kind))
            return rc;
        // The power goes before the real sync, so m_disk keeps the content of the sync before this
        // one.
        if (const int rc = vfs.syncPoint())
            return rc;
        const int rc = s->real->pMethods->xSync(s->real, flags);
        if (rc == SQLITE_OK && vfs.m_following && s->name) {
            const QString name = QString::fromUtf8(s->name);
            FaultVfs::OnDisk& disk = vfs.onDisk(name, s->real);
            // From here the whole present content counts as on the disk, and a later tear has
            // nothing left to undo.
            disk.bytes = readThrough(s->real);
            disk.wroteSinceSync = false;
            disk.lastWrite.clear();
            // The first sync of a new journal also makes its folder entry last; without this the
            // journal would be missing after a power cut.
            if (s->syncsFolder)
                vfs.folderSynced(name);
        }
        if (rc == SQLITE_OK)
            s->syncsFolder = false;
        return rc;
    }
    static int fileSize(sqlite3_file* file, sqlite3_int64* size)
    {
        return real(file)->pMethods->xFileSize(real(file), size);
    }
    static int lock(sqlite3_file* file, int level) { return real(file)->pMethods->xLock(real(file), level); }
    static int unlock(sqlite3_file* file, int level)
    {
        return real(file)->pMethods->xUnlock(real(file), level);
    }
    static int checkReservedLock(sqlite3_file* file, int* out)
    {
        return real(file)->pMethods->xCheckReservedLock(real(file), out);
    }
    static int fileControl(sqlite3_file* file, int op, void* arg)
    {
        return real(file)->pMethods->xFileControl(real(file), op, arg);
    }
    static int sectorSize(sqlite3_file* file) { return real(file)->pMethods->xSectorSize(real(file)); }
    static int deviceCharacteristics(sqlite3_file* file)
    {
        return real(file)->pMethods->xDeviceCharacteristics(real(file));
    }
    static int shmMap(sqlite3_file* file, int region, int size, int extend, void volatile** out)
    {
        return real(file)->pMethods->xShmMap(real(file), region, size, extend, out);
    }
    static int shmLock(sqlite3_file* file, int offset, int n, int flags)
    {
        return real(file)->pMethods->xShmLock(real(file), offset, n, flags);
    }
    static void shmBarrier(sqlite3_file* file) { real(file)->pMethods->xShmBarrier(real(file)); }
    static int shmUnmap(sqlite3_file* file, int deleteFlag)
    {
        return real(file)->pMethods->xShmUnmap(real(file), deleteFlag);
    }
    static int fetch(sqlite3_file* file, sqlite3_int64 offset, int amount, void** out)
    {
        return real(file)->pMethods->xFetch(real(file), offset, amount, out);
    }
    static int unfetch(sqlite3_file* file, sqlite3_int64 offset, void* pointer)
    {
        return real(file)->pMethods->xUnfetch(real(file), offset, pointer);
    }

    // Gives the shim the same interface version as the real file, so SQLite does not call
    // shared-memory or fetch methods that the real file's version lacks. Version 2 picks
    // methods[1], where xFetch and xUnfetch stay null. The table is static because open files keep
    // pointing to it.
    static const sqlite3_io_methods* methodsFor(int version)
    {
        static const std::array<sqlite3_io_methods, 3> methods = [] {
            std::array<sqlite3_io_methods, 3> all{};
            for (int v = 1; v <= 3; ++v) {
                sqlite3_io_methods& m = all[static_cast<std::size_t>(v - 1)];
                m.iVersion = v;
                m.xClose = close;
                m.xRead = read;
                m.xWrite = write;
                m.xTruncate = truncate;
                m.xSync = sync;
                m.xFileSize = fileSize;
                m.xLock = lock;
                m.xUnlock = unlock;
                m.xCheckReservedLock = checkReservedLock;
                m.xFileControl = fileControl;
                m.xSectorSize = sectorSize;
                m.xDeviceCharacteristics = deviceCharacteristics;
                if (v >= 2) {
                    m.xShmMap = shmMap;
                    m.xShmLock = shmLock;
                    m.xShmBarrier = shmBarrier;
                    m.xShmUnmap = shmUnmap;
                }
                if (v >= 3) {
                    m.xFetch = fetch;
                    m.xUnfetch = unfetch;
                }
            }
            return all;
        }();
        return &methods[static_cast<std::size_t>(std::clamp(version, 1, 3) - 1)];
    }

    // --- the VFS ---

    static int open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags)
    {
        FaultVfs& fault = *self(vfs);
        ShimFile* s = shim(file);
        // SQLite calls xClose after a failed open if pMethods is set, so both pointers start as
        // null and are filled only when the real open gives methods.
        s->base.pMethods = nullptr;
        s->real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + headerSize);
        s->real->pMethods = nullptr;
        s->vfs = &fault;
        s->name = name;
        s->kind = kindOfOpen(flags);
        s->syncsFolder = (flags & SQLITE_OPEN_CREATE) &&
                         (flags & (SQLITE_OPEN_MAIN_JOURNAL | SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL));
        // Has to come before the real xOpen, which may create the file and so make the existence
        // check true. The kind is kept for remove, which is given just a name.
        if (name) {
            const QString path = QString::fromUtf8(name);
            fault.m_kindOf.insert(path, s->kind);
            // A file that the open creates is not on the disk until its folder is synced.
            if (fault.m_following && !fault.m_disk.contains(path) && !QFileInfo::exists(path))
                fault.m_disk.insert(path, FaultVfs::OnDisk{});
        }
        // SQLITE_OPEN_CREATE has to go together with READWRITE, as it is not valid for a read-only
        // open. The real VFS then reports the flags it used through outFlags, so SQLite learns
        // that the database is read-only.
        if (name && (flags & SQLITE_OPEN_READWRITE) &&
            fault.m_readOnly.contains(QFileInfo(QString::fromUtf8(name)).absoluteFilePath()))
            flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
        const int rc = fault.m_real->xOpen(fault.m_real, name, s->real, flags, outFlags);
        // Depends on the methods and not on rc: if a failed open left methods behind, SQLite must
        // still call close so that the real file is closed.
        if (s->real->pMethods)
            s->base.pMethods = methodsFor(s->real->pMethods->iVersion);
        return rc;
    }
    static int remove(sqlite3_vfs* vfs, const char* name, int syncFolder)
    {
        FaultVfs& fault = *self(vfs);
        const QString path = QString::fromUtf8(name);
        if (const int rc =
                fault.beforeChange(FaultVfs::Call::Delete, fault.m_kindOf.value(path, kindOfName(path))))
            return rc;
        // Only a delete that also syncs the folder is a sync point; without the sync the removal
        // may still be lost.
        if (syncFolder) {
            if (const int rc = fault.syncPoint())
                return rc;
        }
        // Called for its side effect: the content is recorded while the file still exists, so that
        // a delete lost in a power cut can be undone.
        if (fault.m_following)
            fault.onDisk(path, nullptr);
        const int rc = fault.m_real->xDelete(fault.m_real, name, syncFolder);
        // The file is gone by now, so folderSynced marks it as no longer on the disk.
        if (rc == SQLITE_OK && fault.m_following && syncFolder)
            fault.folderSynced(path);
        return rc;
    }
    static int access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
    {
        return realVfs(vfs)->xAccess(realVfs(vfs), name, flags, out);
    }
    static int fullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
    {
        return realVfs(vfs)->xFullPathname(realVfs(vfs), name, size, out);
    }
    static void* dlOpen(sqlite3_vfs* vfs, const char* name)
    {
        return realVfs(vfs)->xDlOpen(realVfs(vfs), name);
    }
    static void dlError(sqlite3_vfs* vfs, int size, char* out)
    {
        realVfs(vfs)->xDlError(realVfs(vfs), size, out);
    }
    static void (*dlSym(sqlite3_vfs* vfs, void* handle, const char* symbol))(void)
    {
        return realVfs(vfs)->xDlSym(realVfs(vfs), handle, symbol);
    }
    static void dlClose(sqlite3_vfs* vfs, void* handle) { realVfs(vfs)->xDlClose(realVfs(vfs), handle); }
    static int randomness(sqlite3_vfs* vfs, int size, char* out)
    {
        return realVfs(vfs)->xRandomness(realVfs(vfs), size, out);
    }
    static int sleep(sqlite3_vfs* vfs, int microseconds)
    {
        return realVfs(vfs)->xSleep(realVfs(vfs), microseconds);
    }
    static int currentTime(sqlite3_vfs* vfs, double* out)
    {
        return realVfs(vfs)->xCurrentTime(realVfs(vfs), out);
    }
    static int lastError(sqlite3_vfs* vfs, int size, char* out)
    {
        // The method may be null in a VFS; 0 then means that there is no error code to report.
        return realVfs(vfs)->xGetLastError ? realVfs(vfs)->xGetLastError(realVfs(vfs), size, out) : 0;
    }
    static int currentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* out)
    {
        return realVfs(vfs)->xCurrentTimeInt64(realVfs(vfs), out);
    }
    static int setSystemCall(sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call)
    {
        return realVfs(vfs)->xSetSystemCall(realVfs(vfs), name, call);
    }
    static sqlite3_syscall_ptr getSystemCall(sqlite3_vfs* vfs, const char* name)
    {
        return realVfs(vfs)->xGetSystemCall(realVfs(vfs), name);
    }
    static const char* nextSystemCall(sqlite3_vfs* vfs, const char* name)
    {
        return realVfs(vfs)->xNextSystemCall(realVfs(vfs), name);
    }
};

// A null name asks for the default VFS. This must run before install registers the shim as
// default, or the shim would pass its calls to itself.
FaultVfs::FaultVfs() : m_real(sqlite3_vfs_find(nullptr)) {}

// The static local makes later calls return the same object, so the VFS is registered once.
FaultVfs& FaultVfs::install()
{
    static FaultVfs* installed = [] {
        sqlite3_initialize();
        auto* fault = new FaultVfs; // lives as long as the process: connections may outlive any owner
        auto* vfs = new sqlite3_vfs{};
        sqlite3_vfs* r = fault->m_real;
        vfs->iVersion = r->iVersion;
        // SQLite allocates this many bytes per open file: the shim with its padding, then the room
        // the real VFS asks for. A smaller value would let the real file write past the block.
        vfs->szOsFile = static_cast<int>(headerSize) + r->szOsFile;
        vfs->mxPathname = r->mxPathname;
        vfs->zName = "classroom-fault";
        vfs->pAppData = fault;
        vfs->xOpen = FaultVfsCalls::open;
        vfs->xDelete = FaultVfsCalls::remove;
        vfs->xAccess = FaultVfsCalls::access;
        vfs->xFullPathname = FaultVfsCalls::fullPathname;
        vfs->xDlOpen = FaultVfsCalls::dlOpen;
        vfs->xDlError = FaultVfsCalls::dlError;
        vfs->xDlSym = FaultVfsCalls::dlSym;
        vfs->xDlClose = FaultVfsCalls::dlClose;
        vfs->xRandomness = FaultVfsCalls::randomness;
        vfs->xSleep = FaultVfsCalls::sleep;
        vfs->xCurrentTime = FaultVfsCalls::currentTime;
        vfs->xGetLastError = FaultVfsCalls::lastError;
        // Methods of a later version stay null unless the real VFS has that version, since the
        // forwarding functions call them unchecked.
        if (r->iVersion >= 2)
            vfs->xCurrentTimeInt64 = FaultVfsCalls::currentTimeInt64;
        if (r->iVersion >= 3) {
            vfs->xSetSystemCall = FaultVfsCalls::setSystemCall;
            vfs->xGetSystemCall = FaultVfsCalls::getSystemCall;
            vfs->xNextSystemCall = FaultVfsCalls::nextSystemCall;
        }
        // The 1 makes this the default VFS, so a connection that names none goes through it.
        sqlite3_vfs_register(vfs, 1);
        return fault;
    }();
    return *installed;
}

const char* FaultVfs::realName() const
{
    return m_real->zName;
}

// m_kindOf is kept, so a file opened before the reset is still deleted under its right kind.
void FaultVfs::reset()
{
    m_changes = 0;
    m_byCall.fill(0);
    m_byKind.fill(0);
    m_failAt = 0;
    m_failure = Failure::IoError;
    m_sticky = false;
    m_fired = false;
    m_readOnly.clear();
    m_following = false;
    m_cutAt = 0;
    m_syncPoints = 0;
    m_powerOff = false;
    m_disk.clear();
}

// Counts from now and not from the last reset: with 7 changes made and n = 3, m_failAt is 10 and
// the third change from here fails. When sticky, the changes after it fail as well.
void FaultVfs::failChange(int n, Failure failure, bool sticky)
{
    m_failAt = m_changes + n;
    m_failure = failure;
    m_sticky = sticky;
    m_fired = false;
}

// Counts the call before deciding, so failed calls are in the totals too. Once the power is off
// each change fails with an I/O error, and m_fired is not set by that.
int FaultVfs::beforeChange(Call call, FileKind kind)
{
    ++m_changes;
    ++m_byCall[static_cast<std::size_t>(call)];
    ++m_byKind[static_cast<std::size_t>(kind)];
    if (m_powerOff)
        return failureCode(call, Failure::IoError);
    if (m_failAt > 0 && (m_changes == m_failAt || (m_sticky && m_changes > m_failAt))) {
        // Just the first failure is noted, so under a sticky fault m_firedCall and m_firedKind
        // still name the change that began it.
        if (m_changes == m_failAt) {
            m_fired = true;
            m_firedCall = call;
            m_firedKind = kind;
        }
        return failureCode(call, m_failure);
    }
    return SQLITE_OK;
}

void FaultVfs::openReadOnly(const QString& path)
{
    m_readOnly.append(QFileInfo(path).absoluteFilePath());
}

// Clears the record, so files as they stand now count as synced. Sync points are numbered from 1;
// with atSyncPoint 0 the power is not cut and they are merely counted.
void FaultVfs::followDisk(int atSyncPoint)
{
    m_following = true;
    m_cutAt = atSyncPoint;
    m_syncPoints = 0;
    m_powerOff = false;
    m_disk.clear();
}

int FaultVfs::syncPoint()
{
    if (!m_following)
        return SQLITE_OK;
    ++m_syncPoints;
    // An exact match is enough, because from then on m_powerOff makes beforeChange refuse the
    // changes that follow.
    if (m_syncPoints != m_cutAt)
        return SQLITE_OK;
    m_powerOff = true;
    return SQLITE_IOERR_FSYNC;
}

// write, truncate and remove call this before they touch the file, since the first call for a path
// takes the present content as the state on the disk. A null handle means reading the file by its
// path.
FaultVfs::OnDisk& FaultVfs::onDisk(const QString& path, sqlite3_file* open)
{
    auto it = m_disk.find(path);
    if (it != m_disk.end())
        return *it;
    // A file first changed now was on the disk as it stands: the test began with everything synced.
    OnDisk disk;
    disk.exists = true;
    disk.bytes = open ? readThrough(open) : readFile(path);
    return *m_disk.insert(path, disk);
}

// A folder sync settles creations and removals for the whole folder, so other followed files there
// are updated too. Their bytes stay as they were: a new file that was not synced itself then
// exists but is empty.
void FaultVfs::folderSynced(const QString& path)
{
    const QString folder = folderOf(path);
    for (auto it = m_disk.begin(); it != m_disk.end(); ++it) {
        if (folderOf(it.key()) == folder)
            it->exists = QFileInfo::exists(it.key());
    }
}

void FaultVfs::leaveDiskAfterPowerCut(Disk disk)
{
    for (auto it = m_disk.cbegin(); it != m_disk.cend(); ++it) {
        const QString& path = it.key();
        const OnDisk& state = *it;
        // The file was created, or its removal was settled, without a lasting folder entry, so it
        // is not there after the cut.
        if (!state.exists) {
            QFile::remove(path);
            continue;
        }
        QByteArray bytes = state.bytes;
        if (disk == Disk::Torn && state.wroteSinceSync && QFileInfo::exists(path)) {
            // Every change since the sync reached the disk but the last write, of which only the
            // first half of its first sector did.
            bytes = readFile(path);
            if (!state.lastWrite.isEmpty()) {
                // Half of what the write put in its first 512-byte sector: 256 for a 4096-byte
                // write, 50 for a 100-byte one.
                const qint64 kept = std::min<qint64>(state.lastWrite.size(), 512) / 2;
                const qint64 end = state.lastOffset + state.lastWrite.size();
                // Puts the old bytes back behind the kept part. For 4096 bytes written at 8192
                // inside a larger file, 8448 to 12287 are restored. The loop stops at the old end
                // of the file, as lastBefore holds nothing beyond it.
                for (qint64 at = state.lastOffset + kept; at < std::min<qint64>(end, state.sizeBeforeLast);
                     ++at)
                    bytes[static_cast<qsizetype>(at)] =
                        state.lastBefore.at(static_cast<qsizetype>(at - state.lastOffset));
                // Takes back growth that did not reach the disk: if the file was 8192 long and
                // 4096 bytes were appended, it ends at 8448 and not at 12288.
                const qint64 size = std::max(state.sizeBeforeLast, state.lastOffset + kept);
                if (size < bytes.size())
                    bytes.truncate(static_cast<qsizetype>(size));
            }
        }
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(bytes);
    }
    // Turns the power on again and drops planned faults and read-only paths, so the files can be
    // opened and recovered normally.
    reset();
}

namespace {

QString columnText(sqlite3_stmt* statement, int column)
{
    // The type is asked first, because sqlite3_column_text may convert the value, after which the
    // type is undefined. The prefix keeps the number 1 (i:1) apart from the text 1 (t:1), and NULL
    // apart from the text null (t:null).
    const int type = sqlite3_column_type(statement, column);
    if (type == SQLITE_NULL)
        return u"null"_s;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    const QString prefix = type == SQLITE_INTEGER ? u"i:"_s
                           : type == SQLITE_FLOAT ? u"r:"_s
                           : type == SQLITE_BLOB  ? u"b:"_s
                                                  : u"t:"_s;
    return prefix + QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// Every row the statement gives, its columns joined by " | "; a failure as a row of its own.
QStringList rowsOf(sqlite3* db, const QString& sql, const QString& label)
{
    QStringList rows;
    sqlite3_stmt* statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // A failed prepare leaves the statement null, so returning here leaves nothing to finalize.
    if (sqlite3_prepare_v2(db, utf8.constData(), -1, &statement, nullptr) != SQLITE_OK) {
        rows.append(u"%1: cannot read: %2"_s.arg(label, QString::fromUtf8(sqlite3_errmsg(db))));
        return rows;
    }
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        QStringList columns;
        for (int c = 0; c < sqlite3_column_count(statement); ++c)
            columns.append(columnText(statement, c));
        rows.append(label + u": "_s + columns.join(u" | "_s));
    }
    // The loop also ends on an error, so the rows read before it stay in the list and this row
    // shows that they are not complete.
    if (rc != SQLITE_DONE)
        rows.append(u"%1: stopped: %2"_s.arg(label, QString::fromUtf8(sqlite3_errmsg(db))));
    sqlite3_finalize(statement);
    return rows;
}

} // namespace

// Gives schema and rows in a fixed order, so the contents of two databases can be compared as
// plain lists. Opening and reading may first roll back a leftover journal, so the call can change
// the files.
FaultVfs::Contents FaultVfs::contentsOf(const QString& path)
{
    Contents contents;
    sqlite3* db = nullptr;
    const QByteArray name = path.toUtf8();
    // Read and write: only a connection that may write rolls back a journal a failure left.
    if (sqlite3_open_v2(name.constData(), &db, SQLITE_OPEN_READWRITE, install().realName()) != SQLITE_OK) {
        // SQLite normally gives a handle even when the open fails, for the message and to be
        // closed; it is null when memory ran out.
        contents.integrity = u"cannot open: "_s + QString::fromUtf8(db ? sqlite3_errmsg(db) : "no memory");
        sqlite3_close(db);
        return contents;
    }
    sqlite3_busy_timeout(db, 5000);
    QStringList integrity = rowsOf(db, u"PRAGMA integrity_check"_s, u"integrity"_s);
    // Strips label and type prefix, so a sound database gives exactly "ok" from "integrity: t:ok".
    for (QString& line : integrity)
        line.remove(u"integrity: t:"_s);
    contents.integrity = integrity.join(u'\n');
    contents.rows =
        rowsOf(db, u"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name"_s, u"schema"_s);
    // The underscore is escaped because LIKE takes a bare one as any character, which would also
    // leave out a table called sqliteX.
    for (const QString& table : rowsOf(db,
                                       u"SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT "
                                       u"LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name"_s,
                                       QString())) {
        // The empty label turns a row into ": t:orders"; dropping the first 4 characters leaves
        // the name.
        const QString tableName = table.mid(QStringLiteral(": t:").size());
        // Doubles quotes inside the name, as SQL asks: a"b becomes "a""b".
        const QString quoted = u'"' + QString(tableName).replace(u'"', u"\"\""_s) + u'"';
        contents.rows += rowsOf(db, u"SELECT * FROM %1 ORDER BY rowid"_s.arg(quoted), tableName);
    }
    sqlite3_close(db);
    return contents;
}
