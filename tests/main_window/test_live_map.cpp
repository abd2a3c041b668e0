// The map follows the commits of other programs and computers while it is shown: a case stored,
// closed or removed elsewhere shows within a second without a click, and is held back while the
// asset grid covers the map.
#include "ClassroomFixture.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "controls/PictureBox.h"
#include "storage/Recordset.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString inOrder = u"pc04.ico"_s;
const QString faulty = u"broken01.ico"_s;
const QString maintenance = u"maintain01.ico"_s;

// Another computer (or program) on the same classroom: a connection of its own.
class OtherComputer
{
public:
    OtherComputer() : m_db(Database::openClassroom()) {}

    void addCase(DeviceKind kind, int group, const QString& cause, const QVariant& note = QVariant())
    {
        Database::WriteTransaction transaction(*m_db);
        std::unique_ptr<Recordset> rs = m_db->OpenRecordset(Schema::maintenanceTable(kind));
        rs->AddNew();
        rs->Fields(Schema::GroupNumber).setValue(QString::number(group));
        rs->Fields(Schema::FaultCause).setValue(cause);
        rs->Fields(Schema::MaintenanceNote).setValue(note);
        rs->Update();
        transaction.commit();
    }

    void removeCasesOf(DeviceKind kind, int group)
    {
        Database::WriteTransaction transaction(*m_db);
        std::unique_ptr<Recordset> rs = m_db->OpenRecordset(Schema::maintenanceTable(kind));
        while (!rs->Eof()) {
            if (rs->Fields(Schema::GroupNumber).Value().toInt() == group)
                rs->Delete();
            rs->MoveNext();
        }
        transaction.commit();
    }

private:
    std::unique_ptr<Database> m_db;
};

} // namespace

class TestLiveMap : public QObject
{
    Q_OBJECT

private slots:
    void anotherCommitShowsWithoutAClick()
    {
        ClassroomFixture classroom;
        QVERIFY(classroom.addCase(DeviceKind::Host, 4, u"不開機"_s, QVariant()));
        QVERIFY(classroom.start());
        MainWindow& form = classroom.form();
        const auto seat = [&form](int n) { return ClassroomFixture::shownFile(form.seatPicture(n - 1)); };
        QCOMPARE(seat(4), faulty);

        OtherComputer other;
        other.addCase(DeviceKind::Monitor, 9, u"閃爍"_s, u"送修"_s);
        QTRY_COMPARE_WITH_TIMEOUT(seat(9), maintenance, 1500);
        // A case closed elsewhere takes its status with it.
        other.removeCasesOf(DeviceKind::Host, 4);
        QTRY_COMPARE_WITH_TIMEOUT(seat(4), inOrder, 1500);
        QCOMPARE(seat(9), maintenance);
    }

    void theAssetGridHoldsTheRefreshBackUntilItCloses()
    {
        ClassroomFixture classroom;
        QVERIFY(classroom.start());
        MainWindow& form = classroom.form();
        form.assetDetailClicked();
        QVERIFY(form.assetGrid()->isVisible());
        OtherComputer other;
        other.addCase(DeviceKind::Host, 12, u"藍屏"_s);
        QTest::qWait(1200);
        QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(11)), inOrder);
        form.assetGridClicked();
        QCOMPARE(ClassroomFixture::shownFile(form.seatPicture(11)), faulty);
    }
};

QTEST_MAIN(TestLiveMap)
#include "test_live_map.moc"
