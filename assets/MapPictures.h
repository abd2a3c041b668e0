// The four pictures of the classroom map and the files they are read from at every refresh.
#pragma once

#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace Artwork {

// 32 x 32 icons: a computer (monitor and host) in order, the same broken, under maintenance.
QImage computerInOrder();
QImage computerBroken();
QImage computerUnderMaintenance();
// 32 x 32 printer on an opaque background (a bitmap has no transparency).
QImage printerInOrder();

struct MapPictureFile
{
    QString fileName; // pc04.ico, broken01.ico, maintain01.ico, print.bmp
    QImage (*draw)();
};
const QList<MapPictureFile>& mapPictureFiles();

// Writes each of the four files that is missing from folder (creating the folder when needed) and
// checks that it reads back. A file that exists is never touched: people put their own pictures
// there. Returns the names that could not be written; empty when all four are in place.
QStringList writeMissingPictures(const QString& folder);

} // namespace Artwork
