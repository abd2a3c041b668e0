// window_layout: prints where the main window and the maintenance window put their controls, as
// the program lays them out, for the scripts that drive the shipped program from outside and look
// at its screenshots. One line a control, tab-separated: the window, the control's objectName, its
// left, top, width and height in pixels within the window's client area. The first line of each
// window names the window itself, its client size and its back colour (#rrggbb).
// Run on any platform Qt has (offscreen will do); it builds both windows on an empty database in a
// temporary folder and never shows them.
#include "cases/StatusRegistry.h"
#include "controls/Form.h"
#include "main_window/MainWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>

namespace {

void print(QTextStream& out, const Form& window)
{
    const QString name = window.objectName();
    out << name << '\t' << name << "\t0\t0\t" << window.width() << '\t' << window.height() << '\t'
        << window.backColor().name() << '\n';
    for (const QWidget* control : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->objectName().isEmpty())
            continue;
        const QRect r = control->geometry();
        out << name << '\t' << control->objectName() << '\t' << r.left() << '\t' << r.top() << '\t'
            << r.width() << '\t' << r.height() << '\n';
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fputs("window_layout: cannot make a temporary folder\n", stderr);
        return 1;
    }
    // Nothing of the machine's own data folder is read or written.
    DataFolder::setPathForTests(folder.path());
    try {
        Database::create(DataFolder::databasePath());
        const std::unique_ptr<Database> database = Database::open(DataFolder::databasePath());
        StatusRegistry registry;
        MainWindow main(*database, registry);
        MaintenanceWindow maintenance(*database, registry, &main);
        QTextStream out(stdout);
        print(out, main);
        print(out, maintenance);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "window_layout: %s\n", e.what());
        return 1;
    }
    return 0;
}
