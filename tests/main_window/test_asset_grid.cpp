// "asset detail &S" lists the three asset tables in rotation over the whole window; a click in the
// list hides it and brings the buttons back.
#include "TestEngine.h"
#include "TestSupport.h"
#include "assets/MapPictures.h"
#include "cases/StatusRegistry.h"
#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "main_window/MainWindow.h"
#include "storage/DataFolder.h"
#include "storage/Database.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QtTest>
#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The fewest rows the list has: the heading and room for 124 assets. A longer list has one row for
// each asset and one for the heading, so 130 assets give 131 rows.
constexpr int listRows = 125;

// The switch has no default, so a compiler can warn when a kind is added to the enum; a value
// outside it gives an empty string.
QString kindLetter(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"H"_s;
    case DeviceKind::Monitor:
        return u"M"_s;
    case DeviceKind::Printer:
        return u"P"_s;
    }
    return {};
}

// The name the generated asset i (from 1) of a kind carries: "H7", "M2", "P12".
QString assetName(DeviceKind kind, int i)
{
    return kindLetter(kind) + QString::number(i);
}

// The names of the assets in the order the list shows them: one of each kind in turn.
QStringList rotation(int hosts, int monitors, int printers)
{
    QStringList names;
    // Each pass is one turn, and a kind that has run out is passed over without leaving a gap.
    // rotation(3, 1, 2) gives H1 M1 P1, then H2 P2, then H3.
    for (int i = 1; i <= std::max({hosts, monitors, printers}); ++i) {
        if (i <= hosts)
            names.append(assetName(DeviceKind::Host, i));
        if (i <= monitors)
            names.append(assetName(DeviceKind::Monitor, i));
        if (i <= printers)
            names.append(assetName(DeviceKind::Printer, i));
    }
    return names;
}

// Row 0 is the heading, as in all the grid's own row numbers here; the first asset is in row 1.
QStringList rowTexts(const FlexGrid& grid, int row)
{
    QStringList texts;
    for (int c = 0; c < grid.columnCount(); ++c)
        texts.append(grid.cellText(row, c));
    return texts;
}

QList<QStringList> allTexts(const FlexGrid& grid)
{
    QList<QStringList> rows;
    for (int r = 0; r < grid.rowCount(); ++r)
        rows.append(rowTexts(grid, r));
    return rows;
}

bool isEmptyRow(const FlexGrid& grid, int row)
{
    const QStringList texts = rowTexts(grid, row);
    return std::all_of(texts.begin(), texts.end(), [](const QString& t) { return t.isEmpty(); });
}

// A data folder with a new database, asset rows stored through a second connection, then MainWindow.
class AssetRoom
{
public:
    AssetRoom()
    {
        QString why;
        if (!TestEngine::makeClassroom(&why))
            qWarning() << "no classroom:" << why;
        Artwork::writeMissingPictures(DataFolder::path());
    }

    // The fields are bound by position, so they have to be eight values in the order of
    // Schema::assetHeadings(), from which the statement takes its columns. QVariant() stores NULL.
    [[nodiscard]] bool add(DeviceKind kind, const QVariantList& fields)
    {
        SecondConnection second;
        return second.exec(insertStatement(kind), fields);
    }

    // Assets named by assetName(), group numbers counting from 1, the other fields filled.
    [[nodiscard]] bool addMany(DeviceKind kind, int count)
    {
        SecondConnection second;
        // One transaction for the whole batch spares a commit for each row, which matters with the
        // thousands of rows of the speed test. A failure returns before the commit.
        if (!second.db().transaction())
            return false;
        QSqlQuery insert(second.db());
        if (!insert.prepare(insertStatement(kind)))
            return false;
        for (int i = 1; i <= count; ++i) {
            const QVariantList fields{
                i, assetName(kind, i), u"A-%1"_s.arg(i), u"spec"_s, 1000 + i, u"2020-01-02"_s, 1, 5};
            // The statement is prepared once and run again for each asset, so all eight
            // placeholders get new values on each pass.
            for (int p = 0; p < fields.size(); ++p)
                insert.bindValue(p, fields.at(p));
            if (!insert.exec())
                return false;
        }
        return second.db().commit();
    }

