// program_helper FOLDER SHOTS [save GROUP CAUSE]: the program's main window on the classroom of the
// data folder FOLDER, as one computer of several runs it. Says "map M" on stdout whenever the map
// shows something new (M: one letter per seat and printer, . in order, F faulty, M under
// maintenance, P a printer in order) and writes the window's picture to SHOTS-N.png. With save,
// once the map is up it opens the maintenance window and saves an appended host case as a user
// would (clicks and keys), says "saved", and closes the maintenance window again.
#include "assets/MapPictures.h"
#include "cases/StatusRegistry.h"
#include "controls/CommandButton.h"
#include "controls/MessageService.h"
#include "controls/OptionButton.h"
#include "controls/PictureBox.h"
#include "controls/TextBox.h"
#include "main_window/MainWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QChar letterOf(const PictureBox* picture)
{
    const QString shown = picture->sourceFile();
    if (shown.endsWith(u"broken01.ico"_s))
        return u'F';
    if (shown.endsWith(u"maintain01.ico"_s))
        return u'M';
    if (shown.endsWith(u"print.bmp"_s))
        return u'P';
    return u'.';
}

void typeInto(TextBox* box, const QString& text)
{
    QWidget* editor = box->editor();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::keyClick(editor, Qt::Key_End);
    // As an input method gives them: a key event with its text, one per character.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(editor, &release);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3 && !(args.size() == 6 && args.at(3) == u"save"_s))
        return 2;
    DataFolder::setPathForTests(args.at(1));
    const QString shots = args.at(2);
    MessageService::setHandler([](const MessageService::Request& request) {
        say(u"message "_s + QString(request.prompt).replace(u'\n', u' '));
        return request.defaultButton;
    });
    // As the program's start does: the map's pictures beside the database.
    Artwork::writeMissingPictures(DataFolder::path());
    std::unique_ptr<Database> db;
    try {
        db = Database::openClassroom();
    } catch (const AppError& e) {
        say(u"failed "_s + e.description());
        return 1;
    }
    StatusRegistry registry;
    MainWindow form(*db, registry);
    form.load();
    form.show();
    form.activateWindow();

    QString lastMap;
    int shot = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QString map;
        for (int i = 0; i < MainWindow::seatCount; ++i)
            map.append(letterOf(form.seatPicture(i)));
        for (int i = 0; i < MainWindow::printerCount; ++i)
            map.append(letterOf(form.printerPicture(i)));
        if (map == lastMap)
            return;
        lastMap = map;
        form.grab().save(u"%1-%2.png"_s.arg(shots).arg(++shot));
        say(u"map "_s + map);
    });
    watch.start(20);

    if (args.size() == 6) {
        QTimer::singleShot(500, [&] {
            QTest::mouseClick(form.maintainButton(), Qt::LeftButton);
            MaintenanceWindow* maintenance = form.maintenanceWindow();
            if (!maintenance) {
                say(u"failed no maintenance window"_s);
                return;
            }
            QTest::mouseClick(maintenance->appendButton(), Qt::LeftButton);
            QTest::mouseClick(maintenance->kindOption(0), Qt::LeftButton, {},
                              QPoint(8, maintenance->kindOption(0)->height() / 2));
            typeInto(maintenance->box(0), args.at(4));
            typeInto(maintenance->box(1), u"2026/12/18"_s);
            typeInto(maintenance->box(2), args.at(5));
            QTest::mouseClick(maintenance->saveButton(), Qt::LeftButton);
            say(u"saved"_s);
            QTest::mouseClick(maintenance->endButton(), Qt::LeftButton);
        });
    }
    return app.exec();
}
