// classroom-assets-admin for the tests: the same program, with the data folder put where the test
// says (CLASSROOM_ADMIN_TEST_DATA_FOLDER) before anything runs. Where the folder is fixed (Windows)
// this is how a test runs the tool as a process of its own without touching the machine's real
// folder. Only this test program reads that variable; the shipped tool has no setting for its folder.
#include "admin/AdminProgram.h"
#include "storage/DataFolder.h"

#include <QString>
#include <cstdio>

int main(int argc, char* argv[])
{
    const QString folder = qEnvironmentVariable("CLASSROOM_ADMIN_TEST_DATA_FOLDER");
    // Never the real folder by mistake: without the variable it does nothing at all.
    if (folder.isEmpty()) {
        std::fputs("admin_tool_for_tests: CLASSROOM_ADMIN_TEST_DATA_FOLDER is not set\n", stderr);
        return 3;
    }
    DataFolder::setPathForTests(folder);
    return AdminProgram::main(argc, argv);
}
