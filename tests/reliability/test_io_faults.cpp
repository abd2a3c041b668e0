// The disk fails under a live program: every call that changes a file (a write, a sync, a truncate,
// a delete) is failed in turn, once or from then on, with an I/O error or a full disk, during a
// save, a closing save, a delete, an asset import, an Access import and a backup; and every step
// that puts a finished file in its place is refused in turn. Each time the operation reports the
// failure, the files are sound and hold what they held, and once the fault is lifted the same
// operation succeeds.
#include "AdminTestSupport.h"
#include "FaultVfs.h"
#include "ReliabilitySupport.h"
#include "TestSupport.h"
#include "access_import/AccessReadProcess.h"
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/FilePlacement.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/SqliteHeader.h"

#include <QCryptographicHash>
#include <QDir>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>
#include <map>

using namespace Qt::Literals::StringLiterals;
using namespace AdminTestSupport;
using ReliabilitySupport::caseTexts;

namespace {

enum class Operation {
    Append,          // a save of a new case
    Modify,          // a save over the current case
    ClosingSave,     // a save with a fix date: written and removed in one go
    Delete,          // the delete of the current case
    SaveInWal,       // a save while another program keeps the file in WAL mode
    ImportAssets,    // import-assets host FILE
    ImportAccess,    // import-access FILE, no database yet
    ReplaceByAccess, // import-access --force FILE over a database
    AccessInPlace,   // import-access on the Access file at the database's place
    Backup,          // backup FILE
    BackupOver,      // backup --force FILE over an older backup
};

bool isMaintenance(Operation op)
{
    return op <= Operation::SaveInWal;
}

QString sha1Of(const QString& path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha1).toHex());
}

// The database a journal, WAL or shared-memory file is beside, by its name.
std::optional<QString> companionOf(const QString& name)
{
    for (const QString& suffix : {u"-journal"_s, u"-wal"_s, u"-shm"_s}) {
        if (name.endsWith(suffix))
            return name.chopped(suffix.size());
    }
    return std::nullopt;
}

// What must hold after a failure as it held before: exactly (the names in the folders, the bytes
// of every file but a journal beside its database) and as the program sees it (what each database holds, the
// registry, the record the record set stands on), and which database files are not sound.
struct State
{
    QStringList exact;
    QStringList seen;
    QStringList damaged;
};

// Everything the operations work on, made once, and the operation set up afresh for each run.
class Scene
{
public:
    explicit Scene(const QString& root) : m_root(root)
    {
        for (const QString& folder : {source(), backups(), reader()})
            QDir().mkpath(folder);
        QVERIFY(DataFolder::ensureExists());
        const QString path = DataFolder::databasePath();
        Database::create(path);
        m_emptyDatabase = readFile(path);
        QVERIFY(QFile::remove(path));
        m_classroom = ReliabilitySupport::writeClassroomWithCases(path);
        QVERIFY(writeFile(csv(), u"組別,資產名稱,資產編號,價格,購買日期\n"
                                 u"1,個人電腦,PC-101,\"21,800\",2024-08-01\n"
                                 u"2,個人電腦,PC-102,21800,2024-08-01\n"_s.toUtf8()));
        m_jet = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00\x01", 21) + QByteArray(4075, '\0');
        QVERIFY(writeFile(accessFile(), m_jet));
        m_reader = standInReader(reader(), readerOutputOf(classroomTables()));
    }

    bool canRun(Operation op) const { return !m_reader.isEmpty() || !usesReader(op); }

