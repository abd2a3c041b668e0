#include "admin/DatabaseBackup.h"

#include "access_import/AccessHeader.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/OutputTarget.h"
#include "storage/ScopedConnection.h"
#include "storage/SqliteHeader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int busyTimeout = 5000; // milliseconds, as the program waits

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

void checkCopy(const QString& copy, const QString& target)
{
    ScopedConnection connection(copy, u"QSQLITE_OPEN_READONLY"_s);
    QSqlQuery check(connection.db());
    if (!connection.db().open() || !check.prepare(u"PRAGMA integrity_check"_s) || !check.exec() ||
        !check.next() || check.value(0).toString() != u"ok"_s)
        throw AppError(ErrorNumber::NotADatabase,
                       u"備份「%1」沒有通過完整性檢查，沒有留下它。"_s.arg(shown(target)));
}

} // namespace

void DatabaseBackup::copy(const QString& source, const QString& target, bool replace)
{
    const QFileInfo database(source);
    if (database.isDir())
        throw AppError(ErrorNumber::CannotOpen, u"「%1」是一個資料夾，不是資料庫檔案。"_s.arg(shown(source)));
    if (!database.isFile())
        throw AppError(ErrorNumber::CannotOpen, u"找不到資料庫檔案「%1」。"_s.arg(shown(source)));
    Database::refuseIfHeld(source, Database::OpenMode::ReadOnly);
    if (AccessHeader::ofFile(source) != AccessHeader::Format::Other)
        throw AppError(
            ErrorNumber::NotADatabase,
            u"「%1」是 Access 檔，還不是本程式的資料庫；請先用 import-access 轉入。"_s.arg(shown(source)));
    if (!SqliteHeader::isSqliteFile(source))
        throw AppError(ErrorNumber::NotADatabase, u"「%1」不是 SQLite 3 資料庫。"_s.arg(shown(source)));
    const QFileInfo place(target);
    // A read-only target is left to replaceable() below, which refuses it only where a rename
    // would fail on it (Windows).
    if (const std::optional<OutputTarget::Refusal> refusal =
            OutputTarget::check(target, source, u"備份"_s, replace);
        refusal && refusal->problem != OutputTarget::Problem::ReadOnly) {
        switch (refusal->problem) {
        case OutputTarget::Problem::ProgramFile:
            if (place.exists() && place.canonicalFilePath() == database.canonicalFilePath())
                throw AppError(ErrorNumber::CannotOpen, u"備份不能寫到資料庫檔案本身。"_s);
            throw AppError(ErrorNumber::CannotOpen,
                           u"備份不能寫到「%1」：它是本程式的%2。"_s.arg(shown(target), refusal->kind));
        case OutputTarget::Problem::Exists:
            throw DatabaseBackup::TargetExists(ErrorNumber::CannotOpen,
                                               u"「%1」已經存在，不會覆蓋它。"_s.arg(shown(target)));
        default:
            throw AppError(ErrorNumber::CannotOpen, refusal->words);
        }
    }
    if (QString why; place.exists() && !FilePlacement::replaceable(target, &why))
        throw AppError(ErrorNumber::CannotOpen, u"無法把備份放到「%1」。"_s.arg(shown(target)) + why);
    if (!place.absoluteDir().exists())
        throw AppError(ErrorNumber::CannotOpen, u"資料夾「%1」不存在。"_s.arg(shown(place.absolutePath())));

    // What a backup killed half way left beside the same target.
    FilePlacement::removeLeftoverPartials(target);
    const QString partial = FilePlacement::partialBeside(target);
    try {
        // Not read-only: a journal left by a crash must be rolled back before anybody may read
        // the file, and only a connection that may write can do that. Nothing else is written.
        ScopedConnection connection(source, u"QSQLITE_BUSY_TIMEOUT=%1"_s.arg(busyTimeout));
        if (!connection.db().open())
            throw Database::describe(connection.db().lastError(), source);
        // The program may be saving meanwhile: the copy's read gets in between its commits.
        connection.waitForLocksClosely(busyTimeout);
        // VACUUM INTO reads inside one read transaction: the copy is one committed state.
        QSqlQuery vacuum(connection.db());
        if (!vacuum.prepare(u"VACUUM INTO ?"_s))
            throw Database::describe(vacuum.lastError(), source);
        vacuum.addBindValue(partial);
        if (!vacuum.exec()) {
            const AppError error = Database::describe(vacuum.lastError(), source);
            // Busy or damaged, the database is the cause; otherwise it is the place of the copy
            // (read-only, full, gone), which the engine's own words do not name.
            if (error.number() == ErrorNumber::DatabaseBusy || error.number() == ErrorNumber::NotADatabase)
                throw error;
            // A writer killed half way left its journal: the file may be read only once it is rolled
            // back, which a user who may not write the file or the journal cannot do.
            const QString journal = source + u"-journal"_s;
            if ((error.number() == ErrorNumber::ReadOnly || error.number() == ErrorNumber::CannotOpen) &&
                QFileInfo::exists(journal))
                throw AppError(
                    ErrorNumber::ReadOnly,
                    u"資料庫檔案「%1」旁邊有一次沒有寫完的儲存留下的日誌檔「%2」，"_s.arg(shown(source),
                                                                                          shown(journal)) +
                        u"要先用它把資料庫還原才能讀取，但這個使用者無法寫入資料庫檔案或它的日誌檔。"_s +
                        u"請用可以寫入資料庫的使用者再執行一次，或先開啟本程式一次。"_s);
            if (error.number() == ErrorNumber::DiskFull)
                throw AppError(ErrorNumber::DiskFull, u"磁碟已滿，無法寫入「%1」。"_s.arg(shown(target)));
            throw AppError(ErrorNumber::CannotOpen,
                           u"無法寫入「%1」（%2）。"_s.arg(shown(target), vacuum.lastError().databaseText()));
        }
        vacuum.finish();
    } catch (const AppError& e) {
        FilePlacement::removePartial(partial);
        throw AppError(e.number(), u"無法備份資料庫：%1"_s.arg(e.description()));
    }

    try {
        checkCopy(partial, target);
    } catch (...) {
        FilePlacement::removePartial(partial);
        throw;
    }
    if (!FilePlacement::syncToDisk(partial)) {
        FilePlacement::removePartial(partial);
        throw AppError(
            ErrorNumber::CannotOpen,
            u"無法備份資料庫：無法把備份寫到「%1」的磁碟上（磁碟可能已滿或無法寫入）。"_s.arg(shown(target)));
    }
    QString why;
    const bool placed =
        replace ? FilePlacement::replace(partial, target, &why) : FilePlacement::placeNew(partial, target);
    if (!placed) {
        FilePlacement::removePartial(partial);
        const QString said = u"無法把備份放到「%1」。"_s.arg(shown(target)) + why;
        // Nothing was there at the check: a file there now was put by another program, and kept.
        if (!replace && QFileInfo::exists(target))
            throw DatabaseBackup::TargetExists(ErrorNumber::CannotOpen, said);
        throw AppError(ErrorNumber::CannotOpen, said);
    }
    FilePlacement::syncToDisk(target);
}
