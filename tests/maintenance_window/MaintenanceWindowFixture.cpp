#include "MaintenanceWindowFixture.h"

#include "TestEngine.h"
#include "controls/CommandButton.h"
#include "controls/DataControl.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"
#include "storage/ValueConversion.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

MainStandIn::MainStandIn()
{
    // 10680 by 8550 is 15 times 712 by 570, the pixel size the map test expects of the real main
    // window.
    setCaption(u"Form1"_s);
    setClientSize(10680, 8550);
}

MaintenanceWindowFixture::MaintenanceWindowFixture()
{
    QString why;
    // qFail() records the failure but does not by itself leave the constructor or the test
    // function.
    if (!TestEngine::makeClassroom(&why))
        QTest::qFail(qPrintable(u"no classroom: "_s + why), __FILE__, __LINE__);
    // Answering at once keeps a test from waiting at a message box. The handler holds this
    // fixture's address, so the destructor has to take it out again.
    MessageService::setHandler([this](const MessageService::Request& request) {
        messages.append(request);
        return MessageService::Answer::Ok;
    });
}

MaintenanceWindowFixture::~MaintenanceWindowFixture()
{
    // The handler goes first, as it writes into this object. The window goes before the database
    // it was given by reference.
    MessageService::setHandler({});
    m_form.reset();
    m_db.reset();
}

bool MaintenanceWindowFixture::add(DeviceKind kind, const QList<Case>& cases)
{
    SecondConnection second;
    // Seven placeholders for the seven values of a Case, whose order has to match
    // maintenanceFields().
    const QString sql = u"INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)"_s.arg(
        Schema::quotedName(Schema::maintenanceTable(kind)), Schema::maintenanceFields().join(u", "_s));
    for (const Case& c : cases) {
        if (!second.exec(sql, c.values))
            return false;
    }
    return true;
}

bool MaintenanceWindowFixture::replace(DeviceKind kind, const QList<Case>& cases)
{
    {
        // The block ends this connection before add() opens its own.
        SecondConnection second;
        if (!second.exec(u"DELETE FROM %1"_s.arg(Schema::quotedName(Schema::maintenanceTable(kind)))))
            return false;
    }
    return add(kind, cases);
}

MaintenanceWindow& MaintenanceWindowFixture::create()
{
    // Built once: later calls return the same window, so a reference to it stays valid for the
    // fixture's life.
    if (!m_form) {
        m_db = Database::openClassroom();
        m_form = std::make_unique<MaintenanceWindow>(*m_db, registry, &m_main);
    }
    return *m_form;
}

bool MaintenanceWindowFixture::open()
{
    // The maintenance window is opened by a button of the main window, so that window is there
    // and active first (after "end &E" its activation may still be on the way).
    if (!m_main.isVisible() ? !showMain() : !QTest::qWaitForWindowActive(&m_main))
        return false;
    create();
    m_form->show();
    m_main.setEnabled(false);
    return activateWindow(m_form.get());
}

bool MaintenanceWindowFixture::showMain()
{
    return activateWindow(&m_main);
}

bool MaintenanceWindowFixture::reset()
{
    messages.clear();
    if (!m_form)
        return open();
    // The record sets are reopened before the window is shown or activated, so an activation
    // already finds the new records. A window that is already active gets no new activation; the
    // cancel click below brings its display up to date.
    for (DataControl* data : {&m_form->hostCases(), &m_form->monitorCases(), &m_form->printerCases()})
        data->reopen(*m_db);
    if (!m_form->isVisible() ? !open() : !activateWindow(m_form.get()))
        return false;
    click(m_form->cancelButton()); // cancel &C: nothing being entered, the display of the activation
    return true;
}

void MaintenanceWindowFixture::clickOption(int index)
{
    OptionButton* option = m_form->kindOption(index);
    // On the round indicator, which every style counts as part of the button.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

void MaintenanceWindowFixture::click(QWidget* widget)
{
    QTest::mouseClick(widget, Qt::LeftButton);
}

void MaintenanceWindowFixture::altKey(char letter)
{
    // The key goes to the widget with the focus, as a real key press would, and to the window
    // itself when nothing has the focus.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : m_form.get();
    QTest::keyClick(target, letter, Qt::AltModifier);
}

void MaintenanceWindowFixture::type(int box, const QString& text, bool clearFirst)
{
    QWidget* editor = m_form->box(box)->editor();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, 4));
    // The click may put the cursor inside the text, so it is moved to the end; a multi-line box
    // needs Ctrl+End to get past the current line. Typing "de" into a box holding "abc" gives
    // "abcde", or "de" with clearFirst.
    QTest::keyClick(editor, Qt::Key_End,
                    m_form->box(box)->isMultiLine() ? Qt::ControlModifier : Qt::NoModifier);
    if (clearFirst) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(editor, Qt::Key_Backspace);
    }
    QTest::keyClicks(editor, text);
}

QStringList MaintenanceWindowFixture::boxes() const
{
    QStringList texts;
    for (int i = 0; i < MaintenanceWindow::boxCount; ++i)
        texts.append(m_form->box(i)->text());
    return texts;
}

int MaintenanceWindowFixture::selectedKind() const
{
    return m_form->kindOptions().selectedIndex();
}

QString MaintenanceWindowFixture::current(int kind, const QString& field)
{
    DataControl& data = kind == 0   ? m_form->hostCases()
                        : kind == 1 ? m_form->monitorCases()
                                    : m_form->printerCases();
    return ValueConversion::displayText(data.recordset().Fields(field).Value());
}

bool activateWindow(QWidget* window)
{
    window->show();
    window->activateWindow();
    return QTest::qWaitForWindowActive(window);
}

// All 107 entries of the registry, hosts, monitors, then printers.
QList<int> statuses(const StatusRegistry& registry)
{
    QList<int> all;
    for (int n = 1; n <= 51; ++n)
        all.append(registry.hostStatus(n));
    for (int n = 1; n <= 51; ++n)
        all.append(registry.monitorStatus(n));
    for (int n = 1; n <= 5; ++n)
        all.append(registry.printerStatus(n));
    return all;
}

int slot(int kind, int n)
{
    // Hosts and monitors take 51 places each: monitor 1 is at 51, printer 1 at 102, and printer 5
    // at 2 * 51 + 5 - 1 = 106, the last of the list.
    return kind * 51 + n - 1;
}
