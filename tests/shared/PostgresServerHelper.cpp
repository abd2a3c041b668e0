// postgres_server_helper: starts a test server, says on stdout the folder of its data, and waits to
// be killed.
#include "PostgresServer.h"

#include <QCoreApplication>
#include <QThread>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PostgresServer server;
    QString why;
    if (!server.start(&why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    std::printf("%s\n", qPrintable(server.dataDirectory()));
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}