    [[nodiscard]] bool addRotation(int hosts, int monitors, int printers)
    {
        // Stops at the first kind that fails. Each kind has its own transaction, so kinds stored
        // before the failure stay in the database.
        return addMany(DeviceKind::Host, hosts) && addMany(DeviceKind::Monitor, monitors) &&
               addMany(DeviceKind::Printer, printers);
    }

    // Opens the database, builds MainWindow and shows it as the active window.
    [[nodiscard]] bool start()
    {
        // To be called once for a room, after its assets are stored: the window keeps to the
        // database it is given here, and a second call would replace that database while the first
        // window still exists.
        m_db = Database::openClassroom();
        m_form = std::make_unique<MainWindow>(*m_db, registry);
        m_form->show();
        m_form->activateWindow();
        return QTest::qWaitForWindowActive(m_form.get());
    }

    // This and the helpers below go through m_form, which is empty until start().
    MainWindow& form() { return *m_form; }
    FlexGrid& grid() { return *m_form->assetGrid(); }
    QList<CommandButton*> buttons()
    {
        return {m_form->assetDetailButton(), m_form->maintainButton(), m_form->endButton()};
    }
    // Not the opposite of buttonsHidden(): with some buttons shown and others hidden both return
    // false, so a test that asserts either one checks all three buttons.
    bool buttonsShown()
    {
        const QList<CommandButton*> all = buttons();
        return std::all_of(all.begin(), all.end(), [](CommandButton* b) { return b->isVisible(); });
    }
    bool buttonsHidden()
    {
        const QList<CommandButton*> all = buttons();
        return std::none_of(all.begin(), all.end(), [](CommandButton* b) { return b->isVisible(); });
    }
    // Sends a mouse press and release to the button itself, so the listing starts from the
    // button's click as it does for a user.
    void pressAssetDetail() { QTest::mouseClick(m_form->assetDetailButton(), Qt::LeftButton); }

    StatusRegistry registry;

private:
    static QString insertStatement(DeviceKind kind)
    {
        // Fixed table and column names; every value is bound.
        QStringList columns;
        // The columns follow the order of the headings, which ties the stored fields to the grid's
        // columns; the statement's eight placeholders need exactly eight headings.
        for (const QString& heading : Schema::assetHeadings())
            columns.append(Schema::quotedName(heading));
        return u"INSERT INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
            Schema::quotedName(Schema::assetTable(kind)), columns.join(u", "_s));
    }

    // The order matters: members are destroyed from the last up, so the window goes first, then
    // the database, then the data folder, and the registry the window was given goes last.
    TemporaryDataHome m_home;
    std::unique_ptr<Database> m_db;
    std::unique_ptr<MainWindow> m_form;
};

} // namespace

