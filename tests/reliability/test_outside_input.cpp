// Text from outside (SQL fragments, quotes, wildcards) typed into any box changes no SQL: it is
// stored as the text it is, or refused as a value; every table stays, with the records it had.
#include "TestSupport.h"
#include "cases/StatusRegistry.h"
#include "controls/MessageService.h"
#include "controls/OptionButton.h"
#include "controls/TextBox.h"
#include "main_window/MainWindow.h"
#include "maintenance_window/MaintenanceWindow.h"
#include "storage/AppError.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Recordset.h"

#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList fragments{
    u"'); DROP TABLE \"電腦主機維修\"; --"_s,
    u"1; DELETE FROM 螢幕維護"_s,
    u"' OR '1'='1"_s,
    u"\" OR \"\"=\""_s,
    u"7) UNION SELECT name, name, name, name, name, name, name FROM sqlite_master --"_s,
    u"%_\\'\"`[]"_s,
    u"NULL"_s,
    u"x' || (SELECT count(*) FROM 印表機資產) || '"_s,
};

// Every table there, with its number of records.
const QString historyTable = u"維修歷史"_s;

QMap<QString, qlonglong> census(const QString& path)
{
    SecondConnection check(path);
    QMap<QString, qlonglong> counts;
    for (const auto& row : check.rows(u"SELECT name FROM sqlite_master WHERE type = 'table'"_s)) {
        const QString table = row.at(0).toString();
        counts.insert(
            table,
            check.rows(u"SELECT count(*) FROM %1"_s.arg(Schema::quotedName(table))).at(0).at(0).toLongLong());
    }
    return counts;
}

// Types into a box key by key, as a keyboard (or an input method, for the Chinese) would.
void typeInto(TextBox* box, const QString& text)
{
    QWidget* editor = box->editor();
    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(4, 4));
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

} // namespace

class TestOutsideInput : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_home = std::make_unique<TemporaryDataHome>();
        m_messages.clear();
        MessageService::setHandler([this](const MessageService::Request& r) {
            m_messages.append(r);
            return MessageService::Answer::Ok;
        });
        QVERIFY(DataFolder::ensureExists());
        m_path = DataFolder::databasePath();
        Database::create(m_path);
        // One record in every table, so that a statement that reached another table would show.
        SecondConnection tool(m_path);
        for (DeviceKind kind : allDeviceKinds) {
            QVERIFY(tool.exec(u"INSERT INTO %1 VALUES (1, '2026-01-02', 'a', NULL, NULL, NULL, NULL)"_s.arg(
                Schema::quotedName(Schema::maintenanceTable(kind)))));
            QVERIFY(tool.exec(u"INSERT INTO %1 VALUES (1, 'x', 'A-1', 's', 1, '2020-01-01', 1, 5)"_s.arg(
                Schema::quotedName(Schema::assetTable(kind)))));
        }
    }
    void cleanup()
    {
        MessageService::setHandler({});
        m_home.reset();
    }

    void fieldWritesStoreTextOrRefuse()
    {
        QMap<QString, qlonglong> expected = census(m_path);
        // Made at the open; nothing here closes a case.
        expected.insert(historyTable, 0);
        auto db = Database::open(m_path);
        auto rs = db->OpenRecordset(Schema::maintenanceTable(DeviceKind::Host));
        const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
        for (const QString& field : Schema::maintenanceFields()) {
            const bool isText = Schema::maintenanceFieldType(field) == Schema::FieldType::Note;
            for (const QString& fragment : fragments) {
                db->BeginTrans();
                rs->AddNew();
                rs->Fields(Schema::GroupNumber).setValue(u"9"_s);
                try {
                    rs->Fields(field).setValue(fragment);
                    QVERIFY2(isText, qPrintable(u"%1 took %2"_s.arg(field, fragment)));
                } catch (const AppError& e) {
                    QVERIFY2(!isText, qPrintable(e.description()));
                    QCOMPARE(e.number(), int(ErrorNumber::TypeMismatch));
                }
                rs->Update();
                db->CommitTrans();
                ++expected[hosts];
                if (isText) {
                    rs->MoveLast();
                    QCOMPARE(rs->Fields(field).Value(), QVariant(fragment));
                }
            }
        }
        QCOMPARE(census(m_path), expected);

        // A search compares a number and nothing else: what was stored as text is no match.
        rs->FindFirst(Schema::GroupNumber, 9);
        QVERIFY(!rs->NoMatch());
        rs->FindFirst(Schema::GroupNumber, 10);
        QVERIFY(rs->NoMatch());
    }

    // The same through the maintenance window's save, typed into its boxes.
    void saveThroughTheWindow_data()
    {
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("stored"); // stored as text, or refused with a message
        for (int box = 0; box < 7; ++box)
            QTest::newRow(qPrintable(MaintenanceWindow::boxField(box))) << box << (box % 2 == 0 && box > 0);
    }

    void saveThroughTheWindow()
    {
        QFETCH(int, box);
        QFETCH(bool, stored);
        QMap<QString, qlonglong> expected = census(m_path);
        expected.insert(historyTable, 0);
        const QString hosts = Schema::maintenanceTable(DeviceKind::Host);
        auto db = Database::open(m_path);
        StatusRegistry registry;
        MainWindow form(*db, registry);
        form.load();
        form.show();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.maintainClicked();
        MaintenanceWindow* window = form.maintenanceWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));

        for (const QString& fragment : fragments) {
            m_messages.clear();
            window->appendClicked();
            window->kindOption(0)->click();
            const QStringList typed{u"9"_s,    u"2026/12/18"_s, u"原因"_s, u"2026/12/19"_s,
                                    u"說明"_s, QString(),       QString()};
            for (int i = 0; i < 7; ++i)
                typeInto(window->box(i), i == box ? fragment : typed.at(i));
            for (int i = 0; i < 7; ++i)
                QCOMPARE(window->box(i)->text(), i == box ? fragment : typed.at(i));
            window->saveClicked();
            if (stored) {
                QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.value(0).prompt));
                ++expected[hosts];
                SecondConnection check(m_path);
                const auto last = check.rows(u"SELECT %1 FROM %2 ORDER BY rowid DESC LIMIT 1"_s.arg(
                    Schema::quotedName(MaintenanceWindow::boxField(box)), Schema::quotedName(hosts)));
                QCOMPARE(last.at(0).at(0).toString(), fragment);
            } else {
                // Refused: told so (the group number's own warning or the failed write's message),
                // still appending, nothing stored.
                QVERIFY2(!m_messages.isEmpty(), qPrintable(fragment));
                QVERIFY(window->isAppending());
                window->cancelClicked();
            }
            QCOMPARE(census(m_path), expected);
        }
        window->endClicked();
    }

private:
    std::unique_ptr<TemporaryDataHome> m_home;
    QString m_path;
    QList<MessageService::Request> m_messages;
};

QTEST_MAIN(TestOutsideInput)
#include "test_outside_input.moc"
