/*
 * Sets up one test's classroom and drives its window: the constructor lays down the database and
 * then the pictures, addCase() stores rows, create() opens the database and builds the window on
 * it, and start() goes on to load and activate that window. form(), database() and comeBack() need
 * create() to have run, because both pointers are empty until then. A setup failure is recorded
 * with QTest::qFail, which does not leave the constructor.
 */
#include "ClassroomFixture.h"

#include "TestEngine.h"
#include "assets/MapPictures.h"
#include "controls/PictureBox.h"
#include "storage/DataFolder.h"

#include <QFileInfo>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

bool activateWindow(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

ClassroomFixture::ClassroomFixture()
{
    QString why;
    if (!TestEngine::makeClassroom(&why))
        QTest::qFail(qPrintable(u"no classroom: "_s + why), __FILE__, __LINE__);
    const QStringList failed = Artwork::writeMissingPictures(DataFolder::path());
    if (!failed.isEmpty())
        QTest::qFail(qPrintable(u"pictures not written: "_s + failed.join(u", "_s)), __FILE__, __LINE__);
}

ClassroomFixture::~ClassroomFixture()
{
    // The window was built on *m_db, so it goes before the database does; m_home is destroyed
    // after this body and so outlasts all three.
    m_other.reset();
    m_form.reset();
    m_db.reset();
}

bool ClassroomFixture::addCase(DeviceKind kind, const QVariant& group, const QVariant& faultCause,
                               const QVariant& maintenanceNote, const QVariant& faultDate)
{
    SecondConnection second;
    // The table name is one of the six fixed names; every value is bound.
    const QString sql = u"INSERT INTO \"%1\" (\"%2\", \"%3\", \"%4\", \"%5\") VALUES (?, ?, ?, ?)"_s.arg(
        Schema::maintenanceTable(kind), Schema::GroupNumber, Schema::FaultDate, Schema::FaultCause,
        Schema::MaintenanceNote);
    return second.exec(sql, {group, faultDate, faultCause, maintenanceNote});
}

MainWindow& ClassroomFixture::create()
{
    m_db = Database::openClassroom();
    m_form = std::make_unique<MainWindow>(*m_db, registry);
    return *m_form;
}

bool ClassroomFixture::start()
{
    create();
    m_form->load();
    return activateWindow(m_form.get());
}

bool ClassroomFixture::comeBack()
{
    // Built on the first call and then only hidden, so later calls show the same Form again.
    if (!m_other) {
        m_other = std::make_unique<Form>();
        m_other->resize(200, 100);
    }
    if (!activateWindow(m_other.get()))
        return false;
    m_other->hide();
    return activateWindow(m_form.get());
}

QString ClassroomFixture::shownFile(const PictureBox* picture)
{
    return picture->sourceFile().isEmpty() ? QString() : QFileInfo(picture->sourceFile()).fileName();
}