// What the list holds: headings, column widths, the order of the assets, the number of rows and
// how values are written. Each test has a room of its own, so no stored rows pass from one test to
// the next.
class AssetListing : public QObject
{
    Q_OBJECT

private slots:
    void threeKindsInRotation()
    {
        AssetRoom room;
        QVERIFY(room.add(DeviceKind::Host,
                         {1, u"電腦主機"_s, u"PC-001"_s, u"i5 8GB"_s, 25000, u"2019-08-01"_s, 1, 5}));
        // The half in the price shows that decimals are kept, while the whole prices beside it
        // must show without a decimal point.
        QVERIFY(room.add(DeviceKind::Host,
                         {2, u"電腦主機"_s, u"PC-002"_s, u"i5 8GB"_s, 25000.5, u"2019-08-01"_s, 1, 5}));
        QVERIFY(room.add(DeviceKind::Host,
                         {3, u"電腦主機"_s, u"PC-003"_s, u"i7 16GB"_s, 32000, u"2021-03-15"_s, 1, 6}));
        QVERIFY(room.add(DeviceKind::Monitor,
                         {1, u"螢幕"_s, u"LCD-01"_s, u"22吋"_s, 4500, u"2019-08-01"_s, 1, 5}));
        QVERIFY(room.add(DeviceKind::Printer,
                         {1, u"印表機"_s, u"PR-01"_s, u"雷射"_s, 12000, u"2018-12-31"_s, 1, 8}));
        QVERIFY(room.add(DeviceKind::Printer,
                         {2, u"印表機"_s, u"PR-02"_s, u"噴墨"_s, 3990, u"2020-02-29"_s, 2, 4}));
        QVERIFY(room.start());
        room.pressAssetDetail();

        FlexGrid& grid = room.grid();
        QVERIFY(grid.isVisible());
        QCOMPARE(grid.rowCount(), listRows);
        QCOMPARE(grid.columnCount(), 8);
        QCOMPARE(grid.fixedRowCount(), 1);
        QCOMPARE(grid.fixedColumnCount(), 0);
        QCOMPARE(rowTexts(grid, 0), Schema::assetHeadings());
        const QList<int> widths{600, 1500, 1500, 2000, 1000, 1500, 800, 1000};
        for (int c = 0; c < 8; ++c)
            QCOMPARE(grid.columnWidthTwips(c), widths.at(c));

        // The expected dates go through the same conversion as the program's, so by themselves
        // they could not reveal a wrong format; the comparison with a literal date further down
        // does that.
        const auto date = [](int y, int m, int d) { return ValueConversion::displayText(QDate(y, m, d)); };
        // Three hosts, one monitor and two printers: the first turn has all three kinds, the
        // second skips the monitor, and the third is a host alone.
        const QList<QStringList> expected{
            {u"1"_s, u"電腦主機"_s, u"PC-001"_s, u"i5 8GB"_s, u"25000"_s, date(2019, 8, 1), u"1"_s, u"5"_s},
            {u"1"_s, u"螢幕"_s, u"LCD-01"_s, u"22吋"_s, u"4500"_s, date(2019, 8, 1), u"1"_s, u"5"_s},
            {u"1"_s, u"印表機"_s, u"PR-01"_s, u"雷射"_s, u"12000"_s, date(2018, 12, 31), u"1"_s, u"8"_s},
            {u"2"_s, u"電腦主機"_s, u"PC-002"_s, u"i5 8GB"_s, u"25000.5"_s, date(2019, 8, 1), u"1"_s, u"5"_s},
            {u"2"_s, u"印表機"_s, u"PR-02"_s, u"噴墨"_s, u"3990"_s, date(2020, 2, 29), u"2"_s, u"4"_s},
            {u"3"_s, u"電腦主機"_s, u"PC-003"_s, u"i7 16GB"_s, u"32000"_s, date(2021, 3, 15), u"1"_s, u"6"_s},
        };
        for (int r = 1; r <= 6; ++r)
            QCOMPARE(rowTexts(grid, r), expected.at(r - 1));
        QCOMPARE(grid.cellText(1, 5), u"2019/8/1"_s); // the display form, not the stored one
        for (int r = 7; r < listRows; ++r)
            QVERIFY2(isEmptyRow(grid, r), qPrintable(u"row %1"_s.arg(r)));
        QCOMPARE(grid.currentRow(), 6); // the current cell is the last one written
        QCOMPARE(grid.currentColumn(), 7);
    }

    // The cases sit on both sides of the limit: 51 + 51 + 22 = 124 assets just fill the 125 rows,
    // and one more printer makes it 126. The uneven counts also make kinds run out at different
    // turns.
    void everyAssetGetsItsRow_data()
    {
        QTest::addColumn<int>("hosts");
        QTest::addColumn<int>("monitors");
        QTest::addColumn<int>("printers");
        QTest::addColumn<int>("rows");
        QTest::newRow("none") << 0 << 0 << 0 << listRows;
        QTest::newRow("only printers") << 0 << 0 << 5 << listRows;
        QTest::newRow("exactly 124") << 51 << 51 << 22 << listRows;
        QTest::newRow("125") << 51 << 51 << 23 << 126;
        QTest::newRow("130") << 60 << 40 << 30 << 131;
    }

