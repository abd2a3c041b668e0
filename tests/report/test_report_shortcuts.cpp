// The report from the main window: Ctrl+Shift+P saves it through the file dialog, Ctrl+P prints
// it through the print dialog, neither while the asset grid or the maintenance window is up, and
// neither changes the registry, the activation mode, a record set's place or the map. A file
// either writes is never one of the program's own, is never left half written, and a file that
// was there stays as it was when the writing fails.
#include "CaseMoverProgram.h"
#include "ClassroomFixture.h"
#include "ReportTestSupport.h"
#include "TestEngine.h"
#include "controls/CommandButton.h"
#include "controls/DataControl.h"
#include "controls/FlexGrid.h"
#include "controls/MessageService.h"
#include "controls/PictureBox.h"
#include "main_window/MainWindow.h"
#include "main_window/ReportActions.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/DataFolder.h"
#include "storage/Recordset.h"

#include <QPrinter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// What of the window a report must leave as it was.
struct WindowState
{
    std::vector<qint16> statuses;
    qint16 activationMode = 0;
    std::vector<QString> positions;
    QStringList pictures;

    bool operator==(const WindowState&) const = default;
};

// The names in a folder, hidden ones too, sorted.
QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

[[nodiscard]] bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

WindowState stateOf(ClassroomFixture& room)
{
    WindowState state;
    const StatusRegistry& r = room.registry;
    for (int i = 1; i <= 51; ++i)
        state.statuses.insert(state.statuses.end(), {r.hostStatus(i), r.monitorStatus(i)});
    for (int i = 1; i <= 5; ++i)
        state.statuses.push_back(r.printerStatus(i));
    state.activationMode = r.activationMode;
    MainWindow& form = room.form();
    for (DataControl* data : {&form.hostAssets(), &form.monitorAssets(), &form.printerAssets(),
                              &form.hostCases(), &form.monitorCases(), &form.printerCases()}) {
        const Recordset::Position p = data->recordset().position();
        state.positions.push_back(u"%1 %2 %3 %4"_s.arg(p.bof).arg(p.eof).arg(p.onRecord).arg(p.rowid));
    }
    for (int i = 0; i < MainWindow::seatCount; ++i)
        state.pictures.append(ClassroomFixture::shownFile(form.seatPicture(i)));
    for (int i = 0; i < MainWindow::printerCount; ++i)
        state.pictures.append(ClassroomFixture::shownFile(form.printerPicture(i)));
    return state;
}

} // namespace

