#include "AdminProgram.h"

#include "AdminTool.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int AdminProgram::main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("classroom-assets-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminTool tool(out, err);
    return tool.run(QCoreApplication::arguments().mid(1));
}
