// classroom-assets-admin: bringing records in and out of the classroom database, beside the program.
#include "AdminTool.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("classroom-assets-admin"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    AdminTool tool(out, err);
    return tool.run(QCoreApplication::arguments().mid(1));
}