class TestReportShortcuts : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_room = std::make_unique<ClassroomFixture>();
        m_folder = std::make_unique<QTemporaryDir>();
        QVERIFY(m_room->addCase(DeviceKind::Host, 3, u"無法開機"_s, {}));
        QVERIFY(m_room->addCase(DeviceKind::Monitor, 8, {}, u"送修"_s));
        QVERIFY(m_room->addCase(DeviceKind::Printer, 2, u"卡紙"_s, {}));
        m_printed = 0;
        m_asked = 0;
        m_suggested.clear();
        m_printTo = m_folder->filePath(u"printed.pdf"_s);
        m_saveTo = m_folder->filePath(u"saved"_s);
        ReportActions::setDialogsForTests(
            [this](QPrinter& printer, QWidget*) {
                ++m_printed;
                // As the print dialog's "print to file" leaves the printer.
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(m_printTo);
                return true;
            },
            [this](const QString& suggested, QWidget*) {
                ++m_asked;
                m_suggested = suggested;
                return m_saveTo;
            });
        m_messages.clear();
        m_answer = MessageService::Answer::No;
        MessageService::setHandler([this](const MessageService::Request& request) {
            m_messages.append(request);
            return request.buttons == MessageService::Buttons::YesNo ? m_answer : MessageService::Answer::Ok;
        });
        QVERIFY(m_room->start());
    }

    void cleanup()
    {
        MessageService::setHandler({});
        ReportActions::setDialogsForTests({}, {});
        m_room.reset();
        m_folder.reset();
    }

    // The map of the running program: the registry as it stands, also where it differs from
    // the tables (a status the window was told and did not rescan).
    void savingKeepsTheWindowAsItWas()
    {
        MainWindow& form = m_room->form();
        form.hostCases().recordset().MoveLast();
        m_room->registry.hostStatus(40) = Faulty;
        m_room->registry.activationMode = Activation::FromRegistry;
        const WindowState before = stateOf(*m_room);

        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_asked, 1);
        const QString today = QDate::currentDate().toString(u"yyyy-MM-dd"_s);
        QCOMPARE(QFileInfo(m_suggested).fileName(), u"教室狀態_%1.pdf"_s.arg(today));
        QCOMPARE(QFileInfo(m_suggested).absolutePath(),
                 QFileInfo(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absoluteFilePath());
        const QString saved = m_folder->filePath(u"saved.pdf"_s);
        QVERIFY(QFileInfo(saved).size() > 0);
        QCOMPARE(m_messages.size(), 0); // no saved.pdf there to ask about
        QCOMPARE(stateOf(*m_room), before);
        QVERIFY(form.isActiveWindow());

        if (ReportTestSupport::havePoppler()) {
            // Hosts 3 (in the table) and 40 (only in the registry) are faulty.
            const QString first = ReportTestSupport::pageTexts(saved).value(0);
            QVERIFY2(first.contains(QRegularExpression(u"電腦主機\\s+49\\s+2\\s+0\\s+51"_s)),
                     qPrintable(first));
        }
    }

    void printingGoesToThePrinterChosen()
    {
        const WindowState before = stateOf(*m_room);
        QTest::keyClick(&m_room->form(), Qt::Key_P, Qt::ControlModifier);
        QCOMPARE(m_printed, 1);
        QCOMPARE(m_asked, 0);
        const QString printed = m_folder->filePath(u"printed.pdf"_s);
        const QByteArray pdf = contentOf(printed);
        QVERIFY(pdf.startsWith("%PDF-"));
        QVERIFY(pdf.trimmed().endsWith("%%EOF"));
        QCOMPARE(entriesOf(m_folder->path()), QStringList{u"printed.pdf"_s}); // nothing hidden beside it
        QCOMPARE(m_messages.size(), 0);
        QCOMPARE(stateOf(*m_room), before);
        if (ReportTestSupport::havePoppler()) {
            const QStringList pages = ReportTestSupport::pageTexts(printed);
            QCOMPARE(pages.size(), 2);
            QVERIFY(pages.at(1).contains(u"卡紙"_s));
            QVERIFY(pages.at(1).contains(u"第 2 頁，共 2 頁"_s));
            // The map as the printer got it, to look at.
            const QImage first = ReportTestSupport::pageImage(printed, 1, 80);
            QVERIFY(!first.isNull());
            QVERIFY(QDir().mkpath(TestEngine::screenshotFolder()));
            QVERIFY(first.save(TestEngine::screenshotFolder() + u"/report-printed-page1.png"_s));
        }
    }

    // Another program closes a case and puts it back again and again while the window makes its
    // report: the case stands once in each, and after each report, made or failed, the window's
    // connection has let go of the file, so that the other program's saves go on.
    void theReportIsReadAtOneMomentWhileAnotherProgramSaves()
    {
        MainWindow& form = m_room->form();
        QVERIFY(m_room->addCase(DeviceKind::Host, 7, u"移來移去"_s, {}));
        // Another program: the map of this one reads the classroom whenever it changes.
        CaseMoverProgram mover(int(DeviceKind::Host), 7);
        QVERIFY(mover.start());
        const QString saved = m_folder->filePath(u"saved.pdf"_s);
        m_saveTo = saved; // with its extension: replaced without a question, report after report
        for (int report = 0; report < 3; ++report) {
            QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
            QCOMPARE(m_messages.size(), 0);
            if (ReportTestSupport::havePoppler()) {
                const QString all = ReportTestSupport::pageTexts(saved).join(u'\f');
                QVERIFY2(all.count(u"移來移去"_s) == 1, qPrintable(all));
            }
            const int moves = mover.moves();
            QTRY_VERIFY2(mover.moves() > moves, qPrintable(mover.failure()));
        }
        // A table another program renamed away: the read fails half way, and ends all the same.
        SecondConnection second;
        QVERIFY(second.exec(u"ALTER TABLE \"印表機維修\" RENAME TO \"印表機維修_舊\""_s));
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().prompt.startsWith(u"無法製作報告："_s),
                 qPrintable(m_messages.first().prompt));
        const int moves = mover.moves();
        QTRY_VERIFY(mover.moves() > moves);
        mover.stop();
        QCOMPARE(mover.failure(), QString());
        QVERIFY(!m_room->database().inReadTransaction());
    }

    // A history table another program left without a column: the window's report still has the
    // open cases, and says why the closed ones are missing.
    void aHistoryWithoutAColumnStillGivesTheOpenCases()
    {
        QVERIFY(ReportTestSupport::dropHistoryColumn(u"結案時間"_s));
        QTest::keyClick(&m_room->form(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_messages.size(), 0);
        const QString saved = m_folder->filePath(u"saved.pdf"_s);
        QVERIFY(QFileInfo(saved).size() > 0);
        if (ReportTestSupport::havePoppler()) {
            const QString all = ReportTestSupport::pageTexts(saved).join(u'\f');
            QVERIFY(all.contains(u"卡紙"_s));
            QVERIFY2(
                all.contains(
                    u"無法讀取這段期間結案的維修記錄：資料表「維修歷史」缺少欄位 「結案時間」；結案的儲存和刪除會因此失敗。"_s),
                qPrintable(all));
        }
    }

    // Neither shortcut while the asset grid covers the map or the maintenance window is up.
    void notWhileTheGridOrTheMaintenanceWindowIsUp()
    {
        MainWindow& form = m_room->form();
        QTest::mouseClick(form.assetDetailButton(), Qt::LeftButton);
        QVERIFY(form.assetGrid()->isVisible());
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(m_printed + m_asked, 0);
        QVERIFY(!ReportActions::available(form));

        form.assetGridClicked();
        QVERIFY(ReportActions::available(form));
        QTest::mouseClick(form.maintainButton(), Qt::LeftButton);
        QVERIFY(form.maintenanceWindow() && form.maintenanceWindow()->isVisible());
        QVERIFY(!ReportActions::available(form));
        ReportActions::print(form, m_room->database(), m_room->registry);
        ReportActions::saveAsPdf(form, m_room->database(), m_room->registry);
        QCOMPARE(m_printed + m_asked, 0);
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Neither the print dialog's file nor the file dialog's reaches the program's own files, under
    // any name or link, nor a target that is no plain file: each is refused with a message and
    // left as it was, with nothing written beside it.
    void neitherWritesOverTheProgramsFiles_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("said");
        QTest::newRow("the database") << u"lsm.mdb"_s << u"本程式的資料庫檔案"_s;
        QTest::newRow("its rollback journal") << u"lsm.mdb-journal"_s << u"日誌檔"_s;
        QTest::newRow("its write-ahead log") << u"lsm.mdb-wal"_s << u"日誌檔"_s;
        QTest::newRow("its shared memory") << u"lsm.mdb-shm"_s << u"日誌檔"_s;
        QTest::newRow("the Access original kept") << u"lsm.mdb.access"_s << u"原始資料庫"_s;
        QTest::newRow("a second Access original kept") << u"lsm.mdb.access-2"_s << u"原始資料庫"_s;
        QTest::newRow("a replaced database kept") << u"lsm.mdb.backup-20261218-101500"_s << u"原始資料庫"_s;
        QTest::newRow("a link elsewhere to the database")
            << u"link to the database"_s << u"本程式的資料庫檔案"_s;
        QTest::newRow("a link to somebody's file") << u"link to a file"_s << u"不是一般的檔案"_s;
    }

    void neitherWritesOverTheProgramsFiles()
    {
        QFETCH(QString, target);
        QFETCH(QString, said);
        if (target == u"link to the database"_s)
            SKIP_ON_SERVER("the link's target is the database file");
        const QString data = DataFolder::path();
        QString path = QDir(data).filePath(target);
        if (target.startsWith(u"link"_s)) {
#ifdef Q_OS_WIN
            QSKIP("a link here is a shortcut, which the system's dialogs follow themselves");
#endif
            const QString somebodys = m_folder->filePath(u"somebodys.pdf"_s);
            QVERIFY(writeFile(somebodys, "somebody's report"));
            path = m_folder->filePath(u"link.pdf"_s);
            QVERIFY(
                QFile::link(target.endsWith(u"database"_s) ? DataFolder::databasePath() : somebodys, path));
        } else if (target.contains(u".mdb-"_s)) {
            // Empty, as SQLite takes no journal to be: the open database goes on as it was.
            QVERIFY(writeFile(path, QByteArray()));
        } else if (target != u"lsm.mdb"_s) {
            QVERIFY(writeFile(path, "kept by the program"));
        }
        const QStringList dataBefore = entriesOf(data);
        const QStringList folderBefore = entriesOf(m_folder->path());
        const QByteArray targetBefore = contentOf(path);
        const QByteArray databaseBefore = TestEngine::classroomState();
        m_printTo = path;
        m_saveTo = path;

        MainWindow& form = m_room->form();
        for (const Qt::KeyboardModifiers modifiers :
             {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::ControlModifier | Qt::ShiftModifier}) {
            m_messages.clear();
            QTest::keyClick(&form, Qt::Key_P, modifiers);
            QCOMPARE(m_messages.size(), 1);
            const MessageService::Request& shown = m_messages.first();
            QCOMPARE(shown.icon, MessageService::Icon::Critical);
            QVERIFY2(shown.prompt.contains(u"「%1」"_s.arg(QDir::toNativeSeparators(path))) &&
                         shown.prompt.contains(said),
                     qPrintable(shown.prompt));
            QCOMPARE(contentOf(path), targetBefore);
            QCOMPARE(QFileInfo(path).isSymLink(), target.startsWith(u"link"_s));
            QCOMPARE(TestEngine::classroomState(), databaseBefore);
            QCOMPARE(entriesOf(data), dataBefore);
            QCOMPARE(entriesOf(m_folder->path()), folderBefore);
        }
        QCOMPARE(m_printed, 1);
        QCOMPARE(m_asked, 1);
    }

    // A disk that fills up while either writes: a message that says so, and the file that was
    // there as it was, with nothing of the new one beside it.
    void aFullDiskLeavesTheFileAsItWas_data()
    {
        QTest::addColumn<bool>("printing");
        QTest::addColumn<qint64>("room");
        QTest::newRow("printed to a file, no room") << true << qint64(0);
        QTest::newRow("printed to a file, a little room") << true << qint64(16384);
        QTest::newRow("saved, no room") << false << qint64(0);
        QTest::newRow("saved, a little room") << false << qint64(16384);
    }

    void aFullDiskLeavesTheFileAsItWas()
    {
        QFETCH(bool, printing);
        QFETCH(qint64, room);
        SmallDisk disk(u"256k"_s);
        if (!disk.isMounted())
            QSKIP(qPrintable(u"cannot mount a small tmpfs here (%1)"_s.arg(disk.whyNot())));
        const QString target = disk.path() + u"/report.pdf"_s;
        QVERIFY(writeFile(target, "the report before"));
        QVERIFY(leaveRoom(disk.path() + u"/ballast"_s, room));
        m_printTo = target;
        m_saveTo = target;

        QTest::keyClick(&m_room->form(), Qt::Key_P,
                        printing ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);

        QCOMPARE(m_messages.size(), 1);
        const MessageService::Request& shown = m_messages.first();
        QCOMPARE(shown.icon, MessageService::Icon::Critical);
        QVERIFY2(shown.prompt.contains(u"「%1」"_s.arg(target)) && shown.prompt.contains(u"磁碟已滿"_s),
                 qPrintable(shown.prompt));
        QCOMPARE(contentOf(target), QByteArray("the report before"));
        QCOMPARE(entriesOf(disk.path()), (QStringList{u"ballast"_s, u"report.pdf"_s}));
    }

    // A name typed without an extension gets .pdf after the dialog asked about the name it had:
    // a file under the new name is replaced only when the user says so.
    void aNameWithoutExtensionAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("No keeps the file") << false;
        QTest::newRow("Yes replaces it") << true;
    }

    void aNameWithoutExtensionAsksBeforeReplacing()
    {
        QFETCH(bool, replace);
        const QString saved = m_folder->filePath(u"saved.pdf"_s);
        QVERIFY(writeFile(saved, "the report before"));
        m_answer = replace ? MessageService::Answer::Yes : MessageService::Answer::No;

        QTest::keyClick(&m_room->form(), Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);

        QCOMPARE(m_messages.size(), 1);
        const MessageService::Request& asked = m_messages.first();
        QCOMPARE(asked.icon, MessageService::Icon::Question);
        QCOMPARE(asked.buttons, MessageService::Buttons::YesNo);
        QCOMPARE(asked.defaultButton, MessageService::Answer::No);
        QVERIFY2(asked.prompt.contains(u"「%1」"_s.arg(QDir::toNativeSeparators(saved))),
                 qPrintable(asked.prompt));
        if (replace)
            QVERIFY(contentOf(saved).startsWith("%PDF-"));
        else
            QCOMPARE(contentOf(saved), QByteArray("the report before"));
        QCOMPARE(entriesOf(m_folder->path()), QStringList{u"saved.pdf"_s});
    }

private:
    std::unique_ptr<ClassroomFixture> m_room;
    std::unique_ptr<QTemporaryDir> m_folder;
    int m_printed = 0;
    int m_asked = 0;
    QString m_suggested;
    QString m_printTo; // the file the print dialog chose
    QString m_saveTo;  // the name the file dialog gave
    QList<MessageService::Request> m_messages;
    MessageService::Answer m_answer = MessageService::Answer::No; // to a Yes/No question
};

QTEST_MAIN(TestReportShortcuts)
#include "test_report_shortcuts.moc"
