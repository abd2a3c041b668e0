// The status report as classroom-assets-admin report makes it (the content read from the file, the
// room map painted, every page laid out and written as PDF), beside Qt alone writing one PDF page
// of the same text.
#include "BenchData.h"
#include "TableReporter.h"
#include "report/ReportContent.h"
#include "report/ReportDocument.h"
#include "room/Fonts.h"
#include "storage/Database.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// range(0) 0: the sample classroom; otherwise that many open cases and 100,000 history rows.
QString fileFor(benchmark::State& state)
{
    const int cases = int(state.range(0));
    if (cases == 0)
        return BenchData::dataHome() + u"/computer class asset/kadu/lsm.mdb"_s;
    return BenchData::reportFile(cases, 100000);
}

ReportContent::Content contentOf(Database& db)
{
    const QDateTime now = QDateTime::currentDateTime();
    return ReportContent::read(db, nullptr, now, ReportContent::defaultPeriod(now.date()));
}

void reportProgram(benchmark::State& state)
{
    const auto db = Database::open(fileFor(state), Database::OpenMode::ReadOnly);
    qsizetype bytes = 0;
    for (auto _ : state) {
        const ReportDocument document(contentOf(*db));
        bytes = document.pdf().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["bytes"] = double(bytes);
}

// The least a PDF of that text can cost: every text of the report's rows, drawn as one block on
// one page by Qt alone.
void reportEngine(benchmark::State& state)
{
    const auto db = Database::open(fileFor(state), Database::OpenMode::ReadOnly);
    const ReportContent::Content content = contentOf(*db);
    QStringList lines{ReportDocument::title()};
    for (const ReportContent::OpenCase& c : content.open)
        lines.append(
            QStringList{c.group, c.faultDate, c.faultCause, c.maintenanceDate, c.maintenanceNote}.join(u' '));
    for (const ReportContent::ClosedCase& c : content.closed)
        lines.append(QStringList{c.kindText, c.group, c.faultDate, c.faultCause, c.repairDate, c.repairNote,
                                 c.endingText, c.closedAt}
                         .join(u' '));
    const QString text = lines.join(u'\n');
    for (auto _ : state) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setResolution(ReportDocument::resolution);
            QPainter painter(&writer);
            painter.setFont(Fonts::classroomFont(9));
            painter.drawText(QRectF(0, 0, writer.width(), writer.height()), Qt::TextWordWrap, text);
        }
        benchmark::DoNotOptimize(buffer.data().size());
    }
}

} // namespace

BENCHMARK(reportProgram)
    ->Name("report/program")
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
BENCHMARK(reportEngine)
    ->Name("report/engine")
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Apply(TableReporter::leastOfFive);
