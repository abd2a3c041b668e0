// Comma- or semicolon-separated text as spreadsheets write and read it (quoted cells may hold the
// separator, quotes doubled, and line breaks).
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace Csv {

struct Record
{
    int line = 0; // the line (from 1) the record begins on
    QStringList cells;
};

struct Parsed
{
    std::vector<Record> records;
    // The first fault that makes the rest unreadable; errorLine 0 when there is none.
    int errorLine = 0;
    QString error;
};

Parsed parse(const QString& text, QChar separator);

// The separator of the first record: a semicolon when it has more semicolons than commas outside
// quotes, else a comma.
QChar guessSeparator(const QString& text);

// One record, each cell quoted where it holds the separator, a quote or a line break.
QString line(const QStringList& cells, QChar separator = u',');

// A text a spreadsheet would take for a formula (it begins with =, +, -, @, a tab or a carriage
// return) gets a leading apostrophe, which spreadsheets show as text and do not show; a text that
// already begins with apostrophes before such a character gets one more, so that
// fromSpreadsheetText gives every text back exactly.
QString asSpreadsheetText(const QString& text);
QString fromSpreadsheetText(const QString& cell);

// The cell of a stored value, given the text it is shown as: a number as it stands, anything else
// (a text, a BLOB's bytes, a text another tool put in a column of numbers) as asSpreadsheetText
// gives it, whatever type it is stored as.
QString storedValueCell(const QVariant& stored, const QString& shown);

} // namespace Csv
