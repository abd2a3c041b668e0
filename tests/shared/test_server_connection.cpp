// The connection file of the data folder: libpq's keyword=value grammar, every refusal with its file
// and line, the server named for messages, and a real connection through a file.
#include "PostgresServer.h"
#include "TestSupport.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/ServerConnection.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <clocale>

using namespace Qt::Literals::StringLiterals;

namespace {

// The path parse() is given to name in its refusals. The settings arrive as bytes, so no such file
// has to exist. refusesNamingFileAndLine() looks for it with native separators, because that is
// how a refusal shows it.
const QString ShownPath = u"/data/server.conf"_s;

// Flattens the parsed settings into keyword=value texts in the order the connection holds them.
// The values are already unquoted and unescaped here, so one list comparison checks order,
// decoding and the added sslmode together.
QStringList pairs(const ServerConnection& connection)
{
    QStringList list;
    for (const ServerConnection::Parameter& parameter : connection.parameters())
        list.append(parameter.keyword + u'=' + parameter.value);
    return list;
}

// The refusal of parse(), or an empty text when it took the file.
QString refusalOf(const QByteArray& bytes)
{
    try {
        (void)ServerConnection::parse(bytes, ShownPath);
    } catch (const AppError& e) {
        return e.number() == ErrorNumber::CannotOpen ? e.description()
                                                     : u"wrong number: "_s + e.description();
    }
    // parse() took the bytes. An empty text holds no file name, so refusesNamingFileAndLine()
    // fails at its first check when a bad file is accepted.
    return {};
}

// Replaces the whole file: WriteOnly truncates, and without the Text flag the bytes land exactly
// as given. The file is flushed and closed when the function returns, so a caller can read it back
// at once. It makes no folders; a missing parent gives false.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

// Each slot ending in _data feeds the slot of the same name, which then runs once per row, with
// init() and cleanup() around every row.
class TestServerConnection : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        // The folder must exist before a test starts, since neither writeFile() nor QDir::mkdir()
        // creates a missing parent. If this check fails, Qt Test does not run the test function.
        QVERIFY(DataFolder::ensureExists());
    }

    // Runs after a failed row too. The server in m_server is left alone, so later rows can go on
    // using it.
    void cleanup() { m_home.reset(); }

    // The expected lists keep the order of the file. Where the text sets no sslmode,
    // sslmode=prefer comes as an extra last pair; where it does, nothing is added.
    void readsLibpqGrammar_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("one line, sslmode by default")
            << "host=db.school.example port=5433 dbname=classroom user=teacher"_ba
            << QStringList{u"host=db.school.example"_s, u"port=5433"_s, u"dbname=classroom"_s,
                           u"user=teacher"_s, u"sslmode=prefer"_s};
        // Blanks may stand on either side of the equals sign or on both, and a tab separates
        // settings as a space does. sslmode is given here, so the list has four pairs and no
        // default.
        QTest::newRow("blanks around =, tabs between")
            << "host = db\tport= 5432  dbname =classroom sslmode=require"_ba
            << QStringList{u"host=db"_s, u"port=5432"_s, u"dbname=classroom"_s, u"sslmode=require"_s};
        QTest::newRow("quoted: blanks, escaped quote and backslash, = and #")
            << R"(application_name='room 3 \'A\' \\ #1' options='-c search_path=assets')"_ba
            << QStringList{u"application_name=room 3 'A' \\ #1"_s, u"options=-c search_path=assets"_s,
                           u"sslmode=prefer"_s};
        // Each doubled backslash in the file becomes one, so the path reads C:\certs\root.crt. The
        // escaped blank in sslkey stays in the value instead of ending it.
        QTest::newRow("unquoted: a backslash keeps the next character, # is no comment")
            << R"(sslrootcert=C:\\certs\\root.crt application_name=room#3 sslkey=a\ b)"_ba
            << QStringList{u"sslrootcert=C:\\certs\\root.crt"_s, u"application_name=room#3"_s,
                           u"sslkey=a b"_s, u"sslmode=prefer"_s};
        // The mark stands right before the first #, so it has to be dropped before that line can
        // count as a comment. The carriage returns must not end up in values either: host is db,
        // with nothing after it.
        QTest::newRow("lines, comments, blank lines, CRLF, a byte-order mark")
            << "\xEF\xBB\xBF# the school's server\r\nhost=db\r\n\r\n   # its port\r\n\tport=5432 "
               "connect_timeout=10\r\n"_ba
            << QStringList{u"host=db"_s, u"port=5432"_s, u"connect_timeout=10"_s, u"sslmode=prefer"_s};
        QTest::newRow("Chinese names, full-width spaces in quotes, a service")
            << "service=教室 dbname='電腦 教室' user=老師 application_name='第\xE3\x80\x80"
               "3\xE3\x80\x80間'"_ba
            << QStringList{u"service=教室"_s, u"dbname=電腦 教室"_s, u"user=老師"_s,
                           u"application_name=第\u30003\u3000間"_s, u"sslmode=prefer"_s};
        QTest::newRow("port 1, an address, session attributes")
            << "host=a port=1\n# and\nhostaddr=127.0.0.1 target_session_attrs=read-write"_ba
            << QStringList{u"host=a"_s, u"port=1"_s, u"hostaddr=127.0.0.1"_s,
                           u"target_session_attrs=read-write"_s, u"sslmode=prefer"_s};
        // The highest port taken. Together with port 1 above and the refusals of 0 and 65536
        // below, both ends of the range are held.
        QTest::newRow("port 65535") << "port=65535"_ba << QStringList{u"port=65535"_s, u"sslmode=prefer"_s};
    }

    void readsLibpqGrammar()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        try {
            QCOMPARE(pairs(ServerConnection::parse(text, ShownPath)), expected);
        } catch (const AppError& e) {
            // A refusal becomes a failure that shows the parser's own words, instead of an
            // exception leaving the slot.
            QFAIL(qPrintable(e.description()));
        }
    }

    // Lines count from 1, and comments and blank lines count too. The last column is a fragment
    // the refusal must contain, not the whole message.
    void refusesNamingFileAndLine_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("line"); // 0: the whole file
        QTest::addColumn<QString>("named");

        QTest::newRow("unknown keyword") << "host=db\nhots=db2"_ba << 2 << u"不認得的設定「hots」"_s;
        QTest::newRow("keyword in capitals") << "Host=db"_ba << 1 << u"不認得的設定「Host」"_s;
        // A password is refused even when it is well formed, and the refusal points to libpq's
        // password file. This row looks for the Unix place and the next for the Windows one;
        // neither depends on the platform, so the message has to name both.
        QTest::newRow("password") << "host=db password=s3cret"_ba << 1 << u"~/.pgpass"_s;
        QTest::newRow("password, quoted")
            << "# x\npassword = 's3 cret'"_ba << 2 << u"%APPDATA%\\postgresql\\pgpass.conf"_s;
        QTest::newRow("quote not closed") << "host=db\napplication_name='room 3"_ba << 2 << u"引號沒有結束"_s;
        // The escaped quote belongs to the value, so the text ends with the quoted value still
        // open.
        QTest::newRow("quote closed by an escaped quote only")
            << R"(application_name='a\')"_ba << 1 << u"引號沒有結束"_s;
        // A quoted value must be followed by a blank or the end; the b is neither joined to the
        // value nor taken as a new keyword.
        QTest::newRow("text after the closing quote") << "application_name='a'b"_ba << 1 << u"引號結束後"_s;
        QTest::newRow("no =") << "host db"_ba << 1 << u"「host」後面要接「=」"_s;
        // The blank after a has already ended the value of host, so the = that follows has no
        // keyword.
        QTest::newRow("no keyword") << "host=a =b"_ba << 1 << u"「=」前面少了設定的名稱"_s;
        QTest::newRow("no value") << "host=a port="_ba << 1 << u"「port」沒有值"_s;
        // An explicit empty value is refused just like a missing one.
        QTest::newRow("empty quoted value") << "host=''"_ba << 1 << u"「host」沒有值"_s;
        QTest::newRow("port 0") << "port=0"_ba << 1 << u"「port」要是 1 到 65535 的整數，這裡是「0」"_s;
        QTest::newRow("port 65536") << "port=65536"_ba << 1 << u"這裡是「65536」"_s;
        QTest::newRow("port negative") << "port=-5432"_ba << 1 << u"這裡是「-5432」"_s;
        QTest::newRow("port with letters") << "port=54x2"_ba << 1 << u"這裡是「54x2」"_s;
        // libpq itself takes a comma-separated list of ports for several hosts; here a port is a
        // single number.
        QTest::newRow("port list") << "port=5432,5433"_ba << 1 << u"這裡是「5432,5433」"_s;
        // Larger than a 32-bit int can hold. The refusal must quote the text as written, not a
        // wrapped number.
        QTest::newRow("port beyond int") << "port=99999999999"_ba << 1 << u"這裡是「99999999999」"_s;
        QTest::newRow("sslmode") << "sslmode=required"_ba << 1 << u"「sslmode」要是 disable、allow"_s;
        // Values of sslmode are matched with their case, as keywords are.
        QTest::newRow("sslmode in capitals") << "sslmode=Require"_ba << 1 << u"這裡是「Require」"_s;
        QTest::newRow("connect_timeout") << "connect_timeout=ten"_ba << 1 << u"「connect_timeout」"_s;
        QTest::newRow("keyword twice") << "host=a\n\nhost=b"_ba << 3 << u"「host」出現了兩次（第 1 行"_s;
        // Quotes do not help: a semicolon inside a value is refused. Qt's connect options are
        // themselves a list separated by semicolons.
        QTest::newRow("semicolon in an option") << "application_name='a;b'"_ba << 1 << u"分號"_s;
        // The same character is kept inside quotes, as the Chinese row of readsLibpqGrammar_data()
        // shows. Outside them it is neither a separator nor part of a value.
        QTest::newRow("full-width space between settings")
            << "host=db\xE3\x80\x80port=5432"_ba << 1 << u"全形空白"_s;
        // The _ba literal carries its length, so the zero byte sits in the middle and the b after
        // it still reaches the parser.
        QTest::newRow("control character") << "host=d\0b"_ba << 1 << u"控制字元"_s;
        QTest::newRow("empty file") << QByteArray() << 0 << u"沒有任何連線設定"_s;
        QTest::newRow("only comments and blanks") << "# host=db\n\n  \r\n"_ba << 0 << u"沒有任何連線設定"_s;
        // B1 can only continue a UTF-8 sequence, never begin one. The bytes are refused as a
        // whole, so no line is named.
        QTest::newRow("not UTF-8") << "dbname=\xB1\xD0\xAB\xC7"_ba << 0 << u"不是 UTF-8"_s;
    }

    void refusesNamingFileAndLine()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, line);
        QFETCH(QString, named);

        const QString refusal = refusalOf(text);
        QVERIFY2(refusal.contains(u"連線設定檔「%1」"_s.arg(QDir::toNativeSeparators(ShownPath))),
                 qPrintable(refusal));
        QVERIFY2(refusal.contains(named), qPrintable(refusal));
        // A refusal of the whole file must not blame a line, so for 0 the wording of a line number
        // has to be absent.
        if (line > 0)
            QVERIFY2(refusal.contains(u"第 %1 行："_s.arg(line)), qPrintable(refusal));
        else
            QVERIFY2(!refusal.contains(u" 行："_s), qPrintable(refusal));
        // A password is never shown, not even in its own refusal.
        QVERIFY2(!refusal.contains(u"s3"_s), qPrintable(refusal));
    }

    // Takes one path through four states in turn: missing, a folder, a file too large, a good
    // file. The order matters, since the folder must be gone before writeFile() can create a file
    // there.
    void readsOnlyAFileThatIsThere()
    {
        // No file: the database is the SQLite file, as before.
        try {
            QVERIFY(!ServerConnection::fromDataFolder());
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.description()));
        }
        const QString path = ServerConnection::filePath();
        // Something is there but cannot be read as a file. That has to be a refusal: an empty
        // result would mean no server is configured, as in the step above.
        QVERIFY(QDir().mkdir(path));
        QVERIFY_THROWS_EXCEPTION(AppError, ServerConnection::fromDataFolder());
        QVERIFY(QDir().rmdir(path));

        // The comment alone is 70 * 1024 = 71680 bytes, above the 65536 of 64 KB. The host=db
        // after it is valid, so only the size can be the reason for the refusal.
        QVERIFY(writeFile(path, "# " + QByteArray(70 * 1024, 'x') + "\nhost=db\n"));
        try {
            (void)ServerConnection::fromDataFolder();
            QFAIL("a file of 70 KB was taken for connection settings");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(u"64 KB"_s), qPrintable(e.description()));
        }

        QVERIFY(writeFile(path, "host=db dbname=classroom\n"));
        try {
            const std::optional<ServerConnection> connection = ServerConnection::fromDataFolder();
            // Checked before the value is read: an empty optional here would mean the file was
            // overlooked.
            QVERIFY(connection);
            QCOMPARE(connection->value(u"dbname"_s), u"classroom"_s);
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.description()));
        }
    }

    void describesTheServer_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("host, port, database") << "host=db.school.example port=5433 dbname=classroom"_ba
                                              << u"伺服器 db.school.example:5433 的資料庫「classroom」"_s;
        // No port is shown when none is given. Without dbname the description uses the user's
        // name, as libpq does when it picks the database.
        QTest::newRow("address, the user's database")
            << "hostaddr=10.0.0.5 user=teacher"_ba << u"伺服器 10.0.0.5 的資料庫「teacher」"_s;
        QTest::newRow("a service") << "service=classroom"_ba << u"服務「classroom」"_s;
        // Neither host nor hostaddr is given, so the text speaks of the local server and puts the
        // port in brackets.
        QTest::newRow("the local server")
            << "port=5433 dbname=教室"_ba << u"本機伺服器（連接埠 5433）的資料庫「教室」"_s;
    }

    void describesTheServer()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        try {
            QCOMPARE(ServerConnection::parse(text, ShownPath).description(), expected);
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.description()));
        }
    }

    // A file in the data folder, applied to Qt's driver, against a real server: the values reach
    // libpq as written, and the password comes from libpq's password file.
    void connectsThroughTheFile_data()
    {
        QTest::addColumn<QByteArray>("sslmode"); // a line of the file, or none
        QTest::addColumn<QString>("refused");    // what the refusal says, or empty when it opens

        QTest::newRow("sslmode by default") << QByteArray() << QString();
        // libpq's prefer falls back to a plain connection, while require does not. The row expects
        // the open to fail with words about SSL, which shows that the setting reached libpq.
        QTest::newRow("sslmode=require") << "sslmode=require"_ba << u"SSL"_s;
    }

    void connectsThroughTheFile()
    {
        QFETCH(QByteArray, sslmode);
        QFETCH(QString, refused);
        // The first row starts the server and the next one reuses it. m_server is set only after a
        // successful start, so a failed attempt is tried again by the next row.
        if (!m_server) {
#ifdef LC_MESSAGES
            // Guarded because LC_MESSAGES comes from POSIX, not from the C++ standard, and some
            // platforms do not define it.
            std::setlocale(LC_MESSAGES, "C"); // the refusal is read in libpq's words
#endif
            auto server = std::make_unique<PostgresServer>();
            QString why;
            const bool started = server->start(&why);
            // A failed start is a skip only where startsHere() is false. Where it is true the same
            // failure fails the test, so a broken setup does not pass unnoticed.
            if (!started && !PostgresServer::startsHere())
                QSKIP(qPrintable(u"no test server: "_s + why));
            QVERIFY2(started, qPrintable(why));
            m_server = std::move(server);
        }
        QString why;
        const std::optional<PostgresServer::Account> account = m_server->createDatabase(&why);
        QVERIFY2(account, qPrintable(why));

        const QByteArray file = "# the classroom's server\n"
                                "host=127.0.0.1 port=" +
                                QByteArray::number(m_server->port()) +
                                "\n"
                                "dbname=" +
                                account->database.toUtf8() + " user = " + account->user.toUtf8() +
                                "\n"
                                "application_name='room 3 \\'A\\' \\\\ desk' connect_timeout=10\n" +
                                sslmode + "\n";
        QVERIFY(writeFile(ServerConnection::filePath(), file));
        std::optional<ServerConnection> connection;
        try {
            connection = ServerConnection::fromDataFolder();
        } catch (const AppError& e) {
            QFAIL(qPrintable(e.description()));
        }
        QVERIFY(connection);
        QCOMPARE(connection->description(),
                 u"伺服器 127.0.0.1:%1 的資料庫「%2」"_s.arg(m_server->port()).arg(account->database));

        PsqlConnection psql;
        connection->applyTo(psql.db());
        QVERIFY(psql.db().password().isEmpty());
        // Kept in a variable because either outcome can be the right one, depending on the row.
        const bool opened = psql.db().open();
        if (!refused.isEmpty()) {
            QVERIFY(!opened);
            QVERIFY2(psql.db().lastError().text().contains(refused),
                     qPrintable(psql.db().lastError().text()));
            return;
        }
        QVERIFY2(opened, qPrintable(psql.db().lastError().text()));
        QSqlQuery query(psql.db());
        // Asks the server what it received, so the name has passed through the parser, Qt's driver
        // and libpq, each with its own quoting.
        QVERIFY(
            query.exec(u"SELECT current_setting('application_name'), current_user, current_database()"_s));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), u"room 3 'A' \\ desk"_s);
        QCOMPARE(query.value(1).toString(), account->user);
        QCOMPARE(query.value(2).toString(), account->database);
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    // Lives as long as the test object, across rows, while m_home is made anew for each.
    std::unique_ptr<PostgresServer> m_server;
};

QTEST_GUILESS_MAIN(TestServerConnection)
#include "test_server_connection.moc"
