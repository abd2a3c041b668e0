#include "admin/AdminProgram.h"

#include "admin/AdminTool.h"
#include "admin/ReportCommand.h"
#include "admin/StandardStream.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>
#include <memory>

int AdminProgram::main(int argc, char* argv[])
{
    // The report paints its pages and the room map with QPainter, which takes a QGuiApplication;
    // every other command runs on the core application alone and needs no display.
    const bool paints = argc > 1 && qstrcmp(argv[1], "report") == 0;
    std::unique_ptr<QCoreApplication> app;
    if (paints) {
        ReportCommand::prepareHeadless();
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("classroom-assets-admin"));
    StandardStream standardOutput(stdout);
    StandardStream standardError(stderr);
    QTextStream out(&standardOutput);
    QTextStream err(&standardError);
    AdminTool tool(out, err);
    return tool.run(QCoreApplication::arguments().mid(1));
}
