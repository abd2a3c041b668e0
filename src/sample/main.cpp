// classroom-assets-sample: writes the sample classroom into a new database file.
#include "cases/ClassroomSize.h"
#include "sample/SampleClassroom.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QTextStream>

using namespace Qt::Literals::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = app.arguments().mid(1);

    // Help is looked for before the arguments are counted, so it wins over whatever else was given
    // and ends with 0.
    if (args.contains(u"--help"_s) || args.contains(u"-h"_s)) {
        out << "usage: classroom-assets-sample [--if-missing] [FILE]\n"
            << u"Writes a sample classroom (%1 hosts, %1 monitors, %2 printers, a few open\n"_s.arg(
                   QString::number(ClassroomSize::seatCount), QString::number(ClassroomSize::printerCount))
            << "maintenance cases and a short history of closed ones) into a new database\n"
               "file, by default the program's own database in its data folder. An existing\n"
               "file is never replaced: without --if-missing that is an error, with it the\n"
               "tool does nothing.\n";
        return 0;
    }
    // removeAll gives how many entries it took out, so the flag may stand before or after the
    // file, even twice. What stays in args is the file: "--if-missing a.mdb" leaves one entry,
    // "--if-missing" alone leaves none and so picks the default path.
    const bool ifMissing = args.removeAll(u"--if-missing"_s) > 0;
    if (args.size() > 1) {
        err << "classroom-assets-sample: too many arguments (see --help)\n";
        return 2;
    }
    const QString path = args.isEmpty() ? DataFolder::databasePath() : args.first();
    // Without the flag an existing file goes on to write, which throws for it, so the run ends
    // with 1 instead of 0.
    if (QFileInfo::exists(path) && ifMissing)
        return 0;
    // Only the default folder is made here; the folder of a file named on the command line is not.
    if (args.isEmpty() && !DataFolder::ensureExists()) {
        err << "classroom-assets-sample: cannot create " << QDir::toNativeSeparators(DataFolder::path())
            << "\n";
        return 1;
    }
    try {
        SampleClassroom::write(path);
    } catch (const AppError& e) {
        err << "classroom-assets-sample: " << e.description() << "\n";
        return 1;
    }
    out << "Sample classroom written to " << QDir::toNativeSeparators(path) << "\n";
    return 0;
}
