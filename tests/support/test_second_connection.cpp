// A statement SecondConnection::rows cannot run fails the test that ran it. QtTest keeps one test
// run per process, so the statement runs in a child run of this program and its result is read here.
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Set for the child run: it runs the probe instead of the checks.
constexpr char probeVariable[] = "CLASSROOM_SECOND_CONNECTION_PROBE";

void addStatements()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("driverError"); // empty for a statement that runs
    QTest::newRow("sound") << u"SELECT 1"_s << QVariantList{} << QString();
    QTest::newRow("refused at prepare") << u"SELECT * FROM missing"_s << QVariantList{} << u"no such table"_s;
    QTest::newRow("refused at exec") << u"SELECT ? + ?"_s << QVariantList{1} << u"Parameter count mismatch"_s;
}

} // namespace

// Runs one statement and checks nothing itself, so that only rows() can make it fail.
class Probe : public QObject
{
    Q_OBJECT

private slots:
    void run_data() { addStatements(); }
    void run()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, values);
        QTemporaryDir dir;
        SecondConnection db(dir.filePath(u"probe.sqlite"_s));
        const auto rows = db.rows(sql, values);
        Q_UNUSED(rows);
    }
};

class SecondConnectionFailure : public QObject
{
    Q_OBJECT

private slots:
    void brokenStatementFailsTheTest_data() { addStatements(); }
    void brokenStatementFailsTheTest()
    {
        QFETCH(QString, sql);
        QFETCH(QString, driverError);
        const QString tag = QString::fromUtf8(QTest::currentDataTag());

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(probeVariable), u"1"_s);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {u"run:"_s + tag});
        QVERIFY(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);

        if (driverError.isEmpty()) {
            QVERIFY2(child.exitCode() == 0 && out.contains(u"PASS   : Probe::run(%1)"_s.arg(tag)),
                     qPrintable(out));
            return;
        }
        QVERIFY2(child.exitCode() == 1 && out.contains(u"FAIL!  : Probe::run(%1)"_s.arg(tag)),
                 qPrintable(out));
        // The report names the statement, the driver's reason and the caller's line, not the helper's.
        QVERIFY2(out.contains(sql) && out.contains(driverError), qPrintable(out));
        QVERIFY2(out.contains(u"test_second_connection.cpp"_s), qPrintable(out));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(probeVariable)) {
        Probe probe;
        return QTest::qExec(&probe, argc, argv);
    }
    SecondConnectionFailure test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_second_connection.moc"
