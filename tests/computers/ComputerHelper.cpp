// computer_helper FOLDER NAME ROUNDS GROUPS SEED: one of several computers keeping one classroom.
// Takes ROUNDS steps through the host cases of the groups 1 to GROUPS as the maintenance window
// takes them: a group without an open case gets one appended (its fault cause NAME-round), an
// open case is modified, closed by a fix date or deleted, each from the record as this computer
// read it. Says "made CAUSE" for every case it appended, and at the end how each kind of step came
// out; exits 0 unless a step failed in a way no other computer's work explains.
#include "cases/MaintenanceCases.h"
#include "cases/StatusRegistry.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <cstdio>
#include <map>

using namespace Qt::Literals::StringLiterals;

namespace {

void say(const QString& line)
{
    std::fputs(qPrintable(line + u'\n'), stdout);
    std::fflush(stdout);
}

QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().toString(u"yyyy/MM/dd"_s);
    return value.isNull() ? QString() : value.toString();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6)
        return 2;
    DataFolder::setPathForTests(args.at(1));
    const QString name = args.at(2);
    const int rounds = args.at(3).toInt();
    const int groups = args.at(4).toInt();
    QRandomGenerator random(args.at(5).toUInt());
    const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
    std::map<QString, int> outcomes;
    try {
        std::unique_ptr<Database> db = Database::openClassroom();
        db->setBusyTimeout(30000);
        StatusRegistry registry;
        MaintenanceCases cases(*db, registry);
        using Edit = MaintenanceCases::Edit;
        using Result = MaintenanceCases::SaveResult;
        for (int round = 1; round <= rounds; ++round) {
            const int group = random.bounded(1, groups + 1);
            std::unique_ptr<Recordset> rs = db->OpenRecordset(hosts);
            try {
                // A record another computer removes meanwhile is said to be gone when it is read.
                while (!rs->Eof() && rs->Fields(Schema::GroupNumber).Value().toInt() != group)
                    rs->MoveNext();
                if (rs->Eof()) {
                    const QString cause = u"%1-%2"_s.arg(name).arg(round);
                    const MaintenanceCases::Texts texts{
                        QString::number(group), u"2026/12/01"_s, cause, {}, {}, {}, {}};
                    const Result result = cases.save(Edit::Append, DeviceKind::Host, rs.get(), texts);
                    if (result == Result::Stored)
                        say(u"made "_s + cause);
                    ++outcomes[result == Result::Stored ? u"appended"_s : u"append refused"_s];
                    continue;
                }
                const MaintenanceCases::ShownRecord shown = MaintenanceCases::shownRecord(*rs);
                MaintenanceCases::Texts texts;
                for (int i = 0; i < MaintenanceCases::fieldCount; ++i)
                    texts[std::size_t(i)] = textOf(shown.values[std::size_t(i)]);
                const int step = random.bounded(3);
                if (step == 2) {
                    cases.remove(DeviceKind::Host, *rs);
                    ++outcomes[u"deleted"_s];
                    continue;
                }
                if (step == 0) {
                    texts[3] = u"2026/12/02"_s;
                    texts[4] = u"%1 看過 %2"_s.arg(name).arg(round);
                } else {
                    texts[5] = u"2026/12/03"_s;
                }
                const Result result = cases.save(Edit::Modify, DeviceKind::Host, rs.get(), texts, shown);
                ++outcomes[result == Result::Stored             ? u"modified"_s
                           : result == Result::Closed           ? u"closed"_s
                           : result == Result::ChangedElsewhere ? u"changed elsewhere"_s
                                                                : u"refused"_s];
            } catch (const MaintenanceCases::AfterCommit& e) {
                // Committed: only standing on the record afterwards failed.
                ++outcomes[u"after commit"_s];
                std::fputs(qPrintable(u"after commit: "_s + e.description() + u'\n'), stderr);
            } catch (const AppError& e) {
                // Another computer removed the record first: the step is refused, nothing written.
                if (e.number() != ErrorNumber::RecordDeleted && e.number() != ErrorNumber::NoCurrentRecord)
                    throw;
                ++outcomes[u"gone elsewhere"_s];
            }
        }
    } catch (const AppError& e) {
        std::fputs(qPrintable(u"failed: "_s + e.description() + u'\n'), stderr);
        return 1;
    }
    QStringList counts;
    for (const auto& [outcome, count] : outcomes)
        counts.append(u"%1 %2"_s.arg(outcome).arg(count));
    say(u"done: "_s + counts.join(u", "_s));
    return 0;
}
