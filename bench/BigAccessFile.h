// A Jet 4 classroom file with as many host maintenance records as a measurement needs. No tool
// Debian has writes Access files, and libmdb's writer cannot add a page: this grows a real file
// written by Access's own rules (the classroom fixture) by appending data pages to one table,
// pointing the table's page map at them and counting the records in its definition.
#pragma once

#include <QString>

namespace BigAccessFile {

// Copies templateFile (a Jet 4 file with the six classroom tables) to target with the host
// maintenance table (電腦主機維修) holding records records: its own first, then made ones (group
// numbers 1 to 51 in turn, every one a fault date and a fault cause, every third a maintenance
// date and note; texts in Jet's compressed form where it applies, a few outside the Basic
// Multilingual Plane). Empty string on success, otherwise what went wrong.
QString make(const QString& templateFile, const QString& target, int records);

} // namespace BigAccessFile
