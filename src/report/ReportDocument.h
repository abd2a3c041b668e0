// The classroom status report on A4 pages: the map page in landscape, then in portrait the open
// cases and the cases closed in the period, every page numbered "第 N 頁，共 M 頁".
#pragma once

#include "report/ReportContent.h"
#include "room/MapPainter.h"

#include <QByteArray>
#include <QRectF>
#include <QSizeF>
#include <QString>

class QPagedPaintDevice;

class ReportDocument
{
public:
    // The resolution the pages are laid out at: the windows' own, so the map's numbers and title
    // are set on the page with the metrics the window lays them out with.
    static constexpr int resolution = 96;

    // The report of content; its map shows content's statuses, painted by the room's painter with
    // the pictures the data folder holds now.
    explicit ReportDocument(ReportContent::Content content);

    static QString title(); // 電腦教室設備狀態報告

    // Paints every page on device, a PDF writer or a printer not yet begun, whose resolution
    // the caller set (resolution above); sets its page size and orientation. False, with why,
    // when the device cannot be painted on.
    bool paint(QPagedPaintDevice& device, QString* why = nullptr) const;

    // The whole report as the bytes of a PDF file; empty when it could not be made.
    QByteArray pdf(QString* why = nullptr) const;

    // Where the map of mapSize stands on the first page whose paint area is pageSize, at dpi:
    // the rectangle of the map's shape it is painted into.
    static QRectF mapPlacement(const QSizeF& mapSize, const QSizeF& pageSize, qreal dpi);

    // How many pages paint() gave the last time.
    int pageCount() const { return m_pageCount; }

private:
    ReportContent::Content m_content;
    MapPainter m_map;
    mutable int m_pageCount = 0;
};
