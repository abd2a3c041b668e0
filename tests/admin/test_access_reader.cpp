// Reading Access files: the Jet value mapping, and libmdb on the real fixtures, in this process and
// in the reader process.
#include "AdminTestSupport.h"
#include "access_import/AccessReadProcess.h"
#include "access_import/AccessReader.h"
#include "access_import/JetText.h"
#include "access_import/JetValue.h"
#include "storage/AppError.h"
#include "storage/ValueConversion.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>
#include <cmath>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

// Checks how values stored in an Access file become those the conversion writes, first in the
// mapping functions alone and then on real files. Dates, numbers and Jet 4 texts go straight to
// JetValue and JetText; fixtures are read by AccessReader in this process or by
// AccessReadProcess::read(), which runs the helper program and brings its tables back. Both ways
// have to give the same result, so tests compare them with each other or with one expected list.
// The helper's path is set once for the whole run, and tests whose optional fixtures are absent
// are skipped.
class TestAccessReader : public QObject
{
    Q_OBJECT

private slots:
    // Once is enough, as no test in this class changes the helper afterwards.
    void initTestCase() { AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER)); }

    void jetDates_data()
    {
        QTest::addColumn<double>("days");
        QTest::addColumn<QString>("stored"); // empty: refused as damage

        // The number counts days from 1899-12-30 and its fraction is the time of day, so 44532.5
        // is noon on 2021-12-02. A time of exactly midnight is left out of the text.
        QTest::newRow("zero date") << 0.0 << u"1899-12-30"_s;
        QTest::newRow("a school day") << 44532.0 << u"2021-12-02"_s;
        QTest::newRow("noon") << 44532.5 << u"2021-12-02 12:00:00"_s;
        QTest::newRow("time only") << 0.75 << u"1899-12-30 18:00:00"_s;
        // Before the epoch the day counts back and the time still forward.
        QTest::newRow("before 1900 with a time") << -1.25 << u"1899-12-29 06:00:00"_s;
        QTest::newRow("1898") << -728.0 << u"1898-01-01"_s;
        QTest::newRow("first Jet day") << -657434.0 << u"0100-01-01"_s;
        // Near three million days a double moves in steps of about 40 microseconds, so the
        // fraction is not exactly 86399 seconds. Cutting it off instead of rounding could give
        // 23:59:58.
        QTest::newRow("last second of 9999") << 2958465.0 + 86399.0 / 86400.0 << u"9999-12-31 23:59:59"_s;
        // 86399.7 seconds round to 86400, which is no time of the same day. The carry has to reach
        // the date, giving 2021-12-03 without a time.
        QTest::newRow("rounds up to the next midnight") << 44532.0 + 86399.7 / 86400.0 << u"2021-12-03"_s;
        // One day past 2958465, which is 9999-12-31; the next row is one day before the first Jet
        // day, -657434.
        QTest::newRow("after 9999") << 2958466.0 << QString();
        QTest::newRow("before year 100") << -657435.0 << QString();
        // NaN compares false with any bound, so a range check has to be written in a way that
        // refuses it too.
        QTest::newRow("not a number") << std::nan("") << QString();
    }

    void jetDates()
    {
        QFETCH(double, days);
        QFETCH(QString, stored);
        const std::optional<QString> text = JetValue::dateText(days);
        // Damage gives an empty optional and no substitute date. Returning here keeps the lines
        // below from dereferencing it.
        if (stored.isEmpty()) {
            QVERIFY(!text);
            return;
        }
        QVERIFY(text);
        QCOMPARE(*text, stored);
        // What the program reads back as a date, and the zero date is what it shows empty.
        QVERIFY(ValueConversion::parseStoredDate(*text));
        // Only 0.0 itself is the zero date: 0.75 falls on the same day but carries a time, so it
        // must not be shown as empty.
        QCOMPARE(ValueConversion::isZeroDate(*text), days == 0.0);
    }

    void jetNumbers_data()
    {
        QTest::addColumn<QVariant>("mapped");
        QTest::addColumn<QVariant>("expected");

        // Currency arrives as a whole number of ten-thousandths: 250000 is 25 and 12345 is 1.2345.
        // Whole amounts become integers, others doubles.
        QTest::newRow("whole currency stays an integer") << JetValue::currency(250000) << QVariant(25LL);
        QTest::newRow("currency with cents") << JetValue::currency(12345) << QVariant(1.2345);
        QTest::newRow("negative currency") << JetValue::currency(-5000) << QVariant(-0.5);
        // Widening 0.1f to a double gives about 0.1000000015, so the mapping has to go by the
        // short decimal. The result is wrapped by hand because a test column takes only its exact
        // type.
        QTest::newRow("single as typed") << QVariant(JetValue::single(0.1f)) << QVariant(0.1);
        // Zeros that merely fill up the scale are no fraction: 100.0000 is whole, while 123.4500
        // becomes 123.45.
        QTest::newRow("whole decimal") << JetValue::decimal(u"100.0000"_s) << QVariant(100LL);
        QTest::newRow("decimal with a fraction") << JetValue::decimal(u"123.4500"_s) << QVariant(123.45);
    }

    void jetNumbers()
    {
        QFETCH(QVariant, mapped);
        QFETCH(QVariant, expected);
        // QVariant calls 25LL and 25.0 equal, so the types are compared separately; whole values
        // are meant to arrive as integers.
        QCOMPARE(mapped.typeId(), expected.typeId());
        QCOMPARE(mapped, expected);
    }

    // Each fixture against the list of what was written into it, cell by cell: texts outside the
    // Basic Multilingual Plane, zero-length texts beside Nulls, CRLF in memos, an early date.
    void classroomFixturesCellByCell_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("inReaderProcess");
        QTest::addColumn<int>("version");
        QTest::newRow("Jet 4") << u"classroom-jet4.mdb"_s << false << 1;
        QTest::newRow("Jet 4, reader process") << u"classroom-jet4.mdb"_s << true << 1;
        QTest::newRow("ACE") << u"classroom-ace.accdb"_s << false << 2;
        QTest::newRow("ACE, reader process") << u"classroom-ace.accdb"_s << true << 2;
    }

    void classroomFixturesCellByCell()
    {
        QFETCH(QString, file);
        QFETCH(bool, inReaderProcess);
        QFETCH(int, version);
        const QString path = testData(file);
        // The keys give one fixed order in which tables are asked for and checked, so the index t
        // means the same table on both sides.
        const QJsonObject expected = expectedClassroom();
        QCOMPARE(expected.size(), 6);

        std::vector<std::optional<AccessTable>> tables;
        if (inReaderProcess) {
            const ReaderOutput output = AccessReadProcess::read(path, expected.keys());
            QCOMPARE(output.jetVersion, version);
            tables = output.tables;
        } else {
            AccessReader reader(path);
            QCOMPARE(reader.jetVersion(), version);
            // The reader in this process is asked for one table at a time, while the reader
            // process takes all the names in one call.
            for (const QString& name : expected.keys())
                tables.push_back(reader.readTable(name));
        }
        QCOMPARE(tables.size(), std::size_t(6));
        for (qsizetype t = 0; t < expected.keys().size(); ++t) {
            const QString name = expected.keys().at(t);
            const QJsonObject table = expected.value(name).toObject();
            const std::optional<AccessTable>& read = tables[std::size_t(t)];
            // A table that was not found is an empty optional, so this has to hold before the
            // lines below dereference it.
            QVERIFY2(read, qPrintable(name));
            QVERIFY(read->losses.empty());
            const QJsonArray columns = table.value(u"columns"_s).toArray();
            // Column and row counts are compared before the loops index both sides, so a table
            // that came out short fails here instead of being read past its end.
            QCOMPARE(read->columns.size(), std::size_t(columns.size()));
            for (qsizetype c = 0; c < columns.size(); ++c)
                QCOMPARE(read->columns[std::size_t(c)].name, columns.at(c).toString());
            const QJsonArray rows = table.value(u"rows"_s).toArray();
            QCOMPARE(read->rows.size(), rows.size());
            for (qsizetype r = 0; r < rows.size(); ++r) {
                for (qsizetype c = 0; c < columns.size(); ++c) {
                    // An empty text means that the cells agree; otherwise it says how they differ.
                    // The message counts records from 1, not from 0 as the loop does.
                    const QString mismatch = cellMismatch(read->rows[r][c], rows.at(r).toArray().at(c));
                    QVERIFY2(mismatch.isEmpty(),
                             qPrintable(u"%1, record %2, %3: %4"_s.arg(name).arg(r + 1).arg(
                                 columns.at(c).toString(), mismatch)));
                }
            }
        }
    }

    // Jet 4's text storage: UTF-16 code units, or the compressed form of single-byte runs and
    // two-byte runs, each toggled by a 0x00.
    void jet4Texts_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("text");
        // The number of replacement characters put in for damaged code units; a text that came
        // across whole has 0.
        QTest::addColumn<int>("lost");

        QTest::newRow("empty") << QByteArray() << QString() << 0;
        QTest::newRow("UTF-16") << QByteArray::fromHex("41004200") << u"AB"_s << 0;
        // After the marker ff fe each byte is one character, so 41 42 is AB. Without the marker
        // the same text takes 41 00 42 00.
        QTest::newRow("compressed") << QByteArray::fromHex("fffe4142") << u"AB"_s << 0;
        QTest::newRow("compressed, nothing after the marker")
            << QByteArray::fromHex("fffe") << QString() << 0;
        // 41 is A, 00 switches to two-byte units, 45 65 is U+6545 with the low byte first, 00
        // switches back, and 43 42 is CB.
        QTest::newRow("compressed with a two-byte run")
            << QByteArray::fromHex("fffe41004565004342") << u"A故CB"_s << 0;
        // The units are D83D and DCBB, together 0x10000 + (0x3D << 10) + 0xBB = U+1F4BB. Encoding
        // each half by itself would give invalid UTF-8.
        QTest::newRow("a surrogate pair: emoji") << QByteArray::fromHex("3dd8bbdc") << u"💻"_s << 0;
        QTest::newRow("a surrogate pair: CJK Extension B")
            << QByteArray::fromHex("55d883de5dd857de") << u"𥚃𧙗"_s << 0;
        // The first 00 follows the marker directly, so the text opens with a two-byte run, and the
        // pair inside it still has to be joined.
        QTest::newRow("a surrogate pair in the compressed form")
            << QByteArray::fromHex("fffe003dd8bbdc002041") << u"💻 A"_s << 0;
        QTest::newRow("CRLF kept") << QByteArray::fromHex("fffe410d0a42") << u"A\r\nB"_s << 0;
        // Only the unpaired half is replaced; the 41 00 behind it must still be read as A.
        QTest::newRow("a lone high surrogate") << QByteArray::fromHex("3dd84100") << u"\uFFFDA"_s << 1;
        QTest::newRow("a lone low surrogate") << QByteArray::fromHex("bbdc") << u"\uFFFD"_s << 1;
        QTest::newRow("a high surrogate at the end") << QByteArray::fromHex("41003dd8") << u"A\uFFFD"_s << 1;
        // The second high surrogate must not be swallowed along with the first, because it begins
        // a valid pair.
        QTest::newRow("two high surrogates, then the low one")
            << QByteArray::fromHex("3dd83dd8bbdc") << u"\uFFFD💻"_s << 1;
        // 41 00 is A and leaves 42 alone, half a unit. It is replaced and counted, not dropped or
        // read as B.
        QTest::newRow("an odd last byte") << QByteArray::fromHex("410042") << u"A\uFFFD"_s << 1;
        QTest::newRow("an odd last byte in a two-byte run")
            << QByteArray::fromHex("fffe410045") << u"A\uFFFD"_s << 1;
    }

    void jet4Texts()
    {
        QFETCH(QByteArray, stored);
        QFETCH(QString, text);
        QFETCH(int, lost);
        // Filled beforehand because the function has to replace what the buffer holds; an empty
        // buffer would hide one that appends.
        std::string utf8 = "left from the value before";
        const std::size_t lostNow = JetText::jet4ToUtf8(
            reinterpret_cast<const unsigned char*>(stored.constData()), std::size_t(stored.size()), utf8);
        // Compared as bytes, since decoding the result into a QString first could hide malformed
        // UTF-8.
        QCOMPARE(QByteArray::fromStdString(utf8), text.toUtf8());
        QCOMPARE(lostNow, std::size_t(lost));
    }

    void jet4DatesMemosAndTexts()
    {
        const QString file = accessFixture(u"DateTestDatabase.mdb"_s);
        if (file.isEmpty())
            QSKIP("the Access fixtures are not here");
        AccessReader reader(file);
        QCOMPARE(reader.jetVersion(), 1);
        QCOMPARE(reader.tableNames(), QStringList{u"DateTest"_s});
        // The file spells the name DateTest, so finding it in lower case shows that case does not
        // matter.
        const std::optional<AccessTable> table = reader.readTable(u"datetest"_s);
        QVERIFY(table);
        QCOMPARE(table->columns.size(), std::size_t(6));
        QCOMPARE(table->columns[1].type, int(JetType::DateTime));
        QCOMPARE(table->columns[4].type, int(JetType::Memo));
        QCOMPARE(table->rows.size(), 6);
        for (qsizetype i = 0; i < table->rows.size(); ++i)
            QCOMPARE(table->rows[i][0], QVariant(qlonglong(i + 1))); // stored order

        // IDs start at 1 and rows at 0; the loop above has just shown that they run in step.
        const auto row = [&table](int id) { return table->rows[id - 1]; };
        QCOMPARE(row(1)[1], QVariant(u"2021-12-02"_s));
        QCOMPARE(row(2)[1], QVariant(u"9999-01-01"_s));
        QCOMPARE(row(3)[1], QVariant(u"1898-01-01"_s));
        QCOMPARE(row(3)[3], QVariant(u"1900-01-01"_s));
        QCOMPARE(row(4)[1], QVariant(u"0632-01-01"_s));
        // A memo's line break comes across as Access stored it; the text's backslashes stay text.
        QCOMPARE(row(6)[4], QVariant(u"New line\r\nin field"_s));
        QCOMPARE(row(5)[5], QVariant(u"Escaped new line \\r\\n in field"_s));
        // A missing table is no error to the reader, only an empty optional. Refusing the file is
        // left to the conversion.
        QVERIFY(!reader.readTable(u"電腦主機資產"_s));
    }

    void jet3TypesAndNonAsciiNames()
    {
        const QString file = accessFixture(u"nwind.mdb"_s);
        if (file.isEmpty())
            QSKIP("the Access fixtures are not here");
        AccessReader reader(file);
        // Version 0 is Jet 3, which keeps text in a code page and not in UTF-16, so the umlaut in
        // the table name already depends on the right decoding.
        QCOMPARE(reader.jetVersion(), 0);
        QVERIFY(reader.tableNames().contains(u"Umsätze"_s));

        const std::optional<AccessTable> sales = reader.readTable(u"Umsätze"_s);
        QVERIFY(sales);
        QCOMPARE(sales->rows.size(), 830);
        QCOMPARE(sales->rows[2][8], QVariant(u"Mère Paillarde"_s)); // code page 1252 text
        QCOMPARE(sales->rows[2][7], QVariant(52.84));               // currency
        QVERIFY(!sales->rows[1][11].isValid());                     // Null

        const std::optional<AccessTable> products = reader.readTable(u"Products"_s);
        QVERIFY(products);
        QCOMPARE(products->columns[9].type, int(JetType::Boolean));
        QCOMPARE(products->rows[4][1], QVariant(u"Chef Anton's Gumbo Mix"_s));
        // Yes/No fields come as the integers 1 and 0, not as booleans.
        QCOMPARE(products->rows[4][9], QVariant(1LL)); // discontinued
        QCOMPARE(products->rows[0][9], QVariant(0LL));
        QCOMPARE(products->rows[0][5], QVariant(18LL)); // whole currency
        QCOMPARE(products->rows[0][6].typeId(), QMetaType::LongLong);

        const std::optional<AccessTable> details = reader.readTable(u"Order Details"_s);
        QVERIFY(details);
        QCOMPARE(details->columns[4].type, int(JetType::Single));
        // A single of 0.15 widens to about 0.150000006, so an exact match with the double 0.15 is
        // found only if the mapping went by the short decimal.
        bool sawFifteen = false;
        for (const QVariantList& record : details->rows)
            sawFifteen = sawFifteen || record[4] == QVariant(0.15);
        QVERIFY(sawFifteen);

        const std::optional<AccessTable> employees = reader.readTable(u"Employees"_s);
        QVERIFY(employees);
        QCOMPARE(employees->rows[0][5], QVariant(u"1948-12-08"_s));
        QCOMPARE(employees->rows[0][7], QVariant(u"507 - 20th Ave. E.\r\nApt. 2A"_s));
        // This is several times the 2 KB page of Jet 3, so the pieces of a long value have to be
        // joined across pages.
        QVERIFY(employees->rows[0][14].toByteArray().size() > 10000); // an OLE picture
        QVERIFY(employees->rows[0][15].toString().startsWith(u"Education includes"_s));
    }

    void readerProcessGivesWhatTheReaderReads_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("Jet 4") << u"DateTestDatabase.mdb"_s;
        QTest::newRow("Jet 3") << u"nwind.mdb"_s;
    }

    void readerProcessGivesWhatTheReaderReads()
    {
        QFETCH(QString, fixture);
        const QString file = accessFixture(fixture);
        if (file.isEmpty())
            QSKIP("the Access fixtures are not here");
        AccessReader reader(file);
        // The name that no table has goes last, to show that a missing table still keeps its place
        // in the answer.
        const QStringList names = reader.tableNames() + QStringList{u"沒有這個表"_s};
        const ReaderOutput output = AccessReadProcess::read(file, names);
        // This list names what the file holds, not what was asked for, so the extra name must not
        // appear in it.
        QCOMPARE(output.tableNames, reader.tableNames());
        QCOMPARE(output.tables.size(), std::size_t(names.size()));
        QVERIFY(!output.tables.back());
        // Stops before the last entry, which has no table to compare. Whole rows are compared, so
        // a value altered on its way between the processes fails the test.
        for (qsizetype i = 0; i + 1 < names.size(); ++i) {
            const std::optional<AccessTable> direct = reader.readTable(names.at(i));
            const std::optional<AccessTable>& passed = output.tables[std::size_t(i)];
            QVERIFY(direct && passed);
            QCOMPARE(passed->name, direct->name);
            QCOMPARE(passed->columns.size(), direct->columns.size());
            QCOMPARE(passed->rows, direct->rows);
        }
    }

    // Where the program looks for its reader: beside itself in a build tree or the Windows folder,
    // in ../libexec/classroom-assets/ once a package installed it under /usr.
    void helperLookup_data()
    {
        QTest::addColumn<QString>("besideKind");  // "", "program", "plain file" or "folder"
        QTest::addColumn<QString>("libexecKind"); // the same for ../libexec/classroom-assets/
        QTest::addColumn<bool>("findsLibexec");

        QTest::newRow("build tree") << u"program"_s << QString() << false;
        QTest::newRow("installed") << QString() << u"program"_s << true;
        QTest::newRow("beside comes first") << u"program"_s << u"program"_s << false;
        // With nothing in either place the answer is still a path, the one beside the program, and
        // not an empty text.
        QTest::newRow("neither: names the place beside") << QString() << QString() << false;
#ifndef Q_OS_WIN
        // Windows runs a program by its name, with no permission to execute it.
        QTest::newRow("not executable") << QString() << u"plain file"_s << false;
#endif
        // A folder on Unix usually has execute permission too, so checking that alone would accept
        // it. The search has to go on to libexec.
        QTest::newRow("a folder of that name beside") << u"folder"_s << u"program"_s << true;
    }

    void helperLookup()
    {
        QFETCH(QString, besideKind);
        QFETCH(QString, libexecKind);
        QFETCH(bool, findsLibexec);
        QTemporaryDir root;
        QVERIFY(root.isValid());
        const QString bin = root.filePath(u"usr/bin"_s);
        const QString libexec = root.filePath(u"usr/libexec/classroom-assets"_s);
        QVERIFY(QDir().mkpath(bin) && QDir().mkpath(libexec));
        // Asked while both folders are still empty, only to learn the file name used on this
        // platform; the next line cuts off an ending such as .exe.
        const QString name = QFileInfo(AccessReadProcess::helperProgramFor(bin)).fileName();
        QCOMPARE(name.section(u'.', 0, 0), u"classroom-assets-import"_s);

        // Puts one kind of entry into a folder and returns whether that worked. An empty kind
        // makes nothing and counts as success, while a failed write returns false.
        const auto place = [&name](const QString& folder, const QString& kind) {
            const QString path = folder + u'/' + name;
            if (kind == u"folder"_s)
                return QDir().mkdir(path);
            if (kind.isEmpty() || !writeFile(path, "#!/bin/sh\n"))
                return kind.isEmpty();
            const QFile::Permissions readable = QFile::ReadOwner | QFile::WriteOwner;
            // The owner's execute permission is all that separates a program from a plain file
            // here, as the content is the same.
            return QFile::setPermissions(path, kind == u"program"_s ? readable | QFile::ExeOwner : readable);
        };
        QVERIFY(place(bin, besideKind));
        QVERIFY(place(libexec, libexecKind));

        const QString expected = (findsLibexec ? libexec : bin) + u'/' + name;
        QCOMPARE(AccessReadProcess::helperProgramFor(bin), expected);
    }

    void readerProcessFindsAFileUnderAChineseName()
    {
        // libmdb opens the file by a narrow path, which Windows takes in its ANSI code page.
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(u"電腦教室"_s));
        const QString file = dir.filePath(u"電腦教室/舊的資產.mdb"_s);
        QVERIFY(QFile::copy(fixture, file));
        const ReaderOutput output = AccessReadProcess::read(file);
        // The expected names are read from the fixture's own path, so only the reader process has
        // to cope with the Chinese one.
        QCOMPARE(output.tableNames, AccessReader(fixture).tableNames());
        // The order of the checks matters: front() may be called only on a vector that has an
        // element, and the table may be used only once it is known to be there.
        QVERIFY(!output.tables.empty() && output.tables.front());
        QVERIFY(!output.tables.front()->rows.isEmpty());
    }

    void aFormatLaterThanLibmdbKnowsIsNamed()
    {
        QTemporaryDir dir;
        QByteArray bytes = readFile(testData(u"classroom-ace.accdb"_s));
        bytes[0x14] = 0x07; // the version byte after Access 2019's
        const QString file = dir.filePath(u"later.accdb"_s);
        QVERIFY(writeFile(file, bytes));
        try {
            // The constructor itself has to throw, before a table can be asked for.
            AccessReader reader(file);
            QFAIL("a format libmdb does not know was read");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(u"Access 2019"_s), qPrintable(e.description()));
        }
    }

    void notAnAccessFile()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"lsm.mdb"_s);
        // 16 + 4080 bytes make 4096, one full Jet 4 page, under the name that the program's own
        // SQLite database has. Neither size nor ending may let it through.
        QVERIFY(writeFile(file, QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\0')));
        QVERIFY_THROWS_EXCEPTION(AppError, AccessReader{file});
        try {
            // The refusal arises in the other process and has to arrive here as an AppError that
            // names the file.
            AccessReadProcess::read(file);
            QFAIL("an SQLite file was read as Access");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(QDir::toNativeSeparators(file)), qPrintable(e.description()));
        }
    }
};

// The tests run without a GUI application, and the moc file below belongs to the Q_OBJECT class
// declared in this .cpp.
QTEST_GUILESS_MAIN(TestAccessReader)
#include "test_access_reader.moc"