    // The files as before the operation, and for a maintenance operation the program with the
    // file open, its record set on the second case.
    void setUp(Operation op)
    {
        m_op = op;
        clear(DataFolder::path());
        clear(backups());
        const QString path = DataFolder::databasePath();
        switch (op) {
        case Operation::ImportAccess:
            break;
        case Operation::AccessInPlace:
            QVERIFY(writeFile(path, m_jet));
            break;
        case Operation::BackupOver:
            QVERIFY(writeFile(backupFile(), m_emptyDatabase));
            QVERIFY(writeFile(path, m_classroom));
            break;
        default:
            QVERIFY(writeFile(path, m_classroom));
            break;
        }
        AccessReadProcess::setHelperProgram(m_reader);
        if (!isMaintenance(op))
            return;
        if (op == Operation::SaveInWal) {
            m_walKeeper = std::make_unique<SecondConnection>(path);
            QCOMPARE(m_walKeeper->rows(u"PRAGMA journal_mode = WAL"_s).at(0).at(0).toString(), u"wal"_s);
            // A read opens the WAL, and from then on the connection holds the file in WAL mode.
            QCOMPARE(m_walKeeper->rows(u"SELECT count(*) FROM sqlite_master"_s).size(), std::size_t(1));
        }
        m_db = Database::open(path);
        m_registry = std::make_unique<StatusRegistry>();
        m_cases = std::make_unique<MaintenanceCases>(*m_db, *m_registry);
        m_records = m_db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        m_records->MoveNext();
        if (op == Operation::SaveInWal) {
            QSqlQuery mode(m_db->connection());
            QVERIFY(mode.exec(u"PRAGMA journal_mode"_s) && mode.next());
            QCOMPARE(mode.value(0).toString(), u"wal"_s);
        }
    }

    void tearDown()
    {
        m_records.reset();
        m_cases.reset();
        m_registry.reset();
        m_db.reset();
        m_walKeeper.reset();
        AccessReadProcess::setHelperProgram({});
    }

    // Runs the operation as the user would; true when it reported success.
    bool run()
    {
        m_message.clear();
        if (isMaintenance(m_op)) {
            try {
                using Edit = MaintenanceCases::Edit;
                switch (m_op) {
                case Operation::Append:
                case Operation::SaveInWal:
                    m_cases->save(Edit::Append, DeviceKind::Host, m_records.get(),
                                  caseTexts(7, u"新的故障"_s));
                    break;
                case Operation::Modify:
                    m_cases->save(Edit::Modify, DeviceKind::Host, m_records.get(),
                                  caseTexts(20, u"改過的"_s));
                    break;
                case Operation::ClosingSave:
                    m_cases->save(Edit::Modify, DeviceKind::Host, m_records.get(),
                                  caseTexts(20, u"修好了"_s, u"2026-03-04"_s));
                    break;
                default:
                    m_cases->remove(DeviceKind::Host, *m_records);
                    break;
                }
                return true;
            } catch (const AppError& e) {
                m_message = e.description();
                return false;
            }
        }
        const ToolRun tool = runTool(arguments());
        m_message = tool.err;
        // A failure is the tool's own "failed" status; any other would fail the run after the fault too.
        if (tool.status != 0 && tool.status != 1)
            m_message += u" (status %1)"_s.arg(tool.status);
        return tool.status == 0;
    }

    const QString& message() const { return m_message; }

    State state()
    {
        State state;
        for (const QString& folder : {DataFolder::path(), backups(), source()}) {
            const auto shown = [&](const QString& name) {
                return QDir(m_root).relativeFilePath(folder + u'/' + name).replace(backupTime(), u"<time>"_s);
            };
            for (const QString& name : entriesOf(folder)) {
                const QString path = folder + u'/' + name;
                if (companionOf(name)) {
                    continue;
                } else if (SqliteHeader::isSqliteFile(path)) {
                    // Read first: it rolls back what a failure left, as the next program would.
                    const FaultVfs::Contents contents = FaultVfs::contentsOf(path);
                    if (contents.integrity != u"ok"_s)
                        state.damaged.append(u"%1: %2"_s.arg(shown(name), contents.integrity));
                    state.seen.append(shown(name));
                    // The history row holds the time of its close, which differs between runs.
                    for (const QString& row : contents.rows)
                        state.seen.append(ReliabilitySupport::withoutCloseTime(row));
                } else {
                    state.seen.append(shown(name) + u": "_s + sha1Of(path));
                }
            }
            // After the reading above. A journal it left beside its database holds nothing to roll
            // back (empty, or its header not yet written): SQLite ignores it, and the next save
            // writes over it and removes it. One beside no database is a leftover.
            const QStringList names = entriesOf(folder);
            for (const QString& name : names) {
                const std::optional<QString> database = companionOf(name);
                if (!database || !names.contains(*database))
                    state.exact.append(shown(name) + u": "_s + sha1Of(folder + u'/' + name));
            }
        }
        state.exact.sort();
        if (m_registry) {
            QString statuses;
            for (int n = 1; n <= m_registry->hostStatus.upperBound(); ++n)
                statuses += QString::number(m_registry->hostStatus(n));
            state.seen.append(u"registry: "_s + statuses);
        }
        if (m_records) {
            try {
                state.seen.append(u"current: "_s + m_records->Fields(Schema::FaultCause).Value().toString());
            } catch (const AppError& e) {
                state.seen.append(u"current: none, "_s + e.description());
            }
        }
        return state;
    }

private:
    static bool usesReader(Operation op)
    {
        return op == Operation::ImportAccess || op == Operation::ReplaceByAccess ||
               op == Operation::AccessInPlace;
    }
    static const QRegularExpression& backupTime()
    {
        static const QRegularExpression time(u"[0-9]{8}-[0-9]{6}(-[0-9]+)?"_s);
        return time;
    }
    static void clear(const QString& folder)
    {
        for (const QString& name : entriesOf(folder))
            QVERIFY(QFile::remove(folder + u'/' + name));
    }

