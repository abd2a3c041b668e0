/*
 * Lays the whole report out first, as a list of pages that each hold small paint functions, and
 * only then paints them. That order lets every footer say how many pages there are. The landscape
 * first page is placed by hand from the top down, each part handing on the height where the next
 * begins, while a flow fills the portrait pages behind it and breaks them as it goes. Measuring
 * and painting use the same device and fonts, so line breaks found in the layout hold on the page.
 * The paint functions run after the layout code has returned, so they keep copies or shared
 * pointers of what they draw; the map painter is the exception and must outlive them.
 */
#include "report/ReportDocument.h"

#include "assets/MapPictures.h"
#include "cases/CaseHistory.h"
#include "room/Fonts.h"
#include "room/MapPainter.h"
#include "storage/DataFolder.h"
#include "storage/ValueConversion.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using ReportContent::ClosedCase;
using ReportContent::OpenCase;

namespace {

// Every size here is in points (1/72 inch) and becomes device units through Units.
constexpr qreal marginPt = 34; // 12 mm
// Holds the two lines titleAndMap() writes, with baselines 20 and 38 points below the margin; the
// map and the legend begin under it.
constexpr qreal titleBlockPt = 52;
constexpr qreal titlePointSize = 20;
constexpr qreal headingPointSize = 13;
constexpr qreal textPointSize = 10;
constexpr qreal cellPointSize = 9;
constexpr qreal footerPointSize = 9;
constexpr qreal cellPaddingPt = 3;
constexpr qreal mapShare = 0.68; // of the first page's width inside the margins
constexpr qreal columnGapPt = 16;

const QColor headerFill(0xE4, 0xE4, 0xE4);
const QColor ruleColor(0x80, 0x80, 0x80);

// Turns points into device units: the 34 point margin on a device of 300 dpi is 34 * 300 / 72,
// about 141.7 units.
struct Units
{
    qreal dpi;
    qreal operator()(qreal points) const { return points * dpi / 72.0; }
};

// Every font of the report comes from here, so text is measured with the same settings it is
// painted with.
QFont fontOf(qreal pointSize)
{
    QFont font = Fonts::classroomFont(pointSize);
    // Unhinted glyph widths: what is measured is what the page shows at any resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

// A text broken into the lines it takes in width: at line breaks it holds, between words, and
// inside a word longer than the width.
QStringList wrapped(const QString& text, const QFont& font, qreal width, QPaintDevice* device)
{
    QString plain = text;
    // The pair goes first: replacing the single carriage return before it would turn one Windows
    // line break into two.
    plain.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines;
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    for (const QString& paragraph : plain.split(u'\n')) {
        // A blank line inside a note is kept as an empty string, so the note keeps its spacing in
        // the cell.
        if (paragraph.isEmpty()) {
            lines.append(QString());
            continue;
        }
        // Given the device, the layout measures in that device's units, the same ones width is in.
        QTextLayout layout(paragraph, font, device);
        layout.setTextOption(option);
        layout.beginLayout();
        // setLineWidth() decides how much text the line takes, so it comes before the line's start
        // and length are read and before the next line is created. createLine() gives an invalid
        // line once the paragraph is used up.
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.append(paragraph.mid(line.textStart(), line.textLength()));
        }
        layout.endLayout();
    }
    // Trailing empty lines of a note take no room.
    while (lines.size() > 1 && lines.last().trimmed().isEmpty())
        lines.removeLast();
    // The result has at least one entry, so an empty cell counts as one line high.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

// The weight is a share, not a size: a column gets width * weight / sum of the weights. With
// weights 2, 1, 1 and 1 the first takes two fifths of the table.
struct Column
{
    QString heading;
    qreal weight;
    bool alignRight = false;
};

// A table laid out for one width: every cell broken into its lines.
class Table
{
public:
    // The order matters: layRow() for the headings reads the column widths and the padding, so
    // both are worked out before it is called.
    Table(const std::vector<Column>& columns, qreal width, QPaintDevice* device, const Units& u)
        : m_columns(columns), m_font(fontOf(cellPointSize)), m_device(device)
    {
        const QFontMetricsF metrics(m_font, device);
        m_lineHeight = metrics.lineSpacing();
        m_ascent = metrics.ascent();
        m_padding = u(cellPaddingPt);
        qreal weights = 0;
        for (const Column& c : columns)
            weights += c.weight;
        for (const Column& c : columns)
            m_widths.push_back(width * c.weight / weights);
        QStringList headings;
        for (const Column& c : columns)
            headings.append(c.heading);
        // Headings are broken into lines like any other row, so a heading too long for its column
        // makes the heading row taller.
        m_header = layRow(headings);
    }

    // A row already broken into lines: one list per column, in column order, and the length of the
    // longest list, which sets the row's height.
    struct Row
    {
        std::vector<QStringList> cells;
        int lines = 1;
    };

    // Needs exactly one text per column, in column order: the widths are looked up by the text's
    // index, and paintRow() reads a cell for every column.
    Row layRow(const QStringList& texts) const
    {
        Row row;
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // Keeps the wrapping width positive even when a column is narrower than its two
            // paddings.
            const qreal inner = std::max<qreal>(1, m_widths[static_cast<std::size_t>(i)] - 2 * m_padding);
            row.cells.push_back(wrapped(texts.at(i), m_font, inner, m_device));
            row.lines = std::max(row.lines, static_cast<int>(row.cells.back().size()));
        }
        return row;
    }

    // Each painted piece of a row has its own padding above and below, so a row split in two takes
    // one pair of paddings more than it would whole. heightOf(0) is that pair alone, which
    // Flow::table() takes off the free space.
    qreal heightOf(int lines) const { return lines * m_lineHeight + 2 * m_padding; }
    qreal headerHeight() const { return heightOf(m_header.lines); }
    qreal lineHeight() const { return m_lineHeight; }
    const Row& header() const { return m_header; }

    // Paints lines [first, first + count) of row with its top at y.
    void paintRow(QPainter& painter, qreal left, qreal y, const Row& row, int first, int count,
                  bool isHeader) const
    {
        painter.setFont(m_font);
        const QFontMetricsF metrics(m_font, painter.device());
        const qreal height = heightOf(count);
        qreal x = left;
        for (std::size_t c = 0; c < m_widths.size(); ++c) {
            const QRectF cell(x, y, m_widths[c], height);
            if (isHeader)
                painter.fillRect(cell, headerFill);
            // A pen of width 0 draws a line one device pixel wide at any resolution.
            painter.setPen(QPen(ruleColor, 0));
            painter.drawRect(cell);
            const QStringList& lines = row.cells[c];
            // On the pages a tall row goes on to, a cell it has shown whole already (the kind,
            // the group) shows again in grey, so the piece still says whose it is.
            const bool repeated = first > 0 && lines.size() <= first;
            painter.setPen(repeated ? ruleColor : QColor(Qt::black));
            // A repeated cell starts over at its first line, the others go on where the last piece
            // ended. With first at 40, a cell of 2 lines shows both again in grey, while one of 60
            // lines continues with index 40.
            const int from = repeated ? 0 : first;
            for (int i = from; i < from + count && i < lines.size(); ++i) {
                const QString& text = lines.at(i);
                // Right alignment moves the start of the text left by its measured width. Headings
                // stay on the left even over right-aligned numbers.
                const qreal tx = m_columns[c].alignRight && !isHeader
                                     ? x + m_widths[c] - m_padding - metrics.horizontalAdvance(text)
                                     : x + m_padding;
                // drawText() at a point takes the baseline, hence the ascent; i - from puts the
                // first line of this piece at the top of the cell, whatever its place in the row.
                painter.drawText(QPointF(tx, y + m_padding + m_ascent + (i - from) * m_lineHeight), text);
            }
            x += m_widths[c];
        }
    }

private:
    std::vector<Column> m_columns;
    QFont m_font;
    // Not owned. It must live as long as rows are laid out, since layRow() measures against it.
    QPaintDevice* m_device;
    std::vector<qreal> m_widths;
    qreal m_lineHeight = 0;
    qreal m_ascent = 0;
    qreal m_padding = 0;
    Row m_header;
};

using Paint = std::function<void(QPainter&)>;

struct Page
{
    QPageLayout::Orientation orientation;
    // Run in the order they were added, so a later piece is painted over an earlier one.
    std::vector<Paint> pieces;
};

// The portrait pages, filled from the top: a table's heading row begins every page it reaches,
// and a row goes whole onto the next page when it does not fit; only a row taller than a whole
// page is carried on, line by line, over the pages it needs.
class Flow
{
public:
    // Appends to the caller's list, which may already end with a landscape page. The first call
    // has to be heading() or table(): they begin a portrait page when there is none, while text()
    // would add to whatever page is last.
    Flow(std::vector<Page>& pages, const QSizeF& page, const Units& u, QPaintDevice* device)
        : m_pages(pages), m_page(page), m_u(u), m_device(device)
    {
    }

