#include "main_window/ReportActions.h"

#include "controls/FlexGrid.h"
#include "controls/MessageService.h"
#include "main_window/MainWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "report/ReportContent.h"
#include "report/ReportDocument.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/OutputTarget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QShortcut>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

ReportActions::PrinterChoice& printerChoice()
{
    static ReportActions::PrinterChoice choice;
    return choice;
}

ReportActions::FileChoice& fileChoice()
{
    static ReportActions::FileChoice choice;
    return choice;
}

bool choosePrinter(QPrinter& printer, QWidget* parent)
{
    if (printerChoice())
        return printerChoice()(printer, parent);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(u"列印%1"_s.arg(ReportDocument::title()));
    return dialog.exec() == QDialog::Accepted;
}

QString chooseFile(const QString& suggested, QWidget* parent)
{
    if (fileChoice())
        return fileChoice()(suggested, parent);
    QFileDialog dialog(parent, u"把%1存成 PDF"_s.arg(ReportDocument::title()));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(u"PDF 檔 (*.pdf)"_s);
    // The dialog adds the extension to a name typed without one before it asks about replacing
    // a file of that name.
    dialog.setDefaultSuffix(u"pdf"_s);
    dialog.selectFile(suggested);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

void showFailure(const QString& text, QWidget* parent)
{
    MessageService::show(text, std::nullopt, MessageService::Icon::Critical, MessageService::Buttons::Ok,
                         MessageService::Answer::Ok, parent);
}

// Whether the report may be written at path; a refusal is shown.
bool mayWrite(const QString& path, QWidget* parent)
{
    const std::optional<OutputTarget::Refusal> refusal =
        OutputTarget::check(path, DataFolder::databasePath(), u"報告"_s, true);
    if (refusal)
        showFailure(refusal->words, parent);
    return !refusal;
}

// Whether the file at path is a whole PDF: its header, and at its end the cross-reference table
// where the last lines say it begins. A file cut short by a full disk ends anywhere.
bool isWholePdf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    const QByteArray end = bytes.trimmed();
    const qsizetype startxref = bytes.lastIndexOf("startxref");
    if (!bytes.startsWith("%PDF-") || !end.endsWith("%%EOF") || startxref < 0)
        return false;
    bool ok = false;
    const qsizetype table =
        bytes.mid(startxref + 9, end.size() - 5 - startxref - 9).trimmed().toLongLong(&ok);
    return ok && table >= 0 && table < startxref && bytes.mid(table, 4) == "xref";
}

// Prints document into the file the print dialog chose (a target mayWrite allowed): into a hidden
// file beside it, put in its place only once it is whole and on the disk, so that a failure leaves
// the file that was there as it was.
void printToFile(QPrinter& printer, const ReportDocument& document, QWidget* parent)
{
    const QString path = printer.outputFileName();
    const QString partial = FilePlacement::partialBeside(path);
    printer.setOutputFileName(partial);
    QString why;
    bool placed = document.paint(printer, &why);
    // The printer says nothing of a write that failed: a file cut short tells.
    if (placed && !isWholePdf(partial)) {
        why = u"報告的檔案沒有寫完整。"_s;
        placed = false;
    }
    if (placed) {
        placed = FilePlacement::placeFinished(partial, path, true, &why);
    } else {
        // Less room than the printer writes at a time: it stopped for want of room.
        if (FilePlacement::lacksRoom(partial, 64 * 1024))
            why = FilePlacement::diskFullReason();
        FilePlacement::removePartial(partial);
    }
    printer.setOutputFileName(path);
    if (!placed)
        showFailure(u"無法寫入「%1」：%2"_s.arg(QDir::toNativeSeparators(path), why), parent);
}

// Runs work, showing what fails: nothing thrown leaves a shortcut's handler.
void guarded(QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
    } catch (const AppError& e) {
        showFailure(u"無法製作報告：%1"_s.arg(e.description()), parent);
    } catch (const std::exception& e) {
        showFailure(u"無法製作報告：%1"_s.arg(QString::fromLocal8Bit(e.what())), parent);
    }
}

