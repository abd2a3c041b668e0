// classroom-assets: the equipment records of one computer classroom.
#include "main_window/Startup.h"

#include "controls/Application.h"

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    // The desktop's menu entry (classroom-assets.desktop) is this program's: the desktop then shows
    // its windows under that entry's name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("classroom-assets"));
    return Startup::run(app);
}