    qreal width() const { return m_page.width() - 2 * m_u(marginPt); }

    void newPage()
    {
        m_pages.push_back(Page{QPageLayout::Portrait, {}});
        m_y = top();
    }

    // spaceAfterNeeded is the height that should stay with the heading: when both do not fit above
    // the bottom margin, the heading moves to a new page. The gap above it is added only below
    // other content, so a heading at the top of a page starts right at the margin.
    void heading(const QString& text, qreal spaceAfterNeeded)
    {
        const QFont font = fontOf(headingPointSize);
        const QFontMetricsF metrics(font, m_device);
        const qreal height = metrics.lineSpacing() + m_u(6);
        if (m_pages.empty() || m_pages.back().orientation != QPageLayout::Portrait ||
            m_y + height + spaceAfterNeeded > bottom())
            newPage();
        else if (m_y > top())
            m_y += m_u(14);
        // Taken after the page may have changed, because newPage() sets m_y back to the top.
        const QPointF at(m_u(marginPt), m_y + metrics.ascent());
        add([font, at, text](QPainter& p) {
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(at, text);
        });
        m_y += height;
    }

    // Writes one line as it is, without wrapping; text that may be wider than the page goes
    // through paragraph(). When the line does not fit it continues on a new page, with no heading
    // repeated there.
    void text(const QString& line)
    {
        const QFont font = fontOf(textPointSize);
        const QFontMetricsF metrics(font, m_device);
        if (m_y + metrics.lineSpacing() > bottom())
            newPage();
        const QPointF at(m_u(marginPt), m_y + metrics.ascent());
        add([font, at, line](QPainter& p) {
            p.setFont(font);
            p.setPen(Qt::black);
            p.drawText(at, line);
        });
        m_y += metrics.lineSpacing() + m_u(2);
    }

