// The status report from the main window: Ctrl+P prints it through the system's print dialog,
// Ctrl+Shift+P saves it as a PDF file. Neither while the asset grid covers the map or while the
// maintenance window is up; neither changes anything of the windows.
#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Database;
class MainWindow;
class StatusRegistry;
class QPrinter;
class QWidget;

namespace ReportActions {

// Puts the two shortcuts on the window.
void addShortcuts(MainWindow& form, Database& database, const StatusRegistry& registry);

// Whether the window may make the report now.
bool available(const MainWindow& form);

// The two actions; a failure is shown in a message box, never thrown.
void print(MainWindow& form, Database& database, const StatusRegistry& registry);
void saveAsPdf(MainWindow& form, Database& database, const StatusRegistry& registry);

// 教室狀態_YYYY-MM-DD.pdf in the user's documents folder.
QString defaultPdfPath(const QDate& day);

// The print dialog (true when the user chose to print, with the printer set up) and the file
// dialog (the chosen path, or empty for none). Only the tests replace them (empty functions bring
// the real dialogs back): no command line, environment variable or file of the program reaches it.
using PrinterChoice = std::function<bool(QPrinter& printer, QWidget* parent)>;
using FileChoice = std::function<QString(const QString& suggested, QWidget* parent)>;
void setDialogsForTests(PrinterChoice printer, FileChoice file);

} // namespace ReportActions
