// Another program changes the file under the open maintenance window: the user's next step gets a
// message, the window reads the file again and shows what it holds, and the program goes on; it
// ends, leaving the file as it was, only when the file can no longer be read at all. No failure
// ever reaches the application's last resort.
#include "MaintenanceWindowFixture.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "cases/MaintenanceCases.h"
#include "controls/Application.h"
#include "controls/CommandButton.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"

#include <QtTest>
#include <atomic>
#include <thread>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace {

enum Change { RecordDeleted, TableEmptied, ColumnDropped };
enum Action { ClickHost, ModifyAndSave, Delete, TypeNine };

const QString hosts = Schema::quotedName(Schema::maintenanceTable(DeviceKind::Host));

QStringList changeSql(Change change)
{
    switch (change) {
    case RecordDeleted:
        return {u"DELETE FROM %1 WHERE %2 = 4"_s.arg(hosts, Schema::quotedName(Schema::GroupNumber))};
    case TableEmptied:
        return {u"DELETE FROM %1"_s.arg(hosts)};
    case ColumnDropped:
        return {u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(hosts, Schema::quotedName(Schema::MaintenanceNote))};
    }
    return {};
}

// Another computer at work on the same classroom, on a thread and a Database of its own: it
// modifies host 4's case through the case service, as a teacher there would, again and again
// until the case is gone from the table or it is stopped.
class OtherComputer
{
public:
    ~OtherComputer() { stop(); }

    void start()
    {
        m_thread = std::thread([this] { run(); });
    }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    int saves() const { return m_saves; }
    QString failure() const { return m_failure; } // once stopped

private:
    void run()
    {
        try {
            const std::unique_ptr<Database> db = Database::openClassroom();
            StatusRegistry registry;
            MaintenanceCases cases(*db, registry);
            for (int n = 1; !m_stop; ++n) {
                try {
                    const std::unique_ptr<Recordset> records =
                        db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
                    records->FindFirst(Schema::GroupNumber, 4);
                    if (records->NoMatch())
                        return;
                    const MaintenanceCases::ShownRecord shown = MaintenanceCases::shownRecord(*records);
                    const MaintenanceCases::Texts texts{u"4"_s, {}, u"elsewhere %1"_s.arg(n), {}, {}, {}, {}};
                    if (cases.save(MaintenanceCases::Edit::Modify, DeviceKind::Host, records.get(), texts,
                                   shown) == MaintenanceCases::SaveResult::Stored)
                        ++m_saves;
                } catch (const AppError& e) {
                    // The case closed between the look and the save: said so, nothing written.
                    if (e.number() == ErrorNumber::RecordDeleted ||
                        e.number() == ErrorNumber::NoCurrentRecord)
                        return;
                    throw;
                }
                // A teacher's pace, unevenly: the window's steps fall between the saves.
                std::this_thread::sleep_for(std::chrono::milliseconds(n % 7));
            }
        } catch (const AppError& e) {
            m_failure = e.description();
        }
    }

    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_saves{0};
    QString m_failure;
};

} // namespace

class OutsideChanges : public QObject
{
    Q_OBJECT

private slots:
    void theWindowReadsTheFileAgain_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<int>("action");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<int>("kind");      // shown afterwards
        QTest::addColumn<QString>("cause"); // box 2 afterwards

