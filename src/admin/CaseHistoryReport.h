// The history of closed cases written out by classroom-assets-admin history: a table for the
// console, and a CSV file a spreadsheet opens.
#pragma once

#include "cases/CaseHistory.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace CaseHistoryReport {

// The headings: ID (the row's rowid, which restore-case takes), then the history's columns.
QStringList headings();

// A table in columns, the Chinese characters counted two places wide as a console shows them;
// a line break inside a note is shown as " / ", any other control as ConsoleText::oneLine shows it.
QString table(const std::vector<CaseHistory::Row>& rows);

// UTF-8 with a byte-order mark and CRLF line ends, like export-assets; a text a spreadsheet
// would run as a formula gets its leading apostrophe.
QByteArray csv(const std::vector<CaseHistory::Row>& rows);

} // namespace CaseHistoryReport
