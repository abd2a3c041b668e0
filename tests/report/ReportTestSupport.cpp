#include "ReportTestSupport.h"

#include "DataFolder.h"
#include "Database.h"
#include "TestSupport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace ReportTestSupport {

namespace {

bool solid(const QString& name, const QColor& color, const char* format)
{
    QImage picture(32, 32, QImage::Format_ARGB32);
    picture.fill(color);
    return picture.save(DataFolder::filePath(name), format);
}

QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return QByteArray();
    }
    return process.readAllStandardOutput();
}

} // namespace

bool makeClassroom()
{
    if (!DataFolder::ensureExists())
        return false;
    Database::create(DataFolder::databasePath());
    return solid(u"pc04.ico"_s, inOrderColor, "ICO") && solid(u"broken01.ico"_s, faultyColor, "ICO") &&
           solid(u"maintain01.ico"_s, maintenanceColor, "ICO") && solid(u"print.bmp"_s, printerColor, "BMP");
}

bool addCase(DeviceKind kind, const QVariant& group, const QVariant& faultDate, const QVariant& faultCause,
             const QVariant& maintenanceDate, const QVariant& maintenanceNote)
{
    SecondConnection second(DataFolder::databasePath());
    // The table name is one of the six fixed names; every value is bound.
    const QString sql = u"INSERT INTO %1 (%2, %3, %4, %5, %6) VALUES (?, ?, ?, ?, ?)"_s.arg(
        Schema::quotedName(Schema::maintenanceTable(kind)), Schema::quotedName(Schema::GroupNumber),
        Schema::quotedName(Schema::FaultDate), Schema::quotedName(Schema::FaultCause),
        Schema::quotedName(Schema::MaintenanceDate), Schema::quotedName(Schema::MaintenanceNote));
    return second.exec(sql, {group, faultDate, faultCause, maintenanceDate, maintenanceNote});
}

bool havePoppler()
{
    return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty() &&
           !QStandardPaths::findExecutable(u"pdftoppm"_s).isEmpty();
}

QStringList pageTexts(const QString& pdf)
{
    const QString text =
        QString::fromUtf8(run(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s}));
    QStringList pages = text.split(u'\f');
    // pdftotext ends the last page with a form feed too.
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

QStringList fontsNotEmbedded(const QString& pdf)
{
    const QStringList lines = QString::fromUtf8(run(u"pdffonts"_s, {pdf})).split(u'\n', Qt::SkipEmptyParts);
    // A heading, a rule, then one font a line: name, type, encoding, emb, sub, uni, object, generation.
    if (lines.size() < 3)
        return {u"pdffonts failed"_s};
    QStringList missing;
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        if (fields.size() < 7 || fields.at(fields.size() - 5) != u"yes"_s)
            missing.append(fields.value(0));
    }
    return missing;
}

QImage pageImage(const QString& pdf, int page, int dpi)
{
    QTemporaryDir folder;
    const QString stem = folder.filePath(u"page"_s);
    const QString number = QString::number(page);
    run(u"pdftoppm"_s, {u"-r"_s, QString::number(dpi), u"-f"_s, number, u"-l"_s, number, u"-png"_s,
                        u"-singlefile"_s, pdf, stem});
    return QImage(stem + u".png"_s);
}

bool near(const QColor& a, const QColor& b)
{
    constexpr int tolerance = 24;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance &&
           qAbs(a.blue() - b.blue()) <= tolerance;
}

} // namespace ReportTestSupport
