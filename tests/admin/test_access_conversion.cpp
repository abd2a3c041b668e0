// The conversion's SQLite side on tables as the reader gives them, and putting the new file in the
// place of the Access original.
#include "AdminTestSupport.h"
#include "TestSupport.h"
#include "access_import/AccessConversion.h"
#include "access_import/AccessHeader.h"
#include "access_import/AccessReadProcess.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;

namespace {

QStringList columnNames(SecondConnection& db, const QString& table)
{
    QStringList names;
    for (const auto& row : db.rows(u"SELECT name FROM pragma_table_info(?)"_s, {table}))
        names.append(row.at(0).toString());
    return names;
}

} // namespace

// QtTest calls init() and cleanup() around each test function and each of its data rows, so no
// test sees files left by another. A slot ending in _data fills the rows that the slot of the same
// name then runs through.
class TestAccessConversion : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The temporary home has to stand before ensureExists() makes the data folder; several
        // tests count on finding that folder empty.
        m_home = std::make_unique<TemporaryDataHome>();
        QVERIFY(DataFolder::ensureExists());
        AccessReadProcess::setHelperProgram(QStringLiteral(IMPORT_HELPER));
    }
    void cleanup()
    {
        AccessReadProcess::setHelperProgram({});
        m_home.reset();
    }

    void writesTheSixTablesWithTheirRecordsInOrder()
    {
        const QString path = DataFolder::databasePath();
        // The counts come back in a fixed order, asset tables at 0 to 2 and maintenance tables at
        // 3 to 5. Host assets are therefore counts[0] and host cases counts[3].
        const std::vector<AccessConversion::TableCount> counts =
            AccessConversion::writeDatabase(classroomTables(), path);
        QCOMPARE(counts.size(), std::size_t(6));
        QCOMPARE(counts[0].table, Schema::assetTable(DeviceKind::Host));
        QCOMPARE(counts[0].records, 3);
        QCOMPARE(counts[3].records, 2);
        // A single entry means that no journal or half-written file stays beside the result. The
        // name keeps its .mdb ending although the content is SQLite.
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
        QVERIFY(Database::open(path)); // the program opens it for writing

        SecondConnection check(path);
        // The first eight asset columns by position, under their own names; the ninth is gone.
        QCOMPARE(columnNames(check, u"電腦主機資產"_s),
                 (QStringList{u"組別"_s, u"名稱"_s, u"財產編號"_s, u"規格說明"_s, u"單價"_s, u"購置日期"_s,
                              u"數量"_s, u"年限"_s}));
        // Sorting by rowid shows whether the records went in as the reader gave them, and typeof()
        // asks SQLite itself how a price is stored.
        const auto hosts =
            check.rows(u"SELECT rowid, \"財產編號\", \"規格說明\", \"單價\", typeof(\"單價\"), "
                       u"\"購置日期\" FROM \"電腦主機資產\" ORDER BY rowid"_s);
        QCOMPARE(hosts.size(), std::size_t(3));
        QCOMPARE(hosts[0][1], QVariant(u"PC-001"_s));
        QCOMPARE(hosts[0][2], QVariant(u"i5 / 8GB\r\n256GB SSD"_s));
        // A whole price is stored as an integer, while the next record's 21800.5 keeps its
        // fraction.
        QCOMPARE(hosts[0][4], QVariant(u"integer"_s));
        QCOMPARE(hosts[1][3].toDouble(), 21800.5);
        QVERIFY(hosts[1][2].isNull());
        QCOMPARE(hosts[2][1], QVariant(u"SV-001"_s));
        // The zero date of Access is stored like any other date and not turned into NULL; the
        // program recognises it when reading.
        QCOMPARE(hosts[2][5], QVariant(u"1899-12-30"_s));
        QVERIFY(check.rows(u"SELECT * FROM \"印表機資產\""_s).empty());

        // The maintenance fields by name, in the program's order; the extra column stays behind.
        QCOMPARE(columnNames(check, u"電腦主機維修"_s), Schema::maintenanceFields());
        const auto cases = check.rows(u"SELECT * FROM \"電腦主機維修\" ORDER BY rowid"_s);
        QCOMPARE(cases.size(), std::size_t(2));
        QCOMPARE(cases[0][0], QVariant(7LL));
        QCOMPARE(cases[0][1], QVariant(u"2024-03-01"_s));
        QCOMPARE(cases[0][2], QVariant(u"開不了機\r\n電源燈不亮"_s));
        QVERIFY(cases[0][3].isNull());
        QCOMPARE(cases[1][1], QVariant(u"1899-12-30"_s));
        QCOMPARE(cases[1][3], QVariant(u"2024-03-02 13:30:00"_s));
        QCOMPARE(cases[1][4], QVariant(u"換電源"_s));
    }

    void theProgramReadsWhatCameAcross()
    {
        const QString path = DataFolder::databasePath();
        AccessConversion::writeDatabase(classroomTables(), path);
        // Reading goes through the program's own classes here, so a date text that SQLite accepts
        // but the program cannot parse would show up.
        std::unique_ptr<Database> db = Database::open(path);

        std::unique_ptr<Recordset> cases = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        // Group 7 is the first case in stored order, so MoveNext() lands on the second one, whose
        // fault date is the zero date.
        cases->FindFirst(Schema::GroupNumber, 7);
        QVERIFY(!cases->NoMatch());
        QCOMPARE(cases->Fields(Schema::FaultDate).Value(), QVariant(QDate(2024, 3, 1)));
        cases->MoveNext();
        QVERIFY(ValueConversion::isZeroDate(cases->Fields(Schema::FaultDate).Value()));
        // The stored text 2024-03-02 13:30:00 carries no time zone and is read as UTC, so the
        // machine's own zone must not move it.
        QCOMPARE(cases->Fields(Schema::MaintenanceDate).Value().toDateTime(),
                 QDateTime(QDate(2024, 3, 2), QTime(13, 30), Qt::UTC));

        std::unique_ptr<Recordset> monitors = db->OpenRecordset(Schema::assetTable(DeviceKind::Monitor));
        // A time on the day before the zero date. Jet writes this moment as -1.25: one day back,
        // then six hours forward.
        QCOMPARE(monitors->Fields(Schema::assetDatePosition).Value().toDateTime(),
                 QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
        std::unique_ptr<Recordset> cases12 = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Monitor));
        QCOMPARE(cases12->Fields(Schema::FaultDate).Value(), QVariant(QDate(9999, 12, 31)));
    }

    // The classroom fixtures with the real reader, as stored in the new file: every cell, the
    // zero-length texts as texts beside the Nulls, the characters outside the BMP.
    void bringsTheClassroomFixturesAcross_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("Jet 4 (.mdb)") << u"classroom-jet4.mdb"_s;
        QTest::newRow("ACE (.accdb)") << u"classroom-ace.accdb"_s;
    }

    void bringsTheClassroomFixturesAcross()
    {
        QFETCH(QString, file);
        const QString source = testData(file);
        const QByteArray original = readFile(source);
        const QString path = DataFolder::databasePath();
        // The false refuses a target that already exists; there is none yet, as init() made only
        // the folder.
        const AccessConversion::Result result = AccessConversion::convertInto(source, path, false);
        QVERIFY(result.losses.empty());
        // convertInto() may only read its source, so the bytes taken before the call must still
        // match.
        QCOMPARE(readFile(source), original);
        QVERIFY(Database::open(path));

        const QString mismatch = classroomMismatch(path);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        SecondConnection check(path);
        // A zero-length text and a NULL can look alike once they are in a QString, so SQLite is
        // asked directly: the second case has a fault reason of type text and length 0 beside a
        // description of type null.
        const auto empty =
            check.rows(u"SELECT typeof(\"故障原因\"), length(\"故障原因\"), typeof(\"維修說明\") "
                       u"FROM \"電腦主機維修\" WHERE rowid = 2"_s);
        QCOMPARE(empty.at(0).at(0), QVariant(u"text"_s));
        QCOMPARE(empty.at(0).at(1), QVariant(0LL));
        QCOMPARE(empty.at(0).at(2), QVariant(u"null"_s));
    }

    // A database password or encryption: refused with a message that says so, nothing written.
    void lockedFilesAreRefusedSayingSo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("offset"); // a byte of the masked header to change
        QTest::newRow("Jet 4 with a database password") << u"classroom-jet4.mdb"_s << 0x42;
        QTest::newRow("ACE with a database password") << u"classroom-ace.accdb"_s << 0x43;
        QTest::newRow("ACE encrypted") << u"classroom-ace.accdb"_s << 0x3E;
    }

    void lockedFilesAreRefusedSayingSo()
    {
        QFETCH(QString, file);
        QFETCH(int, offset);
        // The header is masked with a stream cipher: a changed byte is the same change underneath,
        // as a password or key stored there.
        QByteArray bytes = readFile(testData(file));
        // XOR passes through the mask: a stored byte p ^ k becomes p ^ k ^ 0x61, which unmasks to
        // p ^ 0x61. A plain 0 then reads as 0x61, and no byte can stay the same.
        bytes[offset] = char(bytes.at(offset) ^ 0x61);
        // Kept out of the data folder, so that the listing at the end shows only what the
        // conversion itself wrote.
        const QString locked = m_home->root() + u"/locked-"_s + file;
        QVERIFY(writeFile(locked, bytes));
        try {
            AccessConversion::convertInto(locked, DataFolder::databasePath(), false);
            // QFAIL returns from the test. Without it, a conversion that threw nothing would skip
            // the message checks and could still pass.
            QFAIL("a locked file was read");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(u"密碼"_s), qPrintable(e.description()));
            QVERIFY2(e.description().contains(QDir::toNativeSeparators(locked)), qPrintable(e.description()));
        }
        QCOMPARE(readFile(locked), bytes);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList());
    }

    void whatIsNotAClassroomIsRefused_data()
    {
        QTest::addColumn<int>("table");     // which of the six to spoil
        QTest::addColumn<QString>("field"); // the field to take away; empty: the whole table
        QTest::addColumn<QString>("named"); // what the message must name

        // The number is the place in the order of six, so 2 is the printers' asset table and 4 the
        // monitors' maintenance table. It has to agree with the name in the last column.
        QTest::newRow("an asset table missing") << 2 << QString() << u"印表機資產"_s;
        QTest::newRow("a maintenance table missing") << 4 << QString() << u"螢幕維護"_s;
        QTest::newRow("a maintenance field missing") << 5 << u"修復說明"_s << u"修復說明"_s;
    }

    void whatIsNotAClassroomIsRefused()
    {
        QFETCH(int, table);
        QFETCH(QString, field);
        QFETCH(QString, named);
        ReaderOutput output = readerOutputOf(classroomTables());
        if (field.isEmpty()) {
            // The slot is emptied but stays, since its place tells which table it is, while the
            // name leaves the list. The reader reports a table that the file does not have in the
            // same way.
            output.tables[std::size_t(table)].reset();
            output.tableNames.removeAt(table);
        } else {
            AccessTable& spoiled = *output.tables[std::size_t(table)];
            const int column = spoiled.columnIndex(field);
            spoiled.columns.erase(spoiled.columns.begin() + column);
            // Cells belong to columns by position, so each row loses the cell along with the
            // column; otherwise the later values would slide under the wrong names.
            for (QVariantList& row : spoiled.rows)
                row.removeAt(column);
        }
        try {
            // This function checks a reader's output, unlike the test helper of the same name that
            // supplies the sample tables. No old.mdb is made, as the check works on the output
            // alone.
            AccessConversion::classroomTables(output, u"old.mdb"_s);
            QFAIL("converted a file that is no classroom database");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(named), qPrintable(e.description()));
        }
    }

    void aFixtureWithoutTheSixTablesIsRefusedUntouched()
    {
        const QString fixture = accessFixture(u"nwind.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString path = DataFolder::databasePath();
        // The copy takes the place of the database, and the real reader set in init() reads it, so
        // the refusal rests on the tables actually in the file.
        QVERIFY(QFile::copy(fixture, path));
        const QByteArray before = readFile(path);
        try {
            AccessConversion::convertInPlace(path);
            QFAIL("converted a file without the six tables");
        } catch (const AppError& e) {
            QCOMPARE(e.number(), int(ErrorNumber::TableMissing));
            // Names what is missing and what the file holds instead.
            QVERIFY2(e.description().contains(u"電腦主機資產"_s), qPrintable(e.description()));
            QVERIFY2(e.description().contains(u"Umsätze"_s), qPrintable(e.description()));
        }
        // The refusal has to come before anything is renamed: the bytes are unchanged and no
        // .access file has appeared.
        QCOMPARE(readFile(path), before);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
    }

    void convertsInPlaceKeepingTheOriginal()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString path = DataFolder::databasePath();
        // QFile::copy() hands on the permissions, so a read-only fixture would give a read-only
        // database, a case that has its own test below.
        QVERIFY(copyWritable(fixture, path));
        const QByteArray original = readFile(path);

        const AccessConversion::Result result = AccessConversion::convertInPlace(path);

        QCOMPARE(result.keptOriginal, path + u".access"_s);
        QCOMPARE(readFile(result.keptOriginal), original);
        QCOMPARE(entriesOf(DataFolder::path()), (QStringList{u"lsm.mdb"_s, u"lsm.mdb.access"_s}));
        // The length is given because the signature ends in a zero byte; without it the array
        // would stop after 15 bytes.
        QVERIFY(readFile(path).startsWith(QByteArray("SQLite format 3\0", 16)));
        SecondConnection check(path);
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機資產\""_s).at(0).at(0), QVariant(3LL));
        const QString report = AccessConversion::reportText(result);
        QVERIFY2(report.contains(u"電腦主機資產：3 筆"_s), qPrintable(report));
        QVERIFY2(report.contains(QDir::toNativeSeparators(result.keptOriginal)), qPrintable(report));
    }

    void aReadOnlyFileInPlace()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        // As a file copied from a CD comes: read-only.
        const QString path = DataFolder::databasePath();
        QVERIFY(QFile::copy(fixture, path));
        // Set after copying, so the test does not depend on the permissions the fixture happens to
        // have.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QByteArray original = readFile(path);
