/*
 * Writes closed cases out in two forms: padded columns for a terminal, and CSV bytes for a
 * spreadsheet. Both start with headings() and keep its order in each row: id, kind, the stored
 * fields, ending, closing time. table() replaces line breaks and control characters, then measures
 * all the lines before it pads any. csv() keeps line breaks inside quoted cells and guards against
 * formulas instead.
 */
#include "admin/CaseHistoryReport.h"

#include "admin/ConsoleText.h"
#include "admin/Csv.h"
#include "storage/Schema.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// The places a character takes in a console: two for the wide East Asian ones.
int widthOf(const QString& text)
{
    // A surrogate pair counts as one wide character: its high half adds 2 and its low half
    // nothing. ID is 2 places wide, 種類 is 4.
    int width = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (c.isLowSurrogate())
            continue;
        const bool wide = (u >= 0x1100 && u <= 0x115F) || (u >= 0x2E80 && u <= 0xA4CF) ||
                          (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0xF900 && u <= 0xFAFF) ||
                          (u >= 0xFE30 && u <= 0xFE4F) || (u >= 0xFF00 && u <= 0xFF60) ||
                          (u >= 0xFFE0 && u <= 0xFFE6) || c.isHighSurrogate();
        width += wide ? 2 : 1;
    }
    return width;
}

QString cellText(const QVariant& value)
{
    return value.isNull() ? QString() : value.toString();
}

QStringList cellsOf(const CaseHistory::Row& row)
{
    // The order must match headings(), and row.fields must hold no more values than
    // Schema::maintenanceFields() has names, because table() finds a column's width by the cell's
    // index.
    QStringList cells{QString::number(row.id), row.shownKind()};
    for (const QVariant& field : row.fields)
        cells.append(cellText(field));
    cells << row.shownEnding() << row.closedAt;
    return cells;
}

} // namespace

QStringList CaseHistoryReport::headings()
{
    return QStringList{u"ID"_s, u"種類"_s} + Schema::maintenanceFields() +
           QStringList{u"結案"_s, u"結案時間"_s};
}

QString CaseHistoryReport::table(const std::vector<CaseHistory::Row>& rows)
{
    std::vector<QStringList> lines{headings()};
    for (const CaseHistory::Row& row : rows) {
        QStringList cells = cellsOf(row);
        for (QString& cell : cells) {
            // CRLF is folded first so that it becomes one slash, not two. Both replacements must
            // come before oneLine(), which would turn the line feed into a control picture.
            cell.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            cell.replace(u'\n', u" / "_s);
            // What another tool stored is shown to the terminal, never obeyed by it.
            cell = ConsoleText::oneLine(cell);
        }
        lines.push_back(cells);
    }
    std::vector<int> widths(static_cast<std::size_t>(headings().size()), 0);
    for (const QStringList& line : lines) {
        for (qsizetype i = 0; i < line.size(); ++i)
            widths[static_cast<std::size_t>(i)] =
                std::max(widths[static_cast<std::size_t>(i)], widthOf(line.at(i)));
    }
    QString text;
    for (const QStringList& line : lines) {
        QString out;
        for (qsizetype i = 0; i < line.size(); ++i) {
            out += line.at(i);
            // Each cell but the last is filled up to its column's width plus two spaces: in a
            // column 4 wide, ID is followed by 4 spaces.
            if (i + 1 < line.size())
                out += QString(widths[static_cast<std::size_t>(i)] - widthOf(line.at(i)) + 2, u' ');
        }
        text += out + u'\n';
    }
    return text;
}

QByteArray CaseHistoryReport::csv(const std::vector<CaseHistory::Row>& rows)
{
    QStringList lines{Csv::line(headings())};
    for (const CaseHistory::Row& row : rows) {
        // cellsOf() does not serve here, because storedValueCell() needs each field's stored type
        // and cellsOf() gives only text.
        QStringList cells{QString::number(row.id), Csv::asSpreadsheetText(row.shownKind())};
        // A stored value never runs in a spreadsheet as a formula, whatever its type; numbers are numbers.
        for (const QVariant& field : row.fields)
            cells.append(Csv::storedValueCell(field, cellText(field)));
        cells << Csv::asSpreadsheetText(row.shownEnding()) << Csv::asSpreadsheetText(row.closedAt);
        lines.append(Csv::line(cells));
    }
    return QByteArray("\xEF\xBB\xBF") + (lines.join(u"\r\n"_s) + u"\r\n"_s).toUtf8();
}