    void everyAssetGetsItsRow()
    {
        QFETCH(int, hosts);
        QFETCH(int, monitors);
        QFETCH(int, printers);
        QFETCH(int, rows);
        AssetRoom room;
        QVERIFY(room.addRotation(hosts, monitors, printers));
        QVERIFY(room.start());
        room.pressAssetDetail();

        FlexGrid& grid = room.grid();
        QVERIFY(grid.isVisible());
        QCOMPARE(grid.rowCount(), rows);
        QCOMPARE(rowTexts(grid, 0), Schema::assetHeadings());
        const QStringList order = rotation(hosts, monitors, printers);
        // Column 1 holds the asset's name, which tells both kind and number, so comparing it alone
        // proves the order. Asset i of the list, counted from 0, is in row i + 1 below the
        // heading.
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(grid.cellText(i + 1, 1), order.at(i));
        // Whatever follows the last asset must be blank. For 125 or more assets the loop has
        // nothing to check, as the last asset is in the last row.
        for (int r = int(order.size()) + 1; r < grid.rowCount(); ++r)
            QVERIFY2(isEmptyRow(grid, r), qPrintable(u"row %1"_s.arg(r)));
    }

    void aFieldWithoutValueShowsEmpty()
    {
        AssetRoom room;
        QVERIFY(room.add(DeviceKind::Host,
                         {1, QVariant(), u"PC-001"_s, QVariant(), QVariant(), QVariant(), 1, QVariant()}));
        // A complete asset after the one with gaps shows that missing values neither end the
        // listing nor shift the cells that follow.
        QVERIFY(room.add(DeviceKind::Host,
                         {2, u"電腦主機"_s, u"PC-002"_s, u"i5"_s, 25000, u"2019-08-01"_s, 1, 5}));
        QVERIFY(room.start());
        room.pressAssetDetail();

        FlexGrid& grid = room.grid();
        // The parentheses keep the commas inside the braces from being read as separate arguments
        // of the macro.
        QCOMPARE(rowTexts(grid, 1), (QStringList{u"1"_s, {}, u"PC-001"_s, {}, {}, {}, u"1"_s, {}}));
        QCOMPARE(grid.cellText(2, 2), u"PC-002"_s);
        QCOMPARE(grid.cellText(2, 7), u"5"_s);
    }

    // Checks no more than that the picture could be saved; what it shows is for a person to look
    // at.
    void theListIsPictured()
    {
        AssetRoom room;
        QVERIFY(room.addRotation(20, 15, 5));
        QVERIFY(room.start());
        room.pressAssetDetail();
        const QImage shot = room.form().grab().toImage();
        QVERIFY(QDir().mkpath(TestEngine::screenshotFolder()));
        QVERIFY(shot.save(TestEngine::screenshotFolder() + u"/asset-grid.png"_s));
    }
};

// How the window changes between its buttons and the list, and what stays in the grid while it is
// hidden.
class AssetGridStates : public QObject
{
    Q_OBJECT

private slots:
    void theListCoversTheWindowAndHidesTheButtons()
    {
        AssetRoom room;
        QVERIFY(room.addRotation(3, 1, 2));
        QVERIFY(room.start());
        QVERIFY(!room.grid().isVisible());
        QVERIFY(room.buttonsShown());

        room.pressAssetDetail();
        QVERIFY(room.grid().isVisible());
        // A widget's geometry is given in its parent's coordinates and rect() starts at 0,0, so
        // equal rectangles mean that the grid fills the window from corner to corner.
        QCOMPARE(room.grid().geometry(), room.form().rect());
        QVERIFY(room.buttonsHidden());
    }

    void noButtonCanBePressedWhileTheListShows()
    {
        AssetRoom room;
        // No assets are stored here, so this also shows that an empty list still opens and hides
        // the buttons.
        QVERIFY(room.start());
        room.pressAssetDetail();
        QVERIFY(room.grid().isVisible());

        // A QSignalSpy cannot be copied, so the list holds shared pointers to the spies.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (CommandButton* button : room.buttons())
            spies.append(std::make_shared<QSignalSpy>(button, &QAbstractButton::clicked));
        // The keys go to the window and not to a button, so a button could react to them only
        // through its access key.
        for (Qt::Key key : {Qt::Key_S, Qt::Key_M, Qt::Key_E})
            QTest::keyClick(&room.form(), key, Qt::AltModifier);
        // Lets pending events run first, so that a click delivered late would still be counted.
        QTest::qWait(50);
        for (const auto& spy : spies)
            QCOMPARE(spy->count(), 0);
        QVERIFY(room.grid().isVisible());
    }

