// classroom-assets-admin: bringing records in and out of the classroom database, beside the program.
#include "admin/AdminProgram.h"

int main(int argc, char* argv[])
{
    return AdminProgram::main(argc, argv);
}