    QStringList arguments() const
    {
        switch (m_op) {
        case Operation::ImportAssets:
            return {u"import-assets"_s, u"host"_s, csv()};
        case Operation::ImportAccess:
            return {u"import-access"_s, accessFile()};
        case Operation::ReplaceByAccess:
            return {u"import-access"_s, u"--force"_s, accessFile()};
        case Operation::AccessInPlace:
            return {u"import-access"_s, DataFolder::databasePath()};
        case Operation::Backup:
            return {u"backup"_s, backupFile()};
        default:
            return {u"backup"_s, u"--force"_s, backupFile()};
        }
    }

    QString source() const { return m_root + u"/source"_s; }
    QString backups() const { return m_root + u"/backups"_s; }
    QString reader() const { return m_root + u"/reader"_s; }
    QString csv() const { return source() + u"/hosts.csv"_s; }
    QString accessFile() const { return source() + u"/old.mdb"_s; }
    QString backupFile() const { return backups() + u"/copy.mdb"_s; }

    QString m_root;
    QByteArray m_emptyDatabase;
    QByteArray m_classroom;
    QByteArray m_jet;
    QString m_reader;

    Operation m_op = Operation::Append;
    QString m_message;
    std::unique_ptr<SecondConnection> m_walKeeper;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<StatusRegistry> m_registry;
    std::unique_ptr<MaintenanceCases> m_cases;
    std::unique_ptr<Recordset> m_records;
};

// The first line where two lists part, for a message.
QString firstDifference(const QStringList& before, const QStringList& after)
{
    for (qsizetype i = 0; i < std::max(before.size(), after.size()); ++i) {
        if (before.value(i) != after.value(i))
            return u"line %1: \"%2\" became \"%3\""_s.arg(i + 1).arg(before.value(i), after.value(i));
    }
    return {};
}

// What went wrong in a series of runs, by kind, with the first few cases described.
struct Findings
{
    int injected = 0;
    int reportedSuccess = 0;
    int damaged = 0;
    int changed = 0;
    int failedOnceLifted = 0;
    QStringList cases;

    void note(int& counter, const QString& what)
    {
        ++counter;
        if (cases.size() < 8)
            cases.append(what);
    }

    // After a run with a fault (where says which): it must have reported a failure and left the
    // files sound and as they were before; then, the fault lifted, the same operation must
    // succeed and leave what a clean run left (done).
    void judge(Scene& scene, const QString& where, bool reported, const State& before, const State& done)
    {
        ++injected;
        if (reported)
            note(reportedSuccess, where + u": reported as success"_s);
        const State after = scene.state();
        if (!after.damaged.isEmpty())
            note(damaged, where + u": "_s + after.damaged.join(u"; "_s));
        if (after.exact != before.exact || after.seen != before.seen)
            note(changed, where + u": changed, "_s + firstDifference(before.exact, after.exact) + u" "_s +
                              firstDifference(before.seen, after.seen) + u"; message: "_s + scene.message());
        if (reported)
            return;
        if (!scene.run())
            note(failedOnceLifted, where + u": failed again once lifted: "_s + scene.message());
        else if (scene.state().seen != done.seen)
            note(changed, where + u": once lifted, the operation left something else"_s);
    }

    void add(const Findings& other)
    {
        injected += other.injected;
        reportedSuccess += other.reportedSuccess;
        damaged += other.damaged;
        changed += other.changed;
        failedOnceLifted += other.failedOnceLifted;
    }
};