        QTest::newRow("record deleted, click")
            << int(RecordDeleted) << int(ClickHost) << true << 0 << u"host 9"_s;
        QTest::newRow("record deleted, save")
            << int(RecordDeleted) << int(ModifyAndSave) << true << 0 << u"host 9"_s;
        QTest::newRow("record deleted, delete")
            << int(RecordDeleted) << int(Delete) << true << 0 << u"host 9"_s;
        QTest::newRow("record deleted, lookup")
            << int(RecordDeleted) << int(TypeNine) << false << 0 << u"host 9"_s;
        QTest::newRow("table emptied, click")
            << int(TableEmptied) << int(ClickHost) << false << -1 << QString();
        QTest::newRow("table emptied, save")
            << int(TableEmptied) << int(ModifyAndSave) << true << 1 << u"monitor 2"_s;
        QTest::newRow("table emptied, delete")
            << int(TableEmptied) << int(Delete) << true << 1 << u"monitor 2"_s;
    }

    void theWindowReadsTheFileAgain()
    {
        QFETCH(int, change);
        QFETCH(int, action);
        QFETCH(bool, fails);
        QFETCH(int, kind);
        QFETCH(QString, cause);
        Application::resetFailureRecord();
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.add(DeviceKind::Monitor, {Case{2, {}, u"monitor 2"_s}}));
        QVERIFY(f.open());
        QCOMPARE(f.boxes().at(2), u"host 4"_s);
        {
            SecondConnection other;
            for (const QString& sql : changeSql(static_cast<Change>(change)))
                QVERIFY(other.exec(sql));
        }

        act(f, static_cast<Action>(action));

        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(Application::endStatus(), 0);
        const qsizetype questions = action == Delete ? 1 : 0;
        QCOMPARE(f.messages.size() - questions, fails ? 1 : 0);
        QVERIFY(!f->isAppending() && !f->isModifying());
        QVERIFY(!f.database().inTransaction());
        QCOMPARE(f.selectedKind(), kind);
        QCOMPARE(f.boxes().at(2), cause);
        // The window is usable again: it saves what the user appends next.
        f.click(f->appendButton());
        f.clickOption(0);
        f.type(0, u"12"_s);
        f.type(1, u"2026-03-01"_s);
        f.click(f->saveButton());
        QCOMPARE(f.messages.size() - questions, fails ? 1 : 0);
        QCOMPARE(f.registry.hostStatus(12), qint16(Faulty));
        SecondConnection check;
        QCOMPARE(check
                     .rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(Schema::quotedName(Schema::GroupNumber),
                                                                     hosts))
                     .back()
                     .at(0)
                     .toLongLong(),
                 12);
    }

    // A column the window reads is gone: the window cannot show any host record, so after the
    // message the program ends, and the file holds nothing the user did not ask for.
    void aFileThatCannotBeReadEndsTheProgram_data()
    {
        QTest::addColumn<int>("action");
        QTest::newRow("click") << int(ClickHost);
        QTest::newRow("save") << int(ModifyAndSave);
        QTest::newRow("delete") << int(Delete);
        QTest::newRow("lookup") << int(TypeNine);
    }

    void aFileThatCannotBeReadEndsTheProgram()
    {
        QFETCH(int, action);
        Application::resetFailureRecord();
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.open());
        {
            SecondConnection other;
            for (const QString& sql : changeSql(ColumnDropped))
                QVERIFY(other.exec(sql));
        }
        const QByteArray before = TestEngine::classroomState();

        act(f, static_cast<Action>(action));

        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(Application::endStatus(), Application::failureExitStatus);
        QVERIFY(!f.messages.isEmpty());
        QVERIFY2(f.messages.last().prompt.contains(Schema::MaintenanceNote),
                 qPrintable(f.messages.last().prompt));
        QCOMPARE(f.messages.last().icon, MessageService::Icon::Critical);
        QVERIFY(!f.database().inTransaction());
        if (action != Delete) {
            QCOMPARE(TestEngine::classroomState(), before);
            return;
        }
        // The delete the user confirmed was made; showing what is left is what failed.
        SecondConnection check;
        const auto left =
            check.rows(u"SELECT %1 FROM %2"_s.arg(Schema::quotedName(Schema::GroupNumber), hosts));
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(left.at(0).at(0).toLongLong(), 9);
    }

    // Another program holding the file (on the server the table) for the moment is no reason to
    // end: the messages say so, and once it lets go the same step works.
    void aFileHeldForTheMomentIsReadAgainLater()
    {
        Application::resetFailureRecord();
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.open());
        f.database().setBusyTimeout(50);
        {
            SecondConnection other;
            QVERIFY(TestEngine::holdTable(other.db(), Schema::maintenanceTable(DeviceKind::Host)));
            act(f, TypeNine);
            QVERIFY(other.exec(u"ROLLBACK"_s));
        }
        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(Application::endStatus(), 0);
        QVERIFY(!f.messages.isEmpty());
        for (const MessageService::Request& m : f.messages)
            QVERIFY2(m.prompt.contains(u"資料庫正被其他程式使用中"_s), qPrintable(m.prompt));

        f.messages.clear();
        act(f, TypeNine);
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(f.boxes().at(2), u"host 9"_s);
    }

    // Another program writes the record the user is modifying: the save does not write over it
    // unseen. The window shows what is stored now and says what was typed; a change of another
    // record, or a delete, is no conflict (the history keeps the record as the file holds it).
    void aRecordChangedMeanwhileIsNotWrittenOver_data()
    {
        QTest::addColumn<QString>("otherSql");
        QTest::addColumn<QString>("typedDate"); // box 5, the fix date: empty for a plain save
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QStringList>("causes"); // the host table's causes afterwards
        const QString cause = Schema::quotedName(Schema::FaultCause);
        const QString group = Schema::quotedName(Schema::GroupNumber);
        const QString changeFour =
            u"UPDATE %1 SET %2 = 'fan replaced' WHERE %3 = 4"_s.arg(hosts, cause, group);
        QTest::newRow("same record, save")
            << changeFour << QString() << true << QStringList{u"fan replaced"_s, u"host 9"_s};
        QTest::newRow("same record, closing save")
            << changeFour << u"2026-12-18"_s << true << QStringList{u"fan replaced"_s, u"host 9"_s};
        QTest::newRow("same values written again")
            << u"UPDATE %1 SET %2 = %2 WHERE %3 = 4"_s.arg(hosts, cause, group) << QString() << false
            << QStringList{u"host 4 checked"_s, u"host 9"_s};
        QTest::newRow("another record")
            << u"UPDATE %1 SET %2 = 'other' WHERE %3 = 9"_s.arg(hosts, cause, group) << QString() << false
            << QStringList{u"host 4 checked"_s, u"other"_s};
    }

    void aRecordChangedMeanwhileIsNotWrittenOver()
    {
        QFETCH(QString, otherSql);
        QFETCH(QString, typedDate);
        QFETCH(bool, refused);
        QFETCH(QStringList, causes);
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.open());
        f.click(f->modifyButton());
        f.type(2, u" checked"_s);
        if (!typedDate.isEmpty())
            f.type(5, typedDate);
        {
            SecondConnection other;
            QVERIFY(other.exec(otherSql));
        }
        f.click(f->saveButton());

        QCOMPARE(Application::lastResortCount(), 0);
        QCOMPARE(f.messages.size(), refused ? 1 : 0);
        QVERIFY(!f->isModifying());
        QVERIFY(!f.database().inTransaction());
        SecondConnection check;
        QStringList stored;
        for (const auto& row : check.rows(
                 u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(Schema::quotedName(Schema::FaultCause), hosts)))
            stored.append(row.at(0).toString());
        QCOMPARE(stored, causes);
        if (!refused)
            return;
        const QString prompt = f.messages.at(0).prompt;
        QVERIFY2(prompt.contains(u"已經被其他程式（或另一部電腦）改過了"_s), qPrintable(prompt));
        QVERIFY2(prompt.contains(u"故障原因：host 4 checked"_s), qPrintable(prompt));
        if (!typedDate.isEmpty())
            QVERIFY2(prompt.contains(u"修復日期："_s + typedDate), qPrintable(prompt));
        QCOMPARE(f.boxes().at(2), u"fan replaced"_s);
        QCOMPARE(check.rows(u"SELECT count(*) FROM %1"_s.arg(Schema::quotedName(Schema::historyTable())))
                     .at(0)
                     .at(0)
                     .toLongLong(),
                 0);

        // Begun again from what is stored now, the same modification is saved.
        f.messages.clear();
        f.click(f->modifyButton());
        f.type(2, u" again"_s);
        f.click(f->saveButton());
        QVERIFY(f.messages.isEmpty());
        QCOMPARE(check
                     .rows(u"SELECT %1 FROM %2 ORDER BY rowid"_s.arg(Schema::quotedName(Schema::FaultCause),
                                                                     hosts))
                     .at(0)
                     .at(0)
                     .toString(),
                 u"fan replaced again"_s);
    }

    // A delete after another program changed the record keeps the record as the file holds it
    // in the history, once: no case is lost and none kept twice.
    void aDeleteKeepsWhatAnotherProgramWrote()
    {
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.open());
        {
            SecondConnection other;
            QVERIFY(other.exec(u"UPDATE %1 SET %2 = 'fan replaced' WHERE %3 = 4"_s.arg(
                hosts, Schema::quotedName(Schema::FaultCause), Schema::quotedName(Schema::GroupNumber))));
        }
        f.click(f->deleteButton());
        QCOMPARE(f.messages.size(), 1); // the question only
        SecondConnection check;
        const auto kept = check.rows(u"SELECT %1 FROM %2"_s.arg(Schema::quotedName(Schema::FaultCause),
                                                                Schema::quotedName(Schema::historyTable())));
        QCOMPARE(kept.size(), std::size_t(1));
        QCOMPARE(kept.at(0).at(0).toString(), u"fan replaced"_s);
        QCOMPARE(check.rows(u"SELECT count(*) FROM %1"_s.arg(hosts)).at(0).at(0).toLongLong(), 1);
    }

    // A closing save or a delete in the window while another computer modifies the same case
    // again and again: whoever commits first, the case is kept once, in the table or in the
    // history, never in both, never twice, never in neither. A closing save begun from what the
    // other computer changed since is refused; made again from what is stored then, it may go
    // through between two of the other's saves, and once the other stops it does.
    void aCloseRacingAnotherComputersChangesKeepsTheCaseOnce_data()
    {
        QTest::addColumn<bool>("deleting");
        QTest::newRow("closing save") << false;
        QTest::newRow("delete") << true;
    }

    void aCloseRacingAnotherComputersChangesKeepsTheCaseOnce()
    {
        QFETCH(bool, deleting);
#ifdef Q_OS_WIN
        QSKIP("under Wine two connections of one process do not keep each other out of the file "
              "(test_several_computers races programs of their own)");
#endif
        Application::resetFailureRecord();
        MaintenanceWindowFixture f;
        QVERIFY(f.add(DeviceKind::Host, {Case{4, {}, u"host 4"_s}, Case{9, {}, u"host 9"_s}}));
        QVERIFY(f.open());
        const auto keptOf4 = [] {
            SecondConnection check;
            const QString group = Schema::quotedName(Schema::GroupNumber);
            const auto count = [&](const QString& table) {
                return check.rows(u"SELECT count(*) FROM %1 WHERE %2 = 4"_s.arg(table, group))
                    .at(0)
                    .at(0)
                    .toLongLong();
            };
            return std::pair(count(hosts), count(Schema::quotedName(Schema::historyTable())));
        };
        const auto refused = [&] {
            return f.messages.size() == 1 &&
                   f.messages.at(0).prompt.contains(u"已經被其他程式（或另一部電腦）改過了"_s);
        };

        OtherComputer other;
        other.start();
        QTRY_VERIFY(other.saves() > 0);
        for (int attempt = 0; attempt < 20; ++attempt) {
            f.messages.clear();
            if (deleting) {
                f.click(f->deleteButton());
            } else {
                f.click(f->modifyButton());
                f.type(5, u"2026-12-18"_s);
                f.click(f->saveButton());
            }
            const auto [open, closed] = keptOf4();
            QCOMPARE(open + closed, 1);
            if (closed == 1 || deleting)
                break;
            QVERIFY2(refused(), qPrintable(f.messages.value(0).prompt));
        }
        other.stop();
        QVERIFY2(other.failure().isEmpty(), qPrintable(other.failure()));
        QCOMPARE(Application::lastResortCount(), 0);
        QVERIFY(!f.database().inTransaction());
        // Once the other has stopped, the window shows what it stored last after one more refusal
        // at the most, and the close goes through.
        for (int attempt = 0; attempt < 2 && keptOf4().second == 0; ++attempt) {
            f.messages.clear();
            f.click(f->modifyButton());
            f.type(5, u"2026-12-18"_s);
            f.click(f->saveButton());
            QVERIFY2(f.messages.isEmpty() || refused(), qPrintable(f.messages.value(0).prompt));
        }
        QCOMPARE(keptOf4(), std::pair(0LL, 1LL));
    }

private:
    static void act(MaintenanceWindowFixture& f, Action action)
    {
        switch (action) {
        case ClickHost:
            // From another kind, so that the click chooses the hosts again.
            f.clickOption(1);
            f.clickOption(0);
            break;
        case ModifyAndSave:
            f.click(f->modifyButton());
            f.type(2, u" checked"_s);
            f.click(f->saveButton());
            break;
        case Delete:
            f.click(f->deleteButton());
            break;
        case TypeNine:
            f.type(0, u"9"_s, true);
            break;
        }
    }
};

int main(int argc, char** argv)
{
    Application app(argc, argv);
    OutsideChanges test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_outside_changes.moc"