// The report of the running program: the map and the counts from the live registry, the lists
// read at one moment; the map painted by the room's painter, as the window shows it.
ReportDocument liveReport(Database& database, const StatusRegistry& registry)
{
    return ReportDocument(ReportContent::read(database, &registry, QDateTime::currentDateTime(),
                                              ReportContent::defaultPeriod(QDate::currentDate())));
}

} // namespace

namespace ReportActions {

void addShortcuts(MainWindow& form, Database& database, const StatusRegistry& registry)
{
    auto* print = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), &form);
    print->setObjectName(u"printReport"_s);
    QObject::connect(print, &QShortcut::activated, &form,
                     [&form, &database, &registry] { ReportActions::print(form, database, registry); });
    auto* save = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), &form);
    save->setObjectName(u"saveReportAsPdf"_s);
    QObject::connect(save, &QShortcut::activated, &form,
                     [&form, &database, &registry] { saveAsPdf(form, database, registry); });
}

bool available(const MainWindow& form)
{
    if (!form.isEnabled() || !form.assetGrid()->isHidden())
        return false;
    const MaintenanceWindow* maintenance = form.maintenanceWindow();
    return !maintenance || maintenance->isHidden();
}

void print(MainWindow& form, Database& database, const StatusRegistry& registry)
{
    if (!available(form)) {
        QApplication::beep();
        return;
    }
    guarded(&form, [&] {
        QPrinter printer(QPrinter::HighResolution);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Landscape);
        printer.setDocName(ReportDocument::title());
        if (!choosePrinter(printer, &form))
            return;
        printer.setResolution(ReportDocument::resolution);
        // A file the dialog chose is checked as any other target of the report. A PDF the
        // program writes itself is put in its place only once whole; a file the system's own
        // driver writes (printing to a file on Windows) is the system's to write.
        if (!printer.outputFileName().isEmpty() && !mayWrite(printer.outputFileName(), &form))
            return;
        const ReportDocument report = liveReport(database, registry);
        if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty()) {
            printToFile(printer, report, &form);
            return;
        }
        QString why;
        if (!report.paint(printer, &why))
            showFailure(u"無法列印報告：%1"_s.arg(why), &form);
    });
}

void saveAsPdf(MainWindow& form, Database& database, const StatusRegistry& registry)
{
    if (!available(form)) {
        QApplication::beep();
        return;
    }
    guarded(&form, [&] {
        QString path = chooseFile(defaultPdfPath(QDate::currentDate()), &form);
        if (path.isEmpty())
            return;
        // The dialog asked about replacing the name it gave; a file under the name with the
        // extension added was never asked about.
        const bool suffixAdded = QFileInfo(path).suffix().isEmpty();
        if (suffixAdded)
            path += u".pdf"_s;
        const QString shownPath = QDir::toNativeSeparators(path);
        if (!mayWrite(path, &form))
            return;
        if (suffixAdded && QFileInfo::exists(path) &&
            MessageService::show(u"「%1」已經存在。要取代它嗎？"_s.arg(shownPath), std::nullopt,
                                 MessageService::Icon::Question, MessageService::Buttons::YesNo,
                                 MessageService::Answer::No, &form) != MessageService::Answer::Yes)
            return;
        const ReportDocument report = liveReport(database, registry);
        QString why;
        const QByteArray bytes = report.pdf(&why);
        if (bytes.isEmpty() || !FilePlacement::writeWhole(path, bytes, true, &why))
            showFailure(u"無法寫入「%1」：%2"_s.arg(shownPath, why), &form);
    });
}

QString defaultPdfPath(const QDate& day)
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty())
        folder = QDir::homePath();
    return QDir(folder).filePath(u"教室狀態_%1.pdf"_s.arg(day.toString(u"yyyy-MM-dd"_s)));
}

void setDialogsForTests(PrinterChoice printer, FileChoice file)
{
    printerChoice() = std::move(printer);
    fileChoice() = std::move(file);
}

} // namespace ReportActions
