// classroom-assets-admin as a program: the application object, the standard streams and the
// command line around one AdminTool::run.
#pragma once

namespace AdminProgram {

// Everything main() does; returns the exit status.
int main(int argc, char* argv[]);

} // namespace AdminProgram
