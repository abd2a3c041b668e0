// Everything between main() and the first window: the data folder, the database, the pictures.
#pragma once

#include <memory>

class Database;
class QApplication;

namespace Startup {

// Makes the data folder, removes the hidden partial files of the database a killed conversion left
// there, creates an empty database on the first start, writes the map's missing pictures, and
// opens the database. A file that can be read but not written is opened read-only,
// after a warning. On failure it shows a message naming the file and the problem and returns
// nullptr; a file that is there is left exactly as it was.
std::unique_ptr<Database> openDatabase();

// The whole program: returns the exit status (1 when the database cannot be used).
int run(QApplication& app);

} // namespace Startup
