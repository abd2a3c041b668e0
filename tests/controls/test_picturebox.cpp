// A picture control reads its file anew at every load and shows a placeholder for a file it cannot use.
#include "controls/PictureBox.h"

#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// One opaque colour all over, so a single sampled pixel tells which picture the control is
// showing.
QImage filled(const QColor& color, QSize size = QSize(32, 32))
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

bool write(const QImage& image, const QString& path)
{
    // The writer takes the image format from the file suffix. A bitmap is converted to a format
    // without alpha first. The result is false when the file could not be written.
    QImageWriter writer(path);
    return writer.write(path.endsWith(u".bmp"_s) ? image.convertToFormat(QImage::Format_RGB32) : image);
}

// grab() renders the control without its being shown, so these tests need no visible window.
QColor shownAt(PictureBox& box, QPoint point)
{
    return box.grab().toImage().pixelColor(point);
}

} // namespace

// The tests check a picture control by what it reports and by the pixels it paints. Files are
// written to a temporary folder shared by all tests of the class, so a test must set up the file
// it depends on.
class PictureLoading : public QObject
{
    Q_OBJECT

private slots:
    // Runs before every test and data row; a failure here keeps that test from running.
    void init() { QVERIFY(m_dir.isValid()); }

    void aReplacedFileShowsAtTheNextLoad_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("icon") << u"pc04.ico"_s;
        QTest::newRow("bitmap") << u"print.bmp"_s;
    }

    void aReplacedFileShowsAtTheNextLoad()
    {
        QFETCH(QString, fileName);
        const QString path = m_dir.filePath(fileName);
        PictureBox box;
        box.setFrame(0, 0, 360, 390);

        QVERIFY(write(filled(Qt::red), path));
        box.loadPicture(path);
        QVERIFY(!box.showsPlaceholder());
        QCOMPARE(box.sourceFile(), path);
        QCOMPARE(shownAt(box, QPoint(12, 13)), QColor(Qt::red));

        // Same path, new content: nothing may be served from a cache.
        QVERIFY(write(filled(Qt::blue), path));
        box.loadPicture(path);
        QCOMPARE(shownAt(box, QPoint(12, 13)), QColor(Qt::blue));
    }

    void aFileItCannotUseShowsThePlaceholderUntilItCan_data()
    {
        QTest::addColumn<QByteArray>("content"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("not a picture") << QByteArray("this is no icon\n");
    }

    void aFileItCannotUseShowsThePlaceholderUntilItCan()
    {
        QFETCH(QByteArray, content);
        const QString path = m_dir.filePath(u"broken01.ico"_s);
        // An earlier row may have left a good icon under this name, so it goes before the row's
        // own content is written, or nothing at all.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        PictureBox box;
        box.setFrame(0, 0, 360, 390);
        // A green picture comes first, so the failed load has something to replace.
        box.setPicture(filled(Qt::green));
        box.loadPicture(path);
        QVERIFY(box.showsPlaceholder());
        QCOMPARE(box.sourceFile(), path);
        QVERIFY(box.picture().isNull());
        // Grey, not what the control showed before.
        const QColor middle = shownAt(box, QPoint(3, 3));
        // Equal red, green and blue mean grey of whatever shade. The former green (0, 255, 0)
        // would already fail here.
        QCOMPARE(middle.red(), middle.green());
        QCOMPARE(middle.green(), middle.blue());

        QFile::remove(path);
        // Same control, same path, now a usable file: the placeholder must not stick after one
        // failure.
        QVERIFY(write(filled(Qt::red), path));
        box.loadPicture(path);
        QVERIFY(!box.showsPlaceholder());
        QCOMPARE(shownAt(box, QPoint(3, 3)), QColor(Qt::red));
    }

    void stretchFillsTheFrameNaturalSizeDoesNot()
    {
        const QImage picture = filled(Qt::red, QSize(10, 8));
        PictureBox stretched;
        stretched.setGeometry(0, 0, 40, 30);
        stretched.setPicture(picture);
        // (38, 28) lies far outside the picture's own 10 by 8 pixels, so it is red only when the
        // picture is stretched to the frame.
        QCOMPARE(shownAt(stretched, QPoint(38, 28)), QColor(Qt::red));

        PictureBox natural;
        natural.setGeometry(0, 0, 40, 30);
        natural.setSizing(PictureBox::Sizing::NaturalSize);
        natural.setPicture(picture);
        // (9, 7) is the last pixel of a 10 by 8 picture drawn from the corner, and (20, 20) lies
        // beyond it.
        QCOMPARE(shownAt(natural, QPoint(9, 7)), QColor(Qt::red));
        QVERIFY(shownAt(natural, QPoint(20, 20)) != QColor(Qt::red));
        QVERIFY(natural.sourceFile().isEmpty());
    }

private:
    // Removes the folder and its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

QTEST_MAIN(PictureLoading)
#include "test_picturebox.moc"
