// The SQL drivers the program is built for load, and PostgreSQL's client library answers through its
// driver: on Windows from the folder the DLLs are deployed to, as the zip carries them.
#include <QSqlDatabase>
#include <QSqlError>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

class TestSqlDrivers : public QObject
{
    Q_OBJECT

private slots:
    void driverLoads_data()
    {
        QTest::addColumn<QString>("driver");
        QTest::newRow("SQLite") << u"QSQLITE"_s;
        QTest::newRow("PostgreSQL") << u"QPSQL"_s;
    }

    void driverLoads()
    {
        QFETCH(QString, driver);
        // The driver list only reads the plugins' metadata; a connection loads the DLL, and with
        // it every DLL it imports (libpq and OpenSSL's for PostgreSQL).
        QVERIFY2(QSqlDatabase::isDriverAvailable(driver),
                 qPrintable(u"%1 is not among %2"_s.arg(driver, QSqlDatabase::drivers().join(u", "_s))));
        {
            const QSqlDatabase db = QSqlDatabase::addDatabase(driver, u"load"_s);
            QVERIFY2(db.isValid(), qPrintable(db.lastError().text()));
        }
        QSqlDatabase::removeDatabase(u"load"_s);
    }

    // Without TLS built in, libpq refuses sslmode=require and verify-full before it tries to
    // connect ("SSL support is not compiled in"); with it, every mode reaches the port.
    void refusedConnectionIsReportedByLibpq_data()
    {
        QTest::addColumn<QString>("sslmode");
        QTest::newRow("disable") << u"disable"_s;
        QTest::newRow("prefer, the default") << u"prefer"_s;
        QTest::newRow("require") << u"require"_s;
        QTest::newRow("verify-full") << u"verify-full"_s;
    }

    void refusedConnectionIsReportedByLibpq()
    {
        QFETCH(QString, sslmode);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"refused"_s);
            QVERIFY2(db.isValid(), qPrintable(db.lastError().text()));
            // Port 1 (tcpmux) is reserved and served by nothing on any machine the tests run on.
            db.setHostName(u"127.0.0.1"_s);
            db.setPort(1);
            db.setDatabaseName(u"classroom"_s);
            db.setUserName(u"classroom"_s);
            db.setConnectOptions(u"sslmode=%1;connect_timeout=10"_s.arg(sslmode));
            QVERIFY(!db.open());
            const QString message = db.lastError().databaseText();
            QVERIFY2(message.contains(uR"(connection to server at "127.0.0.1", port 1 failed:)"_s),
                     qPrintable(message));
#ifdef Q_OS_WIN
            // libpq names the Winsock error by its number: WSAECONNREFUSED.
            QVERIFY2(message.contains(u"10061"_s), qPrintable(message));
#else
            QVERIFY2(message.contains(u"Connection refused"_s), qPrintable(message));
#endif
        }
        QSqlDatabase::removeDatabase(u"refused"_s);
    }
};

QTEST_GUILESS_MAIN(TestSqlDrivers)
#include "test_sql_drivers.moc"