    // A text of any length, broken into the lines it takes across the page.
    void paragraph(const QString& text)
    {
        for (const QString& line : wrapped(text, fontOf(textPointSize), width(), m_device))
            this->text(line);
    }

    // A table kept together goes whole onto the next page when it does not fit on this one.
    void table(const std::shared_ptr<Table>& table, std::vector<Table::Row> rows, const QString& title,
               const QString& continued, bool keepTogether = false)
    {
        // The rows are painted after this call has returned, so the paint functions share one list
        // and refer to a row by its index instead of each copying it.
        auto shared = std::make_shared<std::vector<Table::Row>>(std::move(rows));
        // Room for up to three lines of the first row is asked for along with the heading, so a
        // title does not stand alone at the foot of a page. A first row of 5 lines asks for 3, one
        // of 1 line for 1.
        qreal needed = shared->empty() ? 0 : table->heightOf(std::min(3, shared->front().lines));
        if (keepTogether) {
            needed = 0;
            for (const Table::Row& row : *shared)
                needed += table->heightOf(row.lines);
        }
        heading(title, table->headerHeight() + needed);
        header(table);
        for (std::size_t r = 0; r < shared->size(); ++r) {
            const int lines = (*shared)[r].lines;
            int first = 0;
            while (first < lines) {
                const qreal free = bottom() - m_y;
                // How many lines fit once the two paddings are taken off: with 100 units free, 6
                // of padding and lines of 11, 94 / 11 gives 8. It is zero or less when there is no
                // room for one line.
                const int fitting =
                    static_cast<int>(std::floor((free - table->heightOf(0)) / table->lineHeight()));
                const int rest = lines - first;
                // True while nothing stands between the heading row and this one; half a unit
                // allows for rounding. In that case the row is not moved on but painted as far as
                // it fits, which keeps a row taller than a page from breaking pages forever.
                const bool fresh = m_y <= m_headerBottom + 0.5;
                if (fitting < rest && (!fresh || fitting < 1)) {
                    // Whole on the next page, unless it is too tall for any page.
                    if (!fresh) {
                        // first is unchanged, so the same lines are tried again under the new
                        // heading row, where fresh is true and the row gets painted.
                        breakPage(table, continued);
                        continue;
                    }
                }
                // At least one line is painted each time round, so the loop ends even where none
                // fits. With 60 lines left and room for 45, this page takes 45 and the next one
                // 15.
                const int count = std::max(1, std::min(rest, fitting));
                // Copied, because m_y has moved on by the time the piece is painted.
                const qreal y = m_y;
                const qreal left = m_u(marginPt);
                add([table, shared, r, first, count, y, left](QPainter& p) {
                    table->paintRow(p, left, y, (*shared)[r], first, count, false);
                });
                m_y += table->heightOf(count);
                first += count;
                // Breaks only when lines are left, so a row that ends at the foot of a page does
                // not open another page by itself.
                if (first < lines)
                    breakPage(table, continued);
            }
        }
    }

private:
    qreal top() const { return m_u(marginPt); }
    qreal bottom() const { return m_page.height() - m_u(marginPt); }