    void aClickInTheListBringsTheMapBack_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("heading") << u"heading"_s;
        QTest::newRow("listed asset") << u"listed asset"_s;
        QTest::newRow("empty row") << u"empty row"_s;
    }

    void aClickInTheListBringsTheMapBack()
    {
        QFETCH(QString, where);
        AssetRoom room;
        QVERIFY(room.addRotation(3, 1, 2));
        QVERIFY(room.start());
        room.pressAssetDetail();
        FlexGrid& grid = room.grid();
        // Both are taken before the click, to be compared with the hidden grid afterwards.
        const QList<QStringList> listed = allTexts(grid);
        const QRect place = grid.geometry();

        QWidget* target = grid.viewport();
        QPoint at;
        // The heading is a widget of its own with its own viewport, so a click on it does not
        // arrive at the grid's viewport and needs a case of its own.
        if (where == u"heading") {
            target = grid.horizontalHeader()->viewport();
            at = QPoint(grid.columnViewportPosition(3) + 10, target->height() / 2);
        } else {
            // Six assets fill rows 1 to 6, so row 2 is a listed asset and row 10 is blank. The
            // model does not count the heading: grid row 2 is model row 1.
            const int row = where == u"empty row" ? 10 : 2;
            at = grid.visualRect(grid.model()->index(row - 1, 2)).center();
            QCOMPARE(grid.cellText(row, 2).isEmpty(), where == u"empty row");
        }
        // A point outside the widget, such as a row scrolled out of sight, would make the click
        // test something else than the case says.
        QVERIFY(target->rect().contains(at));
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);

        QVERIFY(!grid.isVisible());
        QVERIFY(room.buttonsShown());
        // Hidden, the grid keeps its list and its place.
        QCOMPARE(allTexts(grid), listed);
        QCOMPARE(grid.geometry(), place);
    }

    void aSecondPressShowsTheSameListAgain()
    {
        AssetRoom room;
        QVERIFY(room.addRotation(60, 40, 30)); // more than the list has room for
        QVERIFY(room.start());
        room.pressAssetDetail();
        FlexGrid& grid = room.grid();
        const QList<QStringList> first = allTexts(grid);
        // The point is in the viewport's coordinates, which begin below the heading, so the click
        // lands among the rows.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QVERIFY(room.buttonsShown());

        // The buttons' access keys act again.
        QTest::keyClick(&room.form(), Qt::Key_S, Qt::AltModifier);
        QVERIFY(grid.isVisible());
        QVERIFY(room.buttonsHidden());
        QCOMPARE(grid.geometry(), room.form().rect());
        // 130 assets and the heading, the same as after the first press: filling a grid that has
        // already grown must neither add rows again nor leave old ones behind.
        QCOMPARE(grid.rowCount(), 131);
        QCOMPARE(allTexts(grid), first);
    }
};

// Measured, not asserted: listing 10,000 assets through the button's handler.
class AssetListingSpeed : public QObject
{
    Q_OBJECT

private slots:
    void tenThousandAssets()
    {
        AssetRoom room;
        QVERIFY(room.addRotation(4000, 3000, 3000));
        QVERIFY(room.start());
        // Runs the body a single time, where QBENCHMARK could repeat it and measure listings into
        // an already filled grid. The handler is called directly, which keeps the mouse events out
        // of the measurement.
        QBENCHMARK_ONCE
        {
            room.form().assetDetailClicked();
        }
        QCOMPARE(room.grid().rowCount(), 10'001);
        // The first 3,000 turns have all three kinds and fill rows 1 to 9,000; the remaining 1,000
        // hosts follow alone, so host 4,000 is in row 10,000.
        QCOMPARE(room.grid().cellText(10'000, 1), assetName(DeviceKind::Host, 4000));
    }
};

// Written by hand because QTEST_MAIN runs one test class and there are three here, sharing one
// QApplication.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Dates show as they would in the classroom, whatever the machine running the tests.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::Taiwan));
    // qExec returns 0 when all went well, so the combined value is 0 only if all three classes
    // passed. As the results are joined bit by bit, it is not a count of failures.
    int status = 0;
    {
        AssetListing listing;
        status |= QTest::qExec(&listing, argc, argv);
    }
    {
        AssetGridStates states;
        status |= QTest::qExec(&states, argc, argv);
    }
    {
        AssetListingSpeed speed;
        status |= QTest::qExec(&speed, argc, argv);
    }
    return status;
}

#include "test_asset_grid.moc"
