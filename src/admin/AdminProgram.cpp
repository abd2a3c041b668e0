#include "AdminProgram.h"

#include "AdminTool.h"
#include "StandardStream.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int AdminProgram::main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("classroom-assets-admin"));
    StandardStream standardOutput(stdout);
    StandardStream standardError(stderr);
    QTextStream out(&standardOutput);
    QTextStream err(&standardError);
    AdminTool tool(out, err);
    return tool.run(QCoreApplication::arguments().mid(1));
}