    // Goes to the last page in the list, so a page has to exist before anything is added.
    void add(Paint paint) { m_pages.back().pieces.push_back(std::move(paint)); }

    void header(const std::shared_ptr<Table>& table)
    {
        const qreal y = m_y;
        const qreal left = m_u(marginPt);
        add([table, y, left](QPainter& p) {
            const Table::Row& h = table->header();
            table->paintRow(p, left, y, h, 0, h.lines, true);
        });
        m_y += table->headerHeight();
        m_headerBottom = m_y;
    }

    // Repeats the title in its continued form and the heading row on the new page. The heading
    // asks for no extra space and stands at the top, so it adds no gap.
    void breakPage(const std::shared_ptr<Table>& table, const QString& continued)
    {
        newPage();
        heading(continued, 0);
        header(table);
    }

    std::vector<Page>& m_pages;
    QSizeF m_page;
    Units m_u;
    QPaintDevice* m_device;
    qreal m_y = 0;
    // Where the last heading row ended; table() compares m_y with it to tell whether a row is the
    // first under it.
    qreal m_headerBottom = 0;
};

// Blank when there is no number of days, so a missing value is not mistaken for 0 days.
QString daysText(const std::optional<qint64>& days)
{
    return days ? QString::number(*days) : QString();
}

QString dayText(const QDate& day)
{
    return ValueConversion::displayText(day);
}

QImage mapPicture(int index)
{
    // The pictures the map shows, from the data folder; the built-in one where a file is missing.
    const Artwork::MapPictureFile& file = Artwork::mapPictureFiles().at(index);
    QImageReader reader(DataFolder::filePath(file.fileName));
    const QImage image = reader.read();
    // The read also gives a null image for a file that exists but cannot be decoded, so the
    // built-in picture stands in then too.
    return image.isNull() ? file.draw() : image;
}

// The totals of the period per kind and ending. A column for the endings and a row for the kinds
// another tool wrote only where there are such rows: counted as what they are, never as deleted.
void closedTotals(Flow& flow, const ReportContent::ClosedTotals& totals, const QString& period,
                  QPaintDevice* device, const Units& u)
{
    // Decided once from the overall totals, so the column list and every row built below agree on
    // the number of cells.
    const bool unknownEndings = totals.all.unknown > 0;
    std::vector<Column> columns{{u"種類"_s, 2}, {u"修復"_s, 1, true}, {u"刪除"_s, 1, true}};
    if (unknownEndings)
        columns.push_back({u"其他"_s, 1, true});
    columns.push_back({u"合計"_s, 1, true});
    auto table = std::make_shared<Table>(columns, flow.width() * 0.5, device, u);
    std::vector<Table::Row> rows;
    const auto add = [&](const QString& kind, const ReportContent::Endings& e) {
        QStringList cells{kind, QString::number(e.repaired), QString::number(e.deleted)};
        if (unknownEndings)
            cells.append(QString::number(e.unknown));
        cells.append(QString::number(e.total()));
        rows.push_back(table->layRow(cells));
    };
    // byKind is filled in the order hosts, monitors, printers, and is read here by position in
    // allDeviceKinds; the two orders have to match.
    for (std::size_t k = 0; k < allDeviceKinds.size(); ++k)
        add(CaseHistory::kindText(allDeviceKinds[k]), totals.byKind[k]);
    if (totals.unknownKind.total() > 0)
        add(u"其他"_s, totals.unknownKind);
    add(u"全部"_s, totals.all);
    // Asks for the height of all rows along with the title, so this short table starts on a new
    // page rather than being split near the foot of one.
    flow.table(table, std::move(rows), u"%1 結案合計"_s.arg(period), u"結案合計（續）"_s, true);
}

// Works on a copy of the layout, so the device keeps its own orientation. paint() has set the
// margins to 0 before, which makes the paint area the whole sheet: A4 landscape at 72 dpi gives
// 842 by 595.
QSizeF pageSizeOf(const QPagedPaintDevice& device, QPageLayout::Orientation orientation, qreal dpi)
{
    QPageLayout layout = device.pageLayout();
    layout.setOrientation(orientation);
    return layout.paintRectPixels(static_cast<int>(dpi)).size();
}

// What every page is laid out against: the device, its units, the paint areas of both orientations.
struct Sheet
{
    QPaintDevice* device;
    Units u;
    QSizeF landscape;
    QSizeF portrait;
};

// The first page's column beside the map: where it begins and how wide it is.
struct SideColumn
{
    qreal left;
    qreal width;
};

// Uses the same share of the width as mapPlacement(), so the column starts right of the map. On a
// page 842 points wide, left is 34 + 774 * 0.68 + 16 = 576.32 and the width 842 - 34 - 576.32 =
// 231.68.
SideColumn sideColumnOf(const Sheet& sheet)
{
    const Units& u = sheet.u;
    const qreal left = u(marginPt) + (sheet.landscape.width() - 2 * u(marginPt)) * mapShare + u(columnGapPt);
    return SideColumn{left, sheet.landscape.width() - u(marginPt) - left};
}

// The title, when the report was made, and the room map under them.
void titleAndMap(Page& page, const QDateTime& madeAt, const MapPainter& map, const Sheet& sheet)
{
    const Units u = sheet.u;
    const QFont titleFont = fontOf(titlePointSize);
    const QFont textFont = fontOf(textPointSize);
    const QString madeAtText =
        u"製表時間：%1"_s.arg(madeAt.toString(ValueConversion::shortDateFormat() + u" HH:mm"_s));
    const QRectF mapRect = ReportDocument::mapPlacement(map.sourceRect().size(), sheet.landscape, u.dpi);
    // The function below captures by value; through a pointer it does not copy the painter. The
    // map must therefore live until the pages are painted.
    const MapPainter* painted = &map;
    page.pieces.push_back([=](QPainter& p) {
        p.setPen(Qt::black);
        p.setFont(titleFont);
        p.drawText(QPointF(u(marginPt), u(marginPt + 20)), ReportDocument::title());
        p.setFont(textFont);
        p.drawText(QPointF(u(marginPt), u(marginPt + 38)), madeAtText);
        // A map without a size leaves its place empty, while the title and the time are still
        // shown.
        if (!mapRect.isEmpty())
            painted->paint(p, mapRect);
    });
}

// The legend, from y down: the three statuses with the pictures the map shows for them. Returns
// where the next part begins.
qreal legend(Page& page, const SideColumn& column, qreal y, const Sheet& sheet)
{
    const Units u = sheet.u;
    const QFont headingFont = fontOf(headingPointSize);
    const QFont textFont = fontOf(textPointSize);
    const QFontMetricsF headingMetrics(headingFont, sheet.device);
    const QFontMetricsF textMetrics(textFont, sheet.device);
    struct LegendEntry
    {
        QString text;
        std::vector<QImage> pictures;
    };
    // The pictures are loaded here, during the layout, and the paint function keeps its own
    // copies. A device in order has two pictures, the other statuses one each.
    const std::vector<LegendEntry> entries{
        {u"正常"_s, {mapPicture(0), mapPicture(3)}},
        {u"故障"_s, {mapPicture(1)}},
        {u"維修中"_s, {mapPicture(2)}},
    };
    const qreal pictureSize = u(22);
    const qreal headingY = y + headingMetrics.ascent();
    y += headingMetrics.lineSpacing() + u(4);
    const qreal legendTop = y;
    // Three entries of 22 + 6 points and a gap of 14 put the next part 98 points below the first
    // picture.
    y += static_cast<qreal>(entries.size()) * (pictureSize + u(6)) + u(14);
    const qreal columnLeft = column.left;
    page.pieces.push_back([=](QPainter& p) {
        p.setPen(Qt::black);
        p.setFont(headingFont);
        p.drawText(QPointF(columnLeft, headingY), u"圖例"_s);
        p.setFont(textFont);
        qreal top = legendTop;
        for (const LegendEntry& entry : entries) {
            qreal x = columnLeft;
            for (const QImage& picture : entry.pictures) {
                p.drawImage(QRectF(x, top, pictureSize, pictureSize), picture);
                x += pictureSize + u(4);
            }
            // Room for two pictures is left in every entry, so the three texts line up 56 points
            // from the column's edge even beside a single picture.
            x = columnLeft + 2 * (pictureSize + u(4)) + u(4);
            // Centres the text on the picture. With a picture of 22, an ascent of 9 and a descent
            // of 3, the baseline lies 14 below the top, leaving 5 above the text and 5 below it.
            p.drawText(QPointF(x, top + (pictureSize + textMetrics.ascent() - textMetrics.descent()) / 2),
                       entry.text);
            top += pictureSize + u(6);
        }
    });
    return y;
}

// The counts from y down, hosts, monitors and printers in that order. Returns where they end.
qreal counts(Page& page, const ReportContent::Content& content, const SideColumn& column, qreal y,
             const Sheet& sheet)
{
    const Units u = sheet.u;
    const QFont headingFont = fontOf(headingPointSize);
    const QFontMetricsF headingMetrics(headingFont, sheet.device);
    const qreal headingY = y + headingMetrics.ascent();
    y += headingMetrics.lineSpacing() + u(4);
    // Painted directly instead of through Flow, since this table belongs to the landscape page and
    // is not carried over to another.
    auto table = std::make_shared<Table>(std::vector<Column>{{u"種類"_s, 1.5},
                                                             {u"正常"_s, 1, true},
                                                             {u"故障"_s, 1, true},
                                                             {u"維修中"_s, 1.1, true},
                                                             {u"合計"_s, 1, true}},
                                         column.width, sheet.device, u);
    auto rows = std::make_shared<std::vector<Table::Row>>();
    for (std::size_t k = 0; k < allDeviceKinds.size(); ++k) {
        const ReportContent::Counts& c = content.counts[k];
        rows->push_back(table->layRow({CaseHistory::kindText(allDeviceKinds[k]), QString::number(c.inOrder),
                                       QString::number(c.faulty), QString::number(c.underMaintenance),
                                       QString::number(c.total())}));
    }
    // The heights added here are the same ones the paint function adds row by row, so the y
    // returned is where the painted table ends.
    const qreal tableTop = y;
    y += table->headerHeight();
    for (const Table::Row& row : *rows)
        y += table->heightOf(row.lines);
    const qreal columnLeft = column.left;
    page.pieces.push_back([=](QPainter& p) {
        p.setPen(Qt::black);
        p.setFont(headingFont);
        p.drawText(QPointF(columnLeft, headingY), u"設備數量"_s);
        qreal top = tableTop;
        table->paintRow(p, columnLeft, top, table->header(), 0, table->header().lines, true);
        top += table->headerHeight();
        for (const Table::Row& row : *rows) {
            table->paintRow(p, columnLeft, top, row, 0, row.lines, false);
            top += table->heightOf(row.lines);
        }
    });
    return y;
}

// From y down: how many cases are open and how many were closed in the period.
void summary(Page& page, const ReportContent::Content& content, const SideColumn& column, qreal y,
             const Sheet& sheet)
{
    const Units u = sheet.u;
    const QFont textFont = fontOf(textPointSize);
    const QFontMetricsF textMetrics(textFont, sheet.device);
    const QString closedIn =
        u"%1 至 %2 結案："_s.arg(dayText(content.period.since), dayText(content.period.until));
    // When the history could not be read the line says so instead of giving a count, because the
    // empty list would otherwise read as 0 closed cases.
    const QStringList lines{
        u"未結案的維修記錄：%1 筆"_s.arg(content.open.size()),
        content.closedFailure.isEmpty() ? closedIn + u"%1 筆"_s.arg(content.closed.size())
                                        : closedIn + u"無法讀取"_s,
    };
    const qreal columnLeft = column.left;
    page.pieces.push_back([=](QPainter& p) {
        p.setPen(Qt::black);
        p.setFont(textFont);
        qreal top = y;
        for (const QString& line : lines) {
            p.drawText(QPointF(columnLeft, top + textMetrics.ascent()), line);
            top += textMetrics.lineSpacing() + u(2);
        }
    });
}

// The first page, landscape: the title, when it was made, the map, its legend and the counts.
void mapPage(std::vector<Page>& pages, const ReportContent::Content& content, const MapPainter& map,
             const Sheet& sheet)
{
    pages.push_back(Page{QPageLayout::Landscape, {}});
    // The reference holds only while no page is added to the list; the parts below add pieces to
    // this page but no pages.
    Page& page = pages.back();
    titleAndMap(page, content.madeAt, map, sheet);
    const SideColumn column = sideColumnOf(sheet);
    // The legend starts level with the top of the map, and each part then begins where the one
    // above it ended.
    qreal y = legend(page, column, sheet.u(marginPt + titleBlockPt), sheet);
    y = counts(page, content, column, y, sheet);
    summary(page, content, column, y + sheet.u(14), sheet);
}

// Every open case.
void openCasesPages(Flow& flow, const ReportContent::Content& content, const Sheet& sheet)
{
    // The weights add up to 592 and are scaled to the page, so the first column takes 58 / 592 of
    // the width, just under a tenth. The texts of each row below must follow this column order.
    auto table = std::make_shared<Table>(std::vector<Column>{{u"種類"_s, 58},
                                                             {u"組別"_s, 34, true},
                                                             {Schema::FaultDate, 64},
                                                             {Schema::FaultCause, 150},
                                                             {Schema::MaintenanceDate, 64},
                                                             {Schema::MaintenanceNote, 170},
                                                             {u"經過天數"_s, 52, true}},
                                         flow.width(), sheet.device, sheet.u);
    std::vector<Table::Row> rows;
    rows.reserve(content.open.size());
    for (const OpenCase& c : content.open)
        rows.push_back(table->layRow({CaseHistory::kindText(c.kind), c.group, c.faultDate, c.faultCause,
                                      c.maintenanceDate, c.maintenanceNote, daysText(c.daysOpen)}));
    const QString title = u"未結案的維修記錄（共 %1 筆）"_s.arg(content.open.size());
    // Without cases a sentence takes the table's place, so no heading row stands over nothing.
    if (rows.empty()) {
        flow.heading(title, 0);
        flow.text(u"沒有未結案的維修記錄。"_s);
    } else {
        flow.table(table, std::move(rows), title, u"未結案的維修記錄（續）"_s);
    }
}

// The cases closed in the period, and how many of each kind.
void closedCasesPages(Flow& flow, const ReportContent::Content& content, const Sheet& sheet)
{
    const QString period = u"%1 至 %2"_s.arg(dayText(content.period.since), dayText(content.period.until));
    auto table = std::make_shared<Table>(std::vector<Column>{{u"種類"_s, 50},
                                                             {u"組別"_s, 30, true},
                                                             {Schema::FaultDate, 60},
                                                             {Schema::FaultCause, 96},
                                                             {Schema::RepairDate, 60},
                                                             {Schema::RepairNote, 100},
                                                             {u"結案"_s, 32},
                                                             {u"結案時間"_s, 90},
                                                             {u"天數"_s, 32, true}},
                                         flow.width(), sheet.device, sheet.u);
    if (!content.closedFailure.isEmpty()) {
        flow.heading(u"%1 結案的維修記錄"_s.arg(period), 0);
        flow.paragraph(u"無法讀取這段期間結案的維修記錄：%1"_s.arg(content.closedFailure));
        // The totals are left out as well: counted from a history that was not read, they would
        // show zeros as if nothing had been closed.
        return;
    }
    std::vector<Table::Row> rows;
    rows.reserve(content.closed.size());
    for (const ClosedCase& c : content.closed)
        rows.push_back(table->layRow({c.kindText, c.group, c.faultDate, c.faultCause, c.repairDate,
                                      c.repairNote, c.endingText, c.closedAt, daysText(c.days)}));
    const QString title = u"%1 結案的維修記錄（共 %2 筆）"_s.arg(period).arg(content.closed.size());
    if (rows.empty()) {
        flow.heading(title, 0);
        flow.text(u"這段期間沒有結案的維修記錄。"_s);
    } else {
        flow.table(table, std::move(rows), title, u"%1 結案的維修記錄（續）"_s.arg(period));
    }
    // Also shown when the period has no closed cases, with zeros in its rows.
    closedTotals(flow, content.closedTotals, period, sheet.device, sheet.u);
}

// "第 N 頁，共 M 頁" at the foot of a page of size.
void pageNumber(QPainter& painter, int number, int count, const QSizeF& size, const Units& u)
{
    painter.setFont(fontOf(footerPointSize));
    painter.setPen(Qt::black);
    // Lies within the bottom margin, just below where Flow stops placing content: of the margin's
    // 34 points it takes the upper 20.4.
    const QRectF footer(0, size.height() - u(marginPt), size.width(), u(marginPt) * 0.6);
    painter.drawText(footer, Qt::AlignCenter, u"第 %1 頁，共 %2 頁"_s.arg(number).arg(count));
}

// Paints every page, each after the first on a new page of its orientation, with its number.
// False, with why, when the device cannot begin a page.
bool paintPages(QPainter& painter, QPagedPaintDevice& device, const std::vector<Page>& pages,
                const Sheet& sheet, QString* why)
{
    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        const Page& page = pages[static_cast<std::size_t>(i)];
        // The first page was already begun by painter.begin(). For the later ones the orientation
        // is set before newPage(), since it applies to the page begun next.
        if (i > 0) {
            device.setPageOrientation(page.orientation);
            if (!device.newPage()) {
                if (why)
                    *why = u"無法開始報告的第 %1 頁。"_s.arg(i + 1);
                return false;
            }
        }
        for (const Paint& piece : page.pieces)
            piece(painter);
        pageNumber(painter, i + 1, count,
                   page.orientation == QPageLayout::Landscape ? sheet.landscape : sheet.portrait, sheet.u);
    }
    return true;
}

} // namespace

