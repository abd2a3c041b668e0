/*
 * Reads and writes separated text, and marks cells a spreadsheet would take for formulas. parse()
 * goes through the text once, keeping track of whether it is inside quotes, just after a closing
 * quote or in a plain cell, and stops at the first fault with its line. guessSeparator() can
 * supply the separator parse() needs, and line() quotes by the rules parse() reads. The two
 * apostrophe functions share looksLikeFormula(), which is what lets one undo the other.
 */
#include "admin/Csv.h"

using namespace Qt::Literals::StringLiterals;

Csv::Parsed Csv::parse(const QString& text, QChar separator)
{
    Parsed result;
    Record record;
    QString cell;
    int line = 1;
    record.line = 1;
    bool inQuotes = false;
    bool afterQuote = false; // the cell's closing quote has been read
    bool recordHasContent = false;
    int quoteLine = 0;

    const auto endCell = [&] {
        record.cells.append(cell);
        cell.clear();
        afterQuote = false;
    };
    // No separator follows a record's last cell, so it is closed here. The fresh Record has no
    // line yet; the line-break branch sets it once the count has moved on.
    const auto endRecord = [&] {
        endCell();
        result.records.push_back(record);
        record = Record();
        recordHasContent = false;
    };

    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        const bool lineBreak = c == u'\n' || c == u'\r';
        if (inQuotes) {
            if (c == u'"') {
                // A doubled quote stands for one quote and the second is skipped: "a""b" reads as
                // a"b.
                if (i + 1 < size && text.at(i + 1) == u'"') {
                    cell.append(u'"');
                    ++i;
                } else {
                    inQuotes = false;
                    afterQuote = true;
                }
                continue;
            }
            cell.append(c);
            if (lineBreak) {
                // A line break inside quotes stays in the cell as written, but CRLF counts as one
                // line, so that the line numbers of later records stay right.
                if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                    cell.append(text.at(++i));
                ++line;
            }
            continue;
        }
        if (c == separator) {
            endCell();
            recordHasContent = true;
        } else if (lineBreak) {
            if (c == u'\r' && i + 1 < size && text.at(i + 1) == u'\n')
                ++i;
            // Any line break outside quotes ends a record, so an empty line becomes a record with
            // one empty cell.
            endRecord();
            ++line;
            record.line = line;
        } else if (afterQuote) {
            // Blanks after a closing quote are what some programs write; anything else is a fault.
            if (!c.isSpace()) {
                result.errorLine = line;
                result.error = u"引號結束後、下一個分隔符號之前還有文字。"_s;
                return result;
            }
        } else if (c == u'"' && cell.isEmpty()) {
            // Only a quote at the start of a cell opens a quoted one. The afterQuote branch must
            // come first: after "" the cell is still empty, and another quote would open it again.
            inQuotes = true;
            quoteLine = line;
            recordHasContent = true;
        } else {
            // A quote inside an unquoted cell (12" 螢幕) is taken as it stands.
            cell.append(c);
            recordHasContent = true;
        }
    }
    if (inQuotes) {
        result.errorLine = quoteLine;
        result.error = u"引號沒有結束：從這一行開始的儲存格一直到檔案結尾都沒有收尾的引號。"_s;
        return result;
    }
    // The last record may lack a line break. After a final line break nothing is pending, so a,b
    // gives one record with or without it.
    if (recordHasContent || !cell.isEmpty() || afterQuote)
        endRecord();
    return result;
}

QChar Csv::guessSeparator(const QString& text)
{
    int commas = 0;
    int semicolons = 0;
    bool inQuotes = false;
    for (const QChar c : text) {
        // A doubled quote flips the state twice and so cancels out. In a;b;"c,d" this counts two
        // semicolons and no comma, and the semicolon wins; a tie goes to the comma.
        if (c == u'"')
            inQuotes = !inQuotes;
        else if (!inQuotes && (c == u'\n' || c == u'\r'))
            break;
        else if (!inQuotes && c == u',')
            ++commas;
        else if (!inQuotes && c == u';')
            ++semicolons;
    }
    return semicolons > commas ? u';' : u',';
}

QString Csv::line(const QStringList& cells, QChar separator)
{
    QStringList written;
    written.reserve(cells.size());
    for (const QString& cell : cells) {
        const bool quote =
            cell.contains(separator) || cell.contains(u'"') || cell.contains(u'\n') || cell.contains(u'\r');
        if (!quote) {
            written.append(cell);
            continue;
        }
        QString inner = cell;
        inner.replace(u"\""_s, u"\"\""_s);
        written.append(u'"' + inner + u'"');
    }
    return written.join(separator);
}

namespace {

// Apostrophes, then a character that starts a formula.
bool looksLikeFormula(const QString& text, qsizetype* apostrophes)
{
    // The count is set whatever the answer is. A text of apostrophes alone is no formula.
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == u'\'')
        ++i;
    *apostrophes = i;
    if (i == text.size())
        return false;
    const QChar c = text.at(i);
    return c == u'=' || c == u'+' || c == u'-' || c == u'@' || c == u'\t' || c == u'\r';
}

} // namespace

QString Csv::asSpreadsheetText(const QString& text)
{
    qsizetype apostrophes = 0;
    return looksLikeFormula(text, &apostrophes) ? u'\'' + text : text;
}

QString Csv::fromSpreadsheetText(const QString& cell)
{
    qsizetype apostrophes = 0;
    // Takes off one apostrophe, and only where asSpreadsheetText() could have put it: '=1 becomes
    // =1 and ''=1 becomes '=1, while 'abc and a bare =1 stay as they are.
    return looksLikeFormula(cell, &apostrophes) && apostrophes > 0 ? cell.mid(1) : cell;
}

QString Csv::storedValueCell(const QVariant& stored, const QString& shown)
{
    // The stored type decides, not the look of the text: the number -5 is written as it stands,
    // the text -5 gets an apostrophe.
    switch (stored.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        // -5 is a number to a spreadsheet as it is to us, never a formula.
        return shown;
    default:
        // A BLOB is shown as its bytes read as UTF-8, and runs in a spreadsheet as a text does.
        return asSpreadsheetText(shown);
    }
}
