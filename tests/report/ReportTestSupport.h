// Shared pieces of the report's tests: a classroom with solid-colour map pictures, open and closed
// cases, and the PDF read back through poppler's pdftotext and pdftoppm.
#pragma once

#include "storage/Schema.h"

#include <QColor>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <atomic>
#include <mutex>
#include <thread>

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

// Stores a row of the history through a second connection, as another tool may write it: kind
// and ending as given (a null QVariant stores Null), closed at closedAt (YYYY-MM-DD hh:mm:ss).
[[nodiscard]] bool addClosedRow(const QVariant& kind, int group, const QString& faultCause,
                                const QVariant& ending, const QString& closedAt);

// Makes the history table again without the column named, as another tool may leave it.
[[nodiscard]] bool dropHistoryColumn(const QString& column);

// Another program at work beside the report, on a connection and a thread of its own: it closes
// one open case (into the history, as a closing save does) and puts it back (as restore-case
// does), each move one transaction, again and again until it is stopped, in the classroom of the
// data folder (TestEngine). The case must be open when it starts.
class CaseMover
{
public:
    CaseMover(DeviceKind kind, int group);
    ~CaseMover();
    CaseMover(const CaseMover&) = delete;
    CaseMover& operator=(const CaseMover&) = delete;

    void start();
    // Stops after the move at hand, with the case open or closed.
    void stop();
    int moves() const { return m_moves; }
    // What failed, after which it stopped; empty while nothing has.
    QString failure() const;

private:
    void run();

    DeviceKind m_kind;
    int m_group;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_moves{0};
    int m_ioRetries = 0; // commits made again after the journal went under them (the thread's own)
    mutable std::mutex m_mutex;
    QString m_failure;
};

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
