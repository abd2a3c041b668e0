// A classroom for the main window's tests: a private data folder, a real database (the file, or the test
// server's: TestEngine), MainWindow on it.
#pragma once

#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "controls/Form.h"
#include "main_window/MainWindow.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QString>
#include <QVariant>
#include <memory>

class PictureBox;

class ClassroomFixture
{
public:
    // An empty database and the four map pictures in a fresh data folder.
    ClassroomFixture();
    ~ClassroomFixture();

    // Stores a maintenance record through a second connection, before the window opens.
    [[nodiscard]] bool addCase(DeviceKind kind, const QVariant& group, const QVariant& faultCause,
                               const QVariant& maintenanceNote, const QVariant& faultDate = QVariant());

    // Opens the database and builds MainWindow (not yet loaded or shown).
    MainWindow& create();
    // create(), then load, show and the first activation; false when the window never got active.
    [[nodiscard]] bool start();
    // Another Form of the program becomes active and goes away again, as the maintenance window
    // does, and MainWindow is active again.
    [[nodiscard]] bool comeBack();

    MainWindow& form() { return *m_form; }
    // Only after create().
    Database& database() { return *m_db; }
    StatusRegistry registry;

    // The file name a picture control holds ("pc04.ico"), or empty for built-in artwork.
    static QString shownFile(const PictureBox* picture);

private:
    TemporaryDataHome m_home;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<MainWindow> m_form;
    std::unique_ptr<Form> m_other;
};

[[nodiscard]] bool activateWindow(QWidget* window);