#ifdef Q_OS_WIN
        // Windows replaces no read-only file: refused once read, before anything is written.
        try {
            AccessConversion::convertInPlace(path);
            QFAIL("converted in place over a read-only file");
        } catch (const AppError& e) {
            QVERIFY2(e.description().contains(u"唯讀"_s) &&
                         e.description().contains(QDir::toNativeSeparators(path)),
                     qPrintable(e.description()));
        }
        QCOMPARE(readFile(path), original);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});
#else
        // A rename asks only the folder: converted as any other, the original kept as it was.
        const AccessConversion::Result result = AccessConversion::convertInPlace(path);
        QCOMPARE(readFile(result.keptOriginal), original);
        // Root may write whatever the permission bits say, so isWritable() tells nothing there.
        QVERIFY(runningAsRoot() || !QFileInfo(result.keptOriginal).isWritable());
        // Opening needs write access, so the new file must not have taken over the original's
        // read-only permissions.
        QVERIFY(Database::open(path));
#endif
    }

    void aKeptOriginalIsNeverOverwritten()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString path = DataFolder::databasePath();
        QVERIFY(QFile::copy(fixture, path));
        // The name that the original would be moved to is already taken. A plain rename on a POSIX
        // system would silently replace this file, so both files are compared byte for byte
        // afterwards.
        QVERIFY(writeFile(path + u".access"_s, "an earlier original"));
        QVERIFY_THROWS_EXCEPTION(AppError, AccessConversion::convertInPlace(path));
        QCOMPARE(readFile(path), readFile(fixture));
        QCOMPARE(readFile(path + u".access"_s), QByteArray("an earlier original"));
        QCOMPARE(entriesOf(DataFolder::path()), (QStringList{u"lsm.mdb"_s, u"lsm.mdb.access"_s}));
    }

    void replacesAnExistingDatabaseOnlyWhenToldKeepingABackup()
    {
        const QString fixture = accessFixture(u"DateTestDatabase.mdb"_s);
        if (fixture.isEmpty())
            QSKIP("the Access fixtures are not here");
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString target = DataFolder::databasePath();
        // A new database without maintenance records, so the two cases counted at the end can only
        // come from the conversion.
        Database::create(target);
        const QByteArray before = readFile(target);

        // The refusal is tried first on the same target; the bytes it must leave alone are also
        // those that the backup must hold later.
        QVERIFY_THROWS_EXCEPTION(AppError, AccessConversion::convertInto(fixture, target, false));
        QCOMPARE(readFile(target), before);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});

        const AccessConversion::Result result = AccessConversion::convertInto(fixture, target, true);
        QVERIFY(!result.backup.isEmpty());
        QCOMPARE(readFile(result.backup), before);
        // The test fixes no name for the backup. It takes the one in the result and asks that it
        // lie beside the database as the only other entry.
        QCOMPARE(entriesOf(DataFolder::path()),
                 (QStringList{u"lsm.mdb"_s, QFileInfo(result.backup).fileName()}));
        SecondConnection check(target);
        QCOMPARE(check.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s).at(0).at(0), QVariant(2LL));
    }

    void aDatabaseAnotherConnectionWritesIsNotReplaced()
    {
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString accessFile = m_home->root() + u"/old.mdb"_s;
        QVERIFY(writeFile(accessFile, jetFileStart()));
        const QString target = DataFolder::databasePath();
        Database::create(target);
        const QByteArray before = readFile(target);

        {
            // Holds the write lock, as the program does in the middle of a save.
            SecondConnection writer(target);
            // BEGIN IMMEDIATE takes SQLite's write lock at once, although nothing is changed yet;
            // a plain BEGIN would take no lock until a later statement needs one.
            QVERIFY(writer.exec(u"BEGIN IMMEDIATE"_s));
            try {
                // The true allows replacing, but that does not outrank another connection's lock.
                AccessConversion::convertInto(accessFile, target, true);
                QFAIL("the database was replaced under its writer");
            } catch (const AppError& e) {
                QCOMPARE(e.number(), ErrorNumber::DatabaseBusy);
                QVERIFY2(e.description().contains(QDir::toNativeSeparators(target)),
                         qPrintable(e.description()));
            }
            QVERIFY(writer.exec(u"ROLLBACK"_s));
        }
        QCOMPARE(readFile(target), before);
        QCOMPARE(entriesOf(DataFolder::path()), QStringList{u"lsm.mdb"_s});

        // Once the writer is done, the same command goes through.
        QVERIFY(!AccessConversion::convertInto(accessFile, target, true).backup.isEmpty());
    }

    void aWriteKilledHalfWayIsRolledBackBeforeTheDatabaseIsReplaced()
    {
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString accessFile = m_home->root() + u"/old.mdb"_s;
        QVERIFY(writeFile(accessFile, jetFileStart()));
        const QString target = DataFolder::databasePath();
        Database::create(target);
        // This leaves a rollback journal beside the database. SQLite undoes such a write when the
        // file is next read, but only while file and journal still lie together under matching
        // names, so the rollback has to come before any renaming.
        QVERIFY(leaveInterruptedWrite(target));

        const AccessConversion::Result result = AccessConversion::convertInto(accessFile, target, true);

        // The database kept is whole: its last committed state, without the killed write.
        SecondConnection kept(result.backup);
        QCOMPARE(kept.rows(u"PRAGMA integrity_check"_s).at(0).at(0), QVariant(u"ok"_s));
        // The database had just been created, so its committed count is 0; a record from the
        // killed write would show here.
        QCOMPARE(kept.rows(u"SELECT count(*) FROM \"電腦主機維修\""_s).at(0).at(0), QVariant(0LL));
        // A journal left under this name would lie beside the new database, and SQLite could take
        // it for that file's own and write old pages into it.
        QVERIFY(!QFile::exists(target + u"-journal"_s));
    }

    void makesTheTargetsFolderOnceTheFileIsRead()
    {
        // The admin tool on a machine where the program has never run: no data folder yet.
        const QString reader = standInReader(m_home->root(), readerOutputOf(classroomTables()));
        if (reader.isEmpty())
            QSKIP("no /bin/sh for a stand-in reader");
        AccessReadProcess::setHelperProgram(reader);
        const QString accessFile = m_home->root() + u"/old.mdb"_s;
        QVERIFY(writeFile(accessFile, jetFileStart()));
        // Two levels are missing, so the whole path has to be made and not just its last folder.
        const QString target = m_home->root() + u"/not made/yet/lsm.mdb"_s;

        const AccessConversion::Result result = AccessConversion::convertInto(accessFile, target, false);

        QCOMPARE(result.database, target);
        QCOMPARE(entriesOf(QFileInfo(target).path()), QStringList{u"lsm.mdb"_s});
        QVERIFY(Database::open(target));
    }

private:
    // Held by pointer so that init() can make a new home for each test and cleanup() can remove
    // it.
    std::unique_ptr<TemporaryDataHome> m_home;
};

// No test needs a GUI application. The moc file is included below because the Q_OBJECT class is
// declared in a .cpp and not in a header.
QTEST_GUILESS_MAIN(TestAccessConversion)
#include "test_access_conversion.moc"
