#include "main_window/Startup.h"

#include "access_import/AccessConversion.h"
#include "access_import/AccessHeader.h"
#include "assets/MapPictures.h"
#include "cases/StatusRegistry.h"
#include "controls/MessageService.h"
#include "main_window/MainWindow.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/ServerConnection.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

void showStartupFailure(const QString& prompt)
{
    MessageService::show(prompt, std::nullopt, MessageService::Icon::Critical);
}

// An Access file where the database should be: offer to bring its records across, keeping the
// original beside the new file. False when declined, or when the conversion failed and said why;
// the file is then exactly as it was.
bool offerAccessConversion(const QString& path)
{
    const QString shown = QDir::toNativeSeparators(path);
    const MessageService::Answer answer = MessageService::show(
        u"「%1」是 Access 資料庫檔。要把其中的記錄轉入本程式的資料庫嗎？\n\n原來的檔案會保留為「%2」，不會被更改。"_s
            .arg(shown, QFileInfo(AccessConversion::keptOriginalPath(path)).fileName()),
        std::nullopt, MessageService::Icon::Question, MessageService::Buttons::OkCancel);
    if (answer != MessageService::Answer::Ok)
        return false;
    try {
        const AccessConversion::Result result = AccessConversion::convertInPlace(path);
        MessageService::show(AccessConversion::reportText(result), std::nullopt,
                             MessageService::Icon::Information);
        return true;
    } catch (const AppError& e) {
        showStartupFailure(u"%1\n\n「%2」沒有被更改。"_s.arg(e.description(), shown));
        return false;
    }
}

} // namespace

std::unique_ptr<Database> Startup::openDatabase()
{
    if (!DataFolder::ensureExists()) {
        showStartupFailure(
            u"無法建立資料夾「%1」，程式無法啟動。"_s.arg(QDir::toNativeSeparators(DataFolder::path())));
        return nullptr;
    }
    const QString path = DataFolder::databasePath();
    try {
        // A connection file puts the classroom on a server: the file's own steps are left out.
        const std::optional<ServerConnection> server = ServerConnection::fromDataFolder();
        if (!server) {
            // A conversion or a first start that was killed before it finished leaves its new
            // file, half written, under a hidden name beside the database; nothing will ever
            // finish it.
            FilePlacement::removeLeftoverPartials(path);
            if (AccessHeader::isAccess(AccessHeader::ofFile(path)) && !offerAccessConversion(path))
                return nullptr;
            if (!QFileInfo::exists(path))
                Database::create(path);
        }
        // A picture that cannot be written only shows as a placeholder on the map.
        Artwork::writeMissingPictures(DataFolder::path());
        try {
            return Database::openClassroom();
        } catch (const AppError& e) {
            if (e.number() != ErrorNumber::ReadOnly)
                throw;
            // A database this user may read but not write (read-only media, another user's file,
            // a role without the right to write): the records can still be looked at; every save
            // and delete then says it cannot write.
            std::unique_ptr<Database> readOnly = Database::openClassroom(Database::OpenMode::ReadOnly);
            MessageService::show(
                u"%1無法寫入，所以以唯讀方式開啟：記錄可以查看，但變更無法儲存。\n\n%2"_s.arg(
                    readOnly->named(), e.description()),
                std::nullopt, MessageService::Icon::Warning);
            return readOnly;
        }
    } catch (const AppError& e) {
        showStartupFailure(e.description());
        return nullptr;
    }
}

int Startup::run(QApplication& app)
{
    std::unique_ptr<Database> db = openDatabase();
    if (!db)
        return 1;
    StatusRegistry registry;
    std::unique_ptr<MainWindow> form;
    try {
        form = std::make_unique<MainWindow>(*db, registry);
    } catch (const AppError& e) {
        showStartupFailure(e.description());
        return 1;
    }
    form->load();
    form->show();
    // Ask for the focus ourselves: without it a window manager with focus-stealing prevention (or
    // none at all) may never activate the window, and the map would not be painted.
    form->activateWindow();
    return app.exec();
}
