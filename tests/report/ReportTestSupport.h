// Shared pieces of the report's tests: a classroom with solid-colour map pictures, open and closed
// cases, and the PDF read back through poppler's pdftotext and pdftoppm.
#pragma once

#include "Schema.h"

#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace ReportTestSupport {

// The colour each of the four map pictures is filled with.
const QColor inOrderColor(0, 160, 0);
const QColor faultyColor(220, 0, 0);
const QColor maintenanceColor(0, 0, 220);
const QColor printerColor(230, 200, 0);

// An empty database and the four map pictures, each one solid colour, in the data folder.
[[nodiscard]] bool makeClassroom();

// Stores an open case through a second connection.
[[nodiscard]] bool addCase(DeviceKind kind, const QVariant& group, const QVariant& faultDate,
                           const QVariant& faultCause, const QVariant& maintenanceDate = {},
                           const QVariant& maintenanceNote = {});

// Whether pdftotext and pdftoppm are installed (Debian's poppler-utils).
bool havePoppler();
// The text of each page, laid out as on the page (pdftotext -layout); empty when it failed.
QStringList pageTexts(const QString& pdf);
// The fonts of the PDF that are not embedded in it, by name (pdffonts); "pdffonts failed" when it
// could not be read.
QStringList fontsNotEmbedded(const QString& pdf);
// One page rendered at dpi; null when it failed.
QImage pageImage(const QString& pdf, int page, int dpi);

// Whether two colours are the same within a small tolerance per channel.
bool near(const QColor& a, const QColor& b);

} // namespace ReportTestSupport
