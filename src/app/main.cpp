// classroom-assets: the equipment records of one computer classroom.
#include "Startup.h"

#include "Application.h"

int main(int argc, char* argv[])
{
    Application app(argc, argv);
    return Startup::run(app);
}