// The operations whose every changing call is failed in turn.
const std::vector<std::pair<Operation, const char*>>& operations()
{
    static const std::vector<std::pair<Operation, const char*>> all{
        {Operation::Append, "save"},
        {Operation::Modify, "save over a case"},
        {Operation::ClosingSave, "closing save"},
        {Operation::Delete, "delete"},
        {Operation::SaveInWal, "save, file kept in WAL"},
        {Operation::ImportAssets, "import-assets"},
        // With --force, or in place, the SQLite side is the same write of a new file; they part
        // only where the file is put in its place (everyPlacingStepIsRefused).
        {Operation::ImportAccess, "import-access"},
        {Operation::Backup, "backup"},
    };
    return all;
}

QString callName(FaultVfs::Call call)
{
    static const QStringList names{u"write"_s, u"sync"_s, u"truncate"_s, u"delete"_s};
    return names.at(static_cast<int>(call));
}

QString kindName(FaultVfs::FileKind kind)
{
    static const QStringList names{u"main db"_s, u"journal"_s, u"wal"_s, u"temp"_s};
    return names.at(static_cast<int>(kind));
}

// The changing calls an operation makes, by call and by file, as "18: write 12, sync 5, delete 1;
// main db 4, journal 14".
QString profile(const FaultVfs& vfs)
{
    QStringList calls;
    for (int c = 0; c < FaultVfs::callKinds; ++c) {
        if (const int n = vfs.changes(FaultVfs::Call(c)))
            calls.append(u"%1 %2"_s.arg(callName(FaultVfs::Call(c))).arg(n));
    }
    QStringList files;
    for (int k = 0; k < FaultVfs::fileKinds; ++k) {
        if (const int n = vfs.changes(FaultVfs::FileKind(k)))
            files.append(u"%1 %2"_s.arg(kindName(FaultVfs::FileKind(k))).arg(n));
    }
    return u"%1: %2; %3"_s.arg(vfs.changes()).arg(calls.join(u", "_s), files.join(u", "_s));
}

} // namespace

Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(FaultVfs::Failure)

class TestIoFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        m_vfs = &FaultVfs::install();
        m_home = std::make_unique<TemporaryDataHome>();
        m_scene = std::make_unique<Scene>(m_home->root());
    }

    void cleanupTestCase()
    {
        m_scene.reset();
        m_home.reset();
        for (const auto& [op, name] : operations()) {
            if (m_profiles.count(op))
                qInfo("%s: %s changing calls", name, qPrintable(m_profiles.at(op)));
        }
        QStringList byCall;
        for (int c = 0; c < FaultVfs::callKinds; ++c)
            byCall.append(u"%1 %2"_s.arg(callName(FaultVfs::Call(c))).arg(m_byCall[std::size_t(c)]));
        QStringList byKind;
        for (int k = 0; k < FaultVfs::fileKinds; ++k)
            byKind.append(u"%1 %2"_s.arg(kindName(FaultVfs::FileKind(k))).arg(m_byKind[std::size_t(k)]));
        qInfo("%d faults injected (%s; %s), %d corrupt, %d reported as success, %d changed the data, "
              "%d failed again once lifted",
              m_total.injected, qPrintable(byCall.join(u", "_s)), qPrintable(byKind.join(u", "_s)),
              m_total.damaged, m_total.reportedSuccess, m_total.changed, m_total.failedOnceLifted);
        qInfo("%d refusals of a placing step, %d reported as success, %d changed the data, %d failed again "
              "once lifted",
              m_placing.injected, m_placing.reportedSuccess, m_placing.changed, m_placing.failedOnceLifted);
    }

    void everyChangingCallFails_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::addColumn<FaultVfs::Failure>("failure");
        QTest::addColumn<bool>("sticky");
        for (const auto& [op, name] : operations()) {
            for (const bool sticky : {false, true}) {
                const char* how = sticky ? "from then on" : "once";
                QTest::addRow("%s, I/O error %s", name, how) << op << FaultVfs::Failure::IoError << sticky;
                QTest::addRow("%s, disk full %s", name, how) << op << FaultVfs::Failure::DiskFull << sticky;
            }
        }
    }

    void everyChangingCallFails()
    {
        QFETCH(Operation, op);
        QFETCH(FaultVfs::Failure, failure);
        QFETCH(bool, sticky);
        if (!m_scene->canRun(op))
            QSKIP("no stand-in Access reader here");

        // A clean run first: how many changing calls the operation makes, and what it leaves.
        m_scene->setUp(op);
        m_vfs->reset();
        QVERIFY2(m_scene->run(), qPrintable(m_scene->message()));
        const int calls = m_vfs->changes();
        m_profiles[op] = profile(*m_vfs);
        const State done = m_scene->state();
        m_scene->tearDown();
        QVERIFY(calls > 0);
        QVERIFY2(done.damaged.isEmpty(), qPrintable(done.damaged.join(u'\n')));

        Findings found;
        for (int n = 1;; ++n) {
            m_scene->setUp(op);
            const State before = m_scene->state();
            m_vfs->reset();
            m_vfs->failChange(n, failure, sticky);
            const bool reported = m_scene->run();
            const bool fired = m_vfs->faultFired();
            const FaultVfs::Call call = m_vfs->firedCall();
            const FaultVfs::FileKind kind = m_vfs->firedKind();
            m_vfs->reset();
            if (!fired) {
                // Past the last call: the operation goes through untouched.
                QVERIFY2(reported, qPrintable(m_scene->message()));
                QCOMPARE(n, calls + 1);
                QCOMPARE(m_scene->state().seen, done.seen);
                m_scene->tearDown();
                break;
            }
            ++m_byCall[std::size_t(call)];
            ++m_byKind[std::size_t(kind)];
            const QString where =
                u"call %1 of %2 (a %3 of the %4)"_s.arg(n).arg(calls).arg(callName(call), kindName(kind));
            found.judge(*m_scene, where, reported, before, done);
            m_scene->tearDown();
        }
        m_total.add(found);
        QVERIFY2(found.cases.isEmpty(), qPrintable(found.cases.join(u'\n')));
    }

    // The steps outside SQLite that put a finished file in its place (keeping the old one under
    // a second name, replacing, renaming into place), refused in turn.
    void everyPlacingStepIsRefused_data()
    {
        QTest::addColumn<Operation>("op");
        QTest::newRow("import-access") << Operation::ImportAccess;
        QTest::newRow("import-access --force") << Operation::ReplaceByAccess;
        QTest::newRow("import-access in place") << Operation::AccessInPlace;
        QTest::newRow("backup") << Operation::Backup;
        QTest::newRow("backup --force") << Operation::BackupOver;
    }

    void everyPlacingStepIsRefused()
    {
        QFETCH(Operation, op);
        if (!m_scene->canRun(op))
            QSKIP("no stand-in Access reader here");
        int steps = 0;
        int refuseAt = 0;
        bool refused = false;
        FilePlacement::setRefusalForTests([&](FilePlacement::Step) {
            ++steps;
            refused = refused || steps == refuseAt;
            return steps == refuseAt;
        });
        const auto cleanUp = qScopeGuard([] { FilePlacement::setRefusalForTests({}); });

        m_scene->setUp(op);
        QVERIFY2(m_scene->run(), qPrintable(m_scene->message()));
        const int count = steps;
        const State done = m_scene->state();
        m_scene->tearDown();
        QVERIFY(count > 0);

        Findings found;
        for (int n = 1; n <= count; ++n) {
            m_scene->setUp(op);
            const State before = m_scene->state();
            steps = 0;
            refuseAt = n;
            refused = false;
            const bool reported = m_scene->run();
            refuseAt = 0;
            QVERIFY(refused);
            const QString where = u"step %1 of %2"_s.arg(n).arg(count);
            found.judge(*m_scene, where, reported, before, done);
            m_scene->tearDown();
        }
        m_placing.add(found);
        QVERIFY2(found.cases.isEmpty(), qPrintable(found.cases.join(u'\n')));
    }

private:
    FaultVfs* m_vfs = nullptr;
    std::unique_ptr<TemporaryDataHome> m_home;
    std::unique_ptr<Scene> m_scene;
    Findings m_total;
    Findings m_placing;
    std::map<Operation, QString> m_profiles;
    std::array<int, FaultVfs::callKinds> m_byCall{};
    std::array<int, FaultVfs::fileKinds> m_byKind{};
};

QTEST_GUILESS_MAIN(TestIoFaults)
#include "test_io_faults.moc"