// m_map is built from the member, as the parameter has been moved from by then. This relies on
// m_content being initialised first, which the order of the members in the class decides.
ReportDocument::ReportDocument(ReportContent::Content content)
    : m_content(std::move(content)), m_map(m_content.statuses)
{
}

QString ReportDocument::title()
{
    return u"電腦教室設備狀態報告"_s;
}

// Fits the map into its area without distorting it, against the top left corner. On a page of 842
// by 595 at 72 dpi the area is 526.32 by 475; a map of 1000 by 800 is scaled by the smaller of
// 0.526 and 0.594, to about 526 by 421.
QRectF ReportDocument::mapPlacement(const QSizeF& mapSize, const QSizeF& pageSize, qreal dpi)
{
    const Units u{dpi};
    const QRectF area(u(marginPt), u(marginPt + titleBlockPt),
                      (pageSize.width() - 2 * u(marginPt)) * mapShare,
                      pageSize.height() - 2 * u(marginPt) - u(titleBlockPt));
    // Returns before the divisions below, which need a width and height above zero; titleAndMap()
    // then skips the map.
    if (mapSize.isEmpty())
        return QRectF(area.topLeft(), QSizeF());
    const qreal scale = std::min(area.width() / mapSize.width(), area.height() / mapSize.height());
    return QRectF(area.topLeft(), mapSize * scale);
}

