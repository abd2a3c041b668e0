#include "ReportActions.h"

#include "AppError.h"
#include "DataFolder.h"
#include "Database.h"
#include "FilePlacement.h"
#include "FlexGrid.h"
#include "Form1.h"
#include "Form2.h"
#include "MessageService.h"
#include "ProtectedFiles.h"
#include "ReportContent.h"
#include "ReportDocument.h"
#include "ReportMap.h"

#include <QApplication>
#include <QDir>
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
    return QFileDialog::getSaveFileName(parent, u"把%1存成 PDF"_s.arg(ReportDocument::title()), suggested,
                                        u"PDF 檔 (*.pdf)"_s);
}

void showFailure(const QString& text, QWidget* parent)
{
    MessageService::show(text, std::nullopt, MessageService::Icon::Critical, MessageService::Buttons::Ok,
                         MessageService::Answer::Ok, parent);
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
// read at one moment.
struct LiveReport
{
    LiveReport(Database& database, const Module1& registry)
        : content(ReportContent::read(database, &registry, QDateTime::currentDateTime(),
                                      ReportContent::defaultPeriod(QDate::currentDate()))),
          map(database, content.statuses), document(content, map.map())
    {
    }
    ReportContent::Content content;
    ReportMap map;
    ReportDocument document;
};

} // namespace

namespace ReportActions {

void addShortcuts(Form1& form, Database& database, const Module1& registry)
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

bool available(const Form1& form)
{
    if (!form.isEnabled() || !form.MSFlexGrid1()->isHidden())
        return false;
    const Form2* maintenance = form.maintenanceWindow();
    return !maintenance || maintenance->isHidden();
}

void print(Form1& form, Database& database, const Module1& registry)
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
        LiveReport report(database, registry);
        QString why;
        if (!report.document.paint(printer, &why))
            showFailure(u"無法列印報告：%1"_s.arg(why), &form);
    });
}

void saveAsPdf(Form1& form, Database& database, const Module1& registry)
{
    if (!available(form)) {
        QApplication::beep();
        return;
    }
    guarded(&form, [&] {
        QString path = chooseFile(defaultPdfPath(QDate::currentDate()), &form);
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += u".pdf"_s;
        const QString shownPath = QDir::toNativeSeparators(path);
        if (const std::optional<QString> kind = ProtectedFiles::whatIs(path, DataFolder::databasePath())) {
            showFailure(u"「%1」是本程式的%2，報告不會寫到它上面；請換一個檔名。"_s.arg(shownPath, *kind),
                        &form);
            return;
        }
        LiveReport report(database, registry);
        QString why;
        const QByteArray bytes = report.document.pdf(&why);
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
