#include "Startup.h"

#include "AppError.h"
#include "DataFolder.h"
#include "Database.h"
#include "Form1.h"
#include "MapPictures.h"
#include "MessageService.h"
#include "Module1.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

using namespace Qt::Literals::StringLiterals;

namespace {

void showStartupFailure(const QString& prompt)
{
    MessageService::show(prompt, std::nullopt, MessageService::Icon::Critical);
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
        if (!QFileInfo::exists(path))
            Database::create(path);
        // A picture that cannot be written only shows as a placeholder on the map.
        Artwork::writeMissingPictures(DataFolder::path());
        return Database::open(path);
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
    Module1 registry;
    Form1 form(*db, registry);
    form.load();
    form.show();
    // Ask for the focus ourselves: without it a window manager with focus-stealing prevention (or
    // none at all) may never activate the window, and the map would not be painted.
    form.activateWindow();
    return app.exec();
}