bool ReportDocument::paint(QPagedPaintDevice& device, QString* why) const
{
    // Size, orientation and margins are set before the painter begins, because begin() starts the
    // first page with them. With margins of 0 the coordinates start at the edge of the paper, and
    // the layout keeps its own margins.
    device.setPageSize(QPageSize(QPageSize::A4));
    device.setPageOrientation(QPageLayout::Landscape);
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device)) {
        if (why)
            *why = u"無法開始寫入報告的頁面。"_s;
        return false;
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    const qreal dpi = device.logicalDpiY();
    const Sheet sheet{&device, Units{dpi}, pageSizeOf(device, QPageLayout::Landscape, dpi),
                      pageSizeOf(device, QPageLayout::Portrait, dpi)};

    // Lives only for this call; its paint functions point to m_map, which belongs to this object
    // and outlasts them.
    std::vector<Page> pages;
    mapPage(pages, m_content, m_map, sheet);
    // Comes after the map page: finding a landscape page last in the list, the first heading
    // begins a portrait one.
    Flow flow(pages, sheet.portrait, sheet.u, &device);
    openCasesPages(flow, m_content, sheet);
    closedCasesPages(flow, m_content, sheet);

    if (!paintPages(painter, device, pages, sheet, why)) {
        painter.end();
        return false;
    }
    // Set once every page has been painted, so a run that stops earlier leaves the former count. A
    // failure of end() below comes after the count has changed.
    m_pageCount = static_cast<int>(pages.size());
    // Ending finishes the output, so it can still fail after every page was painted, and the
    // caller is told.
    if (!painter.end()) {
        if (why)
            *why = u"無法寫完報告的頁面。"_s;
        return false;
    }
    return true;
}

QByteArray ReportDocument::pdf(QString* why) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer's life before the buffer is read, so whatever it writes
        // while closing is in the returned bytes.
        QPdfWriter writer(&buffer);
        // Set before paint(), which takes its dpi from the device and measures the whole layout
        // with it.
        writer.setResolution(resolution);
        writer.setTitle(title());
        writer.setCreator(u"classroom-assets"_s);
        // An empty array means failure, with the reason in why; pages written up to then are
        // dropped with the buffer.
        if (!paint(writer, why))
            return QByteArray();
    }
    return buffer.data();
}
