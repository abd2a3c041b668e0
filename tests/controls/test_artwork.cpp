// The artwork: pictures of the documented sizes, and the map's files written only where they are missing.
#include "assets/MainWindowArtwork.h"
#include "assets/MapPictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Pixels that are not fully transparent: a blank picture would have none.
int paintedPixels(const QImage& image)
{
    int painted = 0;
    // A picture without an alpha channel becomes fully opaque here, so all its pixels count as
    // painted.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            painted += qAlpha(argb.pixel(x, y)) > 0;
    return painted;
}

} // namespace

// Checks the drawn pictures in memory first, then the files made from them. The file tests each
// work in a temporary folder of their own and share no state, so they can run in any order.
class Artwork_ : public QObject
{
    Q_OBJECT

private slots:
    void picturesHaveTheirSizes_data()
    {
        QTest::addColumn<QImage>("image");
        QTest::addColumn<QSize>("size");
        QTest::newRow("banner") << Artwork::banner() << QSize(556, 72);
        QTest::newRow("exit emblem") << Artwork::exitEmblem() << QSize(160, 50);
        QTest::newRow("decoration") << Artwork::decoration() << QSize(100, 80);
        QTest::newRow("in order") << Artwork::computerInOrder() << QSize(32, 32);
        QTest::newRow("broken") << Artwork::computerBroken() << QSize(32, 32);
        QTest::newRow("maintenance") << Artwork::computerUnderMaintenance() << QSize(32, 32);
        QTest::newRow("printer") << Artwork::printerInOrder() << QSize(32, 32);
    }

    void picturesHaveTheirSizes()
    {
        QFETCH(QImage, image);
        QFETCH(QSize, size);
        QCOMPARE(image.size(), size);
        // More than a tenth must be painted. The division drops the remainder: 32 x 32 gives 1024
        // / 10 = 102, so at least 103 pixels; the banner's 40032 need at least 4004.
        QVERIFY(paintedPixels(image) > size.width() * size.height() / 10);
    }

    void theThreeSeatPicturesDiffer()
    {
        const QImage a = Artwork::computerInOrder();
        const QImage b = Artwork::computerBroken();
        const QImage c = Artwork::computerUnderMaintenance();
        // All three pairs are compared, because two differences alone would still allow the
        // remaining pair to be equal.
        QVERIFY(a != b);
        QVERIFY(b != c);
        QVERIFY(a != c);
    }

    void missingFilesAreWrittenAndReadBack()
    {
        QTemporaryDir dir;
        // Neither of the two folder levels exists yet, so both have to be made before the first
        // picture is written.
        const QString folder = dir.filePath(u"computer class asset/kadu"_s);
        // The result lists the files that could not be written; empty means that none failed.
        QCOMPARE(Artwork::writeMissingPictures(folder), QStringList());
        const QList<QPair<QString, QByteArray>> expected{{u"pc04.ico"_s, "ico"},
                                                         {u"broken01.ico"_s, "ico"},
                                                         {u"maintain01.ico"_s, "ico"},
                                                         {u"print.bmp"_s, "bmp"}};
        for (const auto& [name, format] : expected) {
            QImageReader reader(QDir(folder).filePath(name));
            QCOMPARE(reader.format(), format);
            const QImage image = reader.read();
            // A picture that could not be read is null and has the size 0 x 0, so this catches a
            // failed read too.
            QCOMPARE(image.size(), QSize(32, 32));
        }
        // Nothing is left behind beside the four files.
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 4);
    }

    void anExistingFileIsNeverOverwritten()
    {
        QTemporaryDir dir;
        const QString own = dir.filePath(u"pc04.ico"_s);
        {
            // The inner block closes the file, so its bytes are on disk before the pictures are
            // written.
            QFile file(own);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("someone's own picture");
        }
        // A file left alone is not a failure and is not reported.
        QCOMPARE(Artwork::writeMissingPictures(dir.path()), QStringList());
        QFile file(own);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("someone's own picture"));
        // The others are still written past the one that was there.
        QVERIFY(QFile::exists(dir.filePath(u"print.bmp"_s)));
    }

    void aFolderThatCannotBeMadeReportsEveryFile()
    {
        QTemporaryDir dir;
        // An ordinary file stands where a parent folder would be needed. Making a folder below it
        // fails for every user, root included, which taking away permissions would not ensure.
        const QString notAFolder = dir.filePath(u"file"_s);
        {
            QFile file(notAFolder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // All four names are expected, in this order: the list is compared as it comes, without
        // sorting.
        QCOMPARE(Artwork::writeMissingPictures(notAFolder + u"/kadu"_s),
                 (QStringList{u"pc04.ico"_s, u"broken01.ico"_s, u"maintain01.ico"_s, u"print.bmp"_s}));
    }
};

QTEST_MAIN(Artwork_)
#include "test_artwork.moc"
