// A maintenance window for the tests: a private data folder, a real database (the file, or the test
// server's: TestEngine), MaintenanceWindow on it.
#pragma once

#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "controls/Form.h"
#include "controls/MessageService.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/Database.h"
#include "storage/Schema.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>

// One maintenance record as stored: Null where a QVariant is left invalid.
struct Case
{
    Case(QVariant group, QVariant faultDate = {}, QVariant faultCause = {}, QVariant maintenanceDate = {},
         QVariant maintenanceNote = {}, QVariant repairDate = {}, QVariant repairNote = {})
        : values{group, faultDate, faultCause, maintenanceDate, maintenanceNote, repairDate, repairNote}
    {
    }
    QVariantList values; // in the order of the table's fields
};

// Stands for the main window: a Form of the program that counts its activations.
class MainStandIn : public Form
{
public:
    MainStandIn();
    int activations = 0;

protected:
    void onActivate() override { ++activations; }
};

class MaintenanceWindowFixture
{
public:
    // An empty database in a fresh data folder; every message box is answered OK and recorded.
    MaintenanceWindowFixture();
    virtual ~MaintenanceWindowFixture();

    // Stores the records through a second connection, in this order, before the window opens.
    [[nodiscard]] bool add(DeviceKind kind, const QList<Case>& cases);
    // Every record of the kind's table replaced by these, through a second connection; the window
    // sees them after reset().
    [[nodiscard]] bool replace(DeviceKind kind, const QList<Case>& cases);

    // Opens the database and builds the window (not yet shown).
    MaintenanceWindow& create();
    // As the main window's "instrument maintain &M" does: create() at the first call, show the
    // window, disable the main window (shown first when it is not yet); true once the window is
    // active.
    [[nodiscard]] bool open();
    // Shows the stand-in main window and makes it active.
    [[nodiscard]] bool showMain();
    // A window kept from a test's earlier row brought back to what open() gives a new one: the
    // messages forgotten, every record set read anew from the file and on its first record, the
    // window shown and active, nothing being entered, the activation's display. The first time,
    // open().
    [[nodiscard]] bool reset();

    MaintenanceWindow& form() { return *m_form; }
    MaintenanceWindow* operator->() { return m_form.get(); }
    MainStandIn& mainWindow() { return m_main; }
    Database& database() { return *m_db; }
    StatusRegistry registry;
    QList<MessageService::Request> messages;

    // Real input on the real widgets.
    void clickOption(int index);
    void click(QWidget* widget);
    void altKey(char letter);
    // Clicks into the box and types; clearFirst empties it with Ctrl+A and Backspace first.
    void type(int box, const QString& text, bool clearFirst = false);

    // The seven boxes' texts, and which option is selected (-1 for none).
    QStringList boxes() const;
    int selectedKind() const;
    // A field of a kind's current record as the boxes show it.
    QString current(int kind, const QString& field);

private:
    TemporaryDataHome m_home;
    std::unique_ptr<Database> m_db;
    MainStandIn m_main;
    std::unique_ptr<MaintenanceWindow> m_form;
};

// All 107 entries of the registry, hosts, monitors, then printers; slot gives the place of the
// entry n of a kind (0 hosts, 1 monitors, 2 printers) in that list.
QList<int> statuses(const StatusRegistry& registry);
int slot(int kind, int n);

// Shows the window and waits until it is the active one.
[[nodiscard]] bool activateWindow(QWidget* window);
