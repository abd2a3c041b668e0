// Two programs on one classroom, as two computers run them: a case saved in the maintenance
// window of one shows on the other's map within a second, without a click; pictures of both,
// side by side, before and after.
#include "ServerClassroom.h"
#include "TestSupport.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"

#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// A program_helper and what it said so far.
class Program
{
public:
    // Starts the program without waiting for it; callers poll lines() or lastMap() until it has
    // said what they need.
    explicit Program(const QStringList& arguments)
    {
        m_process.setProgram(QStringLiteral(PROGRAM_HELPER));
        m_process.setArguments(arguments);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
        m_process.setProcessEnvironment(environment);
        m_process.start();
    }
    ~Program()
    {
        // The helper stays in its event loop, so it is ended here. As the test declares its
        // programs after the temporary data home, they are gone before that folder is cleaned up.
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QProcess& process() { return m_process; }
    // The lines said so far.
    QStringList lines()
    {
        // Each read hands over only the new output, so it is added to m_said and the whole text is
        // split again on every call.
        m_said += QString::fromUtf8(m_process.readAllStandardOutput());
        QStringList said;
        for (const QString& line : m_said.split(u'\n', Qt::SkipEmptyParts))
            said.append(line.trimmed()); // a Windows program's \r\n
        return said;
    }
    // Searches from the end for the newest map and is empty until the first one is said, which
    // lets the test poll it from the start.
    QString lastMap()
    {
        const QStringList said = lines();
        for (qsizetype i = said.size() - 1; i >= 0; --i) {
            if (said.at(i).startsWith(u"map "_s))
                return said.at(i).mid(4);
        }
        return {};
    }
    // The helper numbers its pictures with the map lines and saves each before saying its line, so
    // this count is also the number of the newest picture.
    int maps() { return int(lines().filter(QRegularExpression(u"^map "_s)).size()); }

private:
    QProcess m_process;
    QString m_said;
};

QString inOrderMap()
{
    // Seats first, then printers, in the order the helper appends their letters.
    return QString(51, u'.') + QString(5, u'P');
}

// The two pictures side by side, as one.
void sideBySide(const QString& left, const QString& right, const QString& target)
{
    const QImage a(left), b(right);
    QImage both(a.width() + b.width() + 16, std::max(a.height(), b.height()), QImage::Format_RGB32);
    both.fill(Qt::white);
    QPainter painter(&both);
    painter.drawImage(0, 0, a);
    painter.drawImage(a.width() + 16, 0, b);
    painter.end();
    QVERIFY(both.save(target));
}

} // namespace

// Starts a watching and a saving program on the same data folder and follows both through the map
// lines they print. The pictures are joined only after both maps have shown the new fault.
class TestTwoPrograms : public QObject
{
    Q_OBJECT

private slots:
    void aSaveOnOneShowsOnTheOther_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::newRow("one file") << false;
        QTest::newRow("one server") << true;
    }
    void aSaveOnOneShowsOnTheOther()
    {
        QFETCH(bool, onServer);
        TemporaryDataHome home;
        ServerClassroom classroom;
        QString why;
        if (onServer) {
            if (!ServerClassroom::server(&why))
                QSKIP(qPrintable(u"no test server: "_s + why));
            QVERIFY2(classroom.make(&why), qPrintable(why));
        } else {
            QVERIFY(DataFolder::ensureExists());
            Database::create(DataFolder::databasePath());
        }
        const QString shots = QDir(home.root()).filePath(u"shot"_s);
        Program watching({DataFolder::path(), shots + u"-b"_s});
        // The watcher must show the untouched map before the saver starts; otherwise its first map
        // could already contain the fault and no change would be seen.
        QTRY_COMPARE_WITH_TIMEOUT(watching.lastMap(), inOrderMap(), 10000);
        Program saving({DataFolder::path(), shots + u"-a"_s, u"save"_s, u"9"_s, u"螢幕不亮"_s});
        QTRY_VERIFY2_WITH_TIMEOUT(saving.lines().contains(u"saved"_s),
                                  qPrintable(saving.lines().join(u'\n') +
                                             QString::fromUtf8(saving.process().readAllStandardError())),
                                  10000);
        // Counts from when the test noticed "saved", not from the click itself.
        QElapsedTimer clock;
        clock.start();
        QString expected = inOrderMap();
        // Seats count from 0 in the map, so group 9 is the letter at index 8.
        expected[8] = u'F';
        QTRY_COMPARE_WITH_TIMEOUT(watching.lastMap(), expected, 1000);
        qInfo("the other map showed it after %lld ms", clock.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(saving.lastMap(), expected, 5000);
        QVERIFY2(saving.lines().filter(u"failed"_s).isEmpty(), qPrintable(saving.lines().join(u'\n')));

        const QString folder = QStringLiteral(SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString engine = onServer ? u"server"_s : u"file"_s;
        // Picture 1 belongs to the first map each program said, which for the saver comes before
        // its save, half a second after the start.
        sideBySide(shots + u"-a-1.png"_s, shots + u"-b-1.png"_s,
                   u"%1/two-programs-%2-before.png"_s.arg(folder, engine));
        // The newest picture of each program, whose number may differ between the two.
        sideBySide(u"%1-a-%2.png"_s.arg(shots).arg(saving.maps()),
                   u"%1-b-%2.png"_s.arg(shots).arg(watching.maps()),
                   u"%1/two-programs-%2-after.png"_s.arg(folder, engine));
    }
};

QTEST_MAIN(TestTwoPrograms)
#include "test_two_programs.moc"
