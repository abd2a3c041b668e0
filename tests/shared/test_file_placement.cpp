// Putting a finished file in its place: every reader sees the old file or the new one, a second
// name keeps the old one, and a replace that cannot happen leaves both files as they were: over a
// file another program has open, over a read-only file. The system's devices are never a target.
#include "HeldFile.h"
#include "TestSupport.h"
#include "storage/FilePlacement.h"
#include "storage/OutputTarget.h"

#include <QFile>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[nodiscard]] bool write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Version n of a file: 256 KB of one byte, so that a mixture of two versions or a short file shows.
QByteArray version(int n)
{
    return QByteArray(256 * 1024, char('a' + n % 26));
}

bool isAWholeVersion(const QByteArray& bytes)
{
    return bytes.size() == 256 * 1024 && bytes.count(bytes.at(0)) == bytes.size();
}

} // namespace

class TestFilePlacement : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_target = m_dir.filePath(u"lsm.mdb"_s);
        m_partial = FilePlacement::partialBeside(m_target);
        QVERIFY(write(m_target, "the old file"));
        QVERIFY(write(m_partial, "the new file"));
    }
    void cleanup()
    {
        QFile::setPermissions(m_target, QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(m_target);
        FilePlacement::removePartial(m_partial);
    }

    void replaceOverAFileAnotherProgramHasOpen_data()
    {
        QTest::addColumn<HeldFile::Sharing>("sharing");
        QTest::newRow("sharing nothing") << HeldFile::Sharing::Nothing;
        QTest::newRow("sharing reading") << HeldFile::Sharing::Reading;
        QTest::newRow("sharing reading and writing") << HeldFile::Sharing::ReadingAndWriting;
        QTest::newRow("sharing reading, writing and delete") << HeldFile::Sharing::ReadingWritingDelete;
    }

    void replaceOverAFileAnotherProgramHasOpen()
    {
        QFETCH(HeldFile::Sharing, sharing);
        const bool sharesDelete = sharing == HeldFile::Sharing::ReadingWritingDelete;
#ifndef Q_OS_WIN
        if (!sharesDelete)
            QSKIP("share modes are Windows': elsewhere an open file keeps nobody from replacing it");
#endif
        std::optional<HeldFile> held(std::in_place, m_target, sharing);
        QVERIFY(held->isOpen());

        QString why;
        const bool replaced = FilePlacement::replace(m_partial, m_target, &why);

        // The other program reads what it opened, whatever happened to the name.
        QCOMPARE(held->readAll(), QByteArray("the old file"));
        held.reset();
        if (replaced) {
            QCOMPARE(bytesOf(m_target), QByteArray("the new file"));
            QVERIFY(!QFile::exists(m_partial));
        } else {
            QVERIFY2(!why.isEmpty(), "a refused replace says why");
            QCOMPARE(bytesOf(m_target), QByteArray("the old file"));
            QCOMPARE(bytesOf(m_partial), QByteArray("the new file"));
        }
#ifdef Q_OS_WIN
        // Without FILE_SHARE_DELETE nothing may rename over the file; with it, only the rename
        // Windows 10 has on NTFS (Wine and older systems refuse that too).
        if (!sharesDelete)
            QVERIFY2(!replaced, "replaced a file held without FILE_SHARE_DELETE");
        else if (!replaced)
            qInfo("this system renames over no file that another program has open: %s", qPrintable(why));
#else
        QVERIFY2(replaced, qPrintable(why));
#endif
    }

    void replaceOverAReadOnlyFile()
    {
        QVERIFY(QFile::setPermissions(m_target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QString why;
        const bool replaced = FilePlacement::replace(m_partial, m_target, &why);
#ifdef Q_OS_WIN
        // The read-only attribute keeps a file from being replaced.
        QVERIFY(!replaced);
        QVERIFY2(why.contains(u"唯讀"_s), qPrintable(why));
        QCOMPARE(bytesOf(m_target), QByteArray("the old file"));
        QCOMPARE(bytesOf(m_partial), QByteArray("the new file"));
#else
        // A rename asks only the folder: the file's own mode does not keep it.
        QVERIFY2(replaced, qPrintable(why));
        QCOMPARE(bytesOf(m_target), QByteArray("the new file"));
#endif
    }

    void everyReaderSeesTheOldFileOrTheNewOne()
    {
        QVERIFY(write(m_target, version(0)));
        std::atomic<bool> done = false;
        std::atomic<int> reads = 0;
        std::atomic<int> broken = 0;
        // Another program reading the file again and again, as one that lets others replace it
        // (FILE_SHARE_DELETE) does: never a missing file, never a part of one.
        QThread* reader = QThread::create([this, &done, &reads, &broken] {
            while (!done) {
                const HeldFile file(m_target, HeldFile::Sharing::ReadingWritingDelete);
                if (!file.isOpen() || !isAWholeVersion(file.readAll()))
                    ++broken;
                ++reads;
                QThread::usleep(300);
            }
        });
        reader->start();
        int last = 0;
        int refused = 0;
        for (int n = 1; n <= 60; ++n) {
            const QString partial = FilePlacement::partialBeside(m_target);
            QVERIFY(write(partial, version(n)));
            if (FilePlacement::replace(partial, m_target)) {
                last = n;
            } else {
                // Where the rename is Windows' classic one, the reader's handle refuses it now
                // and then; the target stays whole.
                ++refused;
                FilePlacement::removePartial(partial);
            }
            QThread::usleep(500);
        }
        done = true;
        reader->wait();
        delete reader;
        QCOMPARE(broken.load(), 0);
        QVERIFY(reads > 0);
        QVERIFY(last > 0);
        QCOMPARE(bytesOf(m_target), version(last));
#ifndef Q_OS_WIN
        QCOMPARE(refused, 0);
#endif
    }

    void aSecondNameKeepsTheOldFile()
    {
        const QString keep = m_target + u".backup"_s;
        QVERIFY(FilePlacement::keepAs(m_target, keep));
        QVERIFY(FilePlacement::replace(m_partial, m_target));
        QCOMPARE(bytesOf(keep), QByteArray("the old file"));
        QCOMPARE(bytesOf(m_target), QByteArray("the new file"));
        // A name that is taken is never taken over.
        QVERIFY(!FilePlacement::keepAs(m_target, keep));
        QCOMPARE(bytesOf(keep), QByteArray("the old file"));
        QFile::remove(keep);
    }

    // Checked only: the commands' own tests write at device nodes of their own making, never at
    // the system's, which a rename would replace.
    void theSystemsDevicesAreNoTarget_data()
    {
        QTest::addColumn<QString>("target");
#ifdef Q_OS_WIN
        QTest::newRow("NUL") << u"NUL"_s;
        QTest::newRow("nul with an extension, in a folder") << m_dir.filePath(u"nul.pdf"_s);
        QTest::newRow("COM1") << u"com1.csv"_s;
#else
        QTest::newRow("/dev/null") << u"/dev/null"_s;
        QTest::newRow("/dev/zero by a roundabout path") << u"/dev/../dev/./zero"_s;
        QTest::newRow("/dev/stdout, a link") << u"/dev/stdout"_s;
#endif
    }

    void theSystemsDevicesAreNoTarget()
    {
        QFETCH(QString, target);
#ifndef Q_OS_WIN
        if (!QFileInfo::exists(target))
            QSKIP("no such device here");
#endif
        const std::optional<OutputTarget::Refusal> refusal =
            OutputTarget::check(target, m_target, u"報告"_s, true);
        QVERIFY(refusal);
        QCOMPARE(refusal->problem, OutputTarget::Problem::NotPlainFile);
        QVERIFY2(refusal->words.contains(u"不是一般的檔案"_s), qPrintable(refusal->words));
    }

private:
    QTemporaryDir m_dir;
    QString m_target;
    QString m_partial;
};

QTEST_GUILESS_MAIN(TestFilePlacement)
#include "test_file_placement.moc"
