// The grid keeps its texts through count changes, draws its headings in the button colour, raises
// Click for a click anywhere in it, and can be filled cell by cell quickly.
#include "controls/FlexGrid.h"
#include "room/Twips.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;

namespace {

// Exercises the grid in three classes run one after another by main: contents and counts, then
// behaviour on screen, then filling speed. Cells are written through a current cell, so row and
// column must be set before the text, and the last cell written stays current. Two numberings meet
// throughout: the grid counts its fixed rows and columns, while the Qt model behind it holds just
// the scrolling cells. Grid cell (1, 1) is therefore model index (0, 0) while one row and one
// column are fixed.
void write(FlexGrid& grid, int row, int col, const QString& text)
{
    grid.setCurrentRow(row);
    grid.setCurrentColumn(col);
    grid.setText(text);
}

// Every cell written with its own "r,c" text.
void fillAll(FlexGrid& grid)
{
    // Ends with the bottom right cell current, which a later read of text() relies on.
    for (int r = 0; r < grid.rowCount(); ++r) {
        for (int c = 0; c < grid.columnCount(); ++c)
            write(grid, r, c, u"%1,%2"_s.arg(r).arg(c));
    }
}

} // namespace

// Covers stored texts, counts, widths and refusals, for which the grid can stay hidden; the
// editing test shows it, as it needs real mouse and key input.
class FlexGridCells : public QObject
{
    Q_OBJECT

private slots:
    void startsAsTheClassicGrid()
    {
        FlexGrid grid;
        QCOMPARE(grid.rowCount(), 2);
        QCOMPARE(grid.columnCount(), 2);
        QCOMPARE(grid.fixedRowCount(), 1);
        QCOMPARE(grid.fixedColumnCount(), 1);
        QCOMPARE(grid.currentRow(), 1);
        QCOMPARE(grid.currentColumn(), 1);
        QCOMPARE(grid.scrollBars(), 3);
        QCOMPARE(grid.model()->rowCount(), 1); // one scrolling cell under the headings
        QCOMPARE(grid.model()->columnCount(), 1);
        for (int r = 0; r < 2; ++r) {
            for (int c = 0; c < 2; ++c)
                QVERIFY(grid.cellText(r, c).isEmpty());
        }
    }

    void writesLandInTheirCellsAndTheirPlaceInTheView()
    {
        FlexGrid grid;
        grid.setColumnCount(3);
        grid.setRowCount(4);
        fillAll(grid);
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 3; ++c)
                QCOMPARE(grid.cellText(r, c), u"%1,%2"_s.arg(r).arg(c));
        }
        // Reads the current cell, left at the last one fillAll wrote in a grid of 4 rows and 3
        // columns.
        QCOMPARE(grid.text(), u"3,2"_s);
        // Fixed row 0 heads the columns, fixed column 0 the rows, the rest scrolls.
        QAbstractItemModel* view = grid.model();
        // Header sections leave out the fixed column and row, so section 1 across is grid column
        // 2, and section 2 down is grid row 3.
        QCOMPARE(view->headerData(1, Qt::Horizontal).toString(), u"0,2"_s);
        QCOMPARE(view->headerData(2, Qt::Vertical).toString(), u"3,0"_s);
        QCOMPARE(view->index(0, 0).data().toString(), u"1,1"_s);
        QCOMPARE(grid.findChild<QLabel*>()->text(), u"0,0"_s); // the corner

        // With no fixed column, column 0 joins the scrolling cells: the model goes from 2 columns
        // to 3, and its first cell is now grid cell (1, 0).
        grid.setFixedColumnCount(0);
        QCOMPARE(view->columnCount(), 3);
        QCOMPARE(view->index(0, 0).data().toString(), u"1,0"_s);
        QCOMPARE(view->headerData(0, Qt::Horizontal).toString(), u"0,0"_s);
        QVERIFY(grid.verticalHeader()->isHidden());
    }

    void countChangesKeepWhatStaysInside_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::newRow("more rows") << 9 << 4;
        QTest::newRow("fewer rows") << 3 << 4;
        QTest::newRow("more columns") << 6 << 7;
        QTest::newRow("fewer columns") << 6 << 2;
        QTest::newRow("fewer of both") << 2 << 1;
    }

    void countChangesKeepWhatStaysInside()
    {
        QFETCH(int, rows);
        QFETCH(int, cols);
        FlexGrid grid;
        grid.setColumnCount(4);
        grid.setRowCount(6);
        fillAll(grid);

        // Rows change before columns, so the column change acts on the new row count. In the
        // smallest case, 2 by 1, the model is left with one row and no columns.
        grid.setRowCount(rows);
        grid.setColumnCount(cols);
        QCOMPARE(grid.rowCount(), rows);
        QCOMPARE(grid.columnCount(), cols);
        QCOMPARE(grid.model()->rowCount(), rows - 1);
        QCOMPARE(grid.model()->columnCount(), cols - 1);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < cols; ++c) {
                // Cells inside the old 6 by 4 area keep their text; those added by growth start
                // empty.
                const QString expected = r < 6 && c < 4 ? u"%1,%2"_s.arg(r).arg(c) : QString();
                QCOMPARE(grid.cellText(r, c), expected);
            }
        }
        // What was dropped stays gone when the grid grows again.
        grid.setRowCount(6);
        grid.setColumnCount(4);
        // Looks at column 0 because its cells had text before the cut. With 3 rows kept, rows 3 to
        // 5 are checked; when the grid had grown instead, the loop does not run.
        for (int r = rows; r < 6; ++r)
            QVERIFY(grid.cellText(r, 0).isEmpty());
        for (int c = cols; c < 4; ++c)
            QVERIFY(grid.cellText(0, c).isEmpty());
    }

    void aCellOutsideTheGridIsRefusedSafely()
    {
        FlexGrid grid;
        grid.setRowCount(3);
        write(grid, 2, 1, u"kept"_s);
        // Must come before the call that warns. It also makes the warning required, since QtTest
        // fails a test whose expected message never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no row 3"_s));
        grid.setCurrentRow(3);
        QCOMPARE(grid.currentRow(), 2);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no column -1"_s));
        grid.setCurrentColumn(-1);
        QCOMPARE(grid.currentColumn(), 1);
        QCOMPARE(grid.cellText(3, 1), QString());
        QCOMPARE(grid.cellText(2, 1), u"kept"_s);

        // The current cell follows the grid when it shrinks under it.
        grid.setRowCount(2);
        // Row 2 was current and only rows 0 and 1 remain, so the last one becomes current.
        QCOMPARE(grid.currentRow(), 1);
        grid.setRowCount(0);
        // Without rows there is no cell to write to: setText warns and drops the text, and the
        // fixed row count falls to 0 along with the rows.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no current cell"_s));
        grid.setText(u"lost"_s);
        QCOMPARE(grid.rowCount(), 0);
        QCOMPARE(grid.fixedRowCount(), 0);
    }

    void widthsAndPlaceAreInTwips()
    {
        FlexGrid grid;
        grid.setColumnCount(3);
        grid.setColumnWidthTwips(0, 600);
        grid.setColumnWidthTwips(2, 2000);
        QCOMPARE(grid.columnWidthTwips(0), 600);
        // 600 twips are 40 pixels. A fixed column is shown by the vertical header, so its width is
        // found there and not among the view's columns.
        QCOMPARE(grid.verticalHeader()->width(), 40); // column 0 is the fixed one
        // columnWidth takes the view's numbering, where grid column 2 is column 1 as long as
        // column 0 is fixed.
        QCOMPARE(grid.columnWidth(1), twips(grid.columnWidthTwips(2)));
        grid.setFixedColumnCount(0);
        // The widths must survive the change of numbering: grid and view columns now agree, and
        // column 0 keeps its 40 pixels as an ordinary column.
        QCOMPARE(grid.columnWidth(0), 40);
        QCOMPARE(grid.columnWidth(2), twips(2000));

        grid.setFrame(3840, 7080, 1515, 765);
        // Each value is the twips divided by 15: 3840 gives 256, 7080 gives 472, 1515 gives 101
        // and 765 gives 51.
        QCOMPARE(grid.geometry(), QRect(256, 472, 101, 51));
    }

    void nothingCanBeEdited()
    {
        FlexGrid grid;
        grid.setRowCount(3);
        grid.resize(300, 200);
        write(grid, 1, 1, u"kept"_s);
        QCOMPARE(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
        // The triggers stop the user from opening an editor; the missing flag makes the model
        // itself declare the cell read-only.
        QVERIFY(!(grid.model()->flags(grid.model()->index(0, 0)) & Qt::ItemIsEditable));

        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        // visualRect answers in viewport coordinates, so the double click has to go to the
        // viewport and not to the grid.
        const QPoint cell = grid.visualRect(grid.model()->index(0, 0)).center();
        QTest::mouseDClick(grid.viewport(), Qt::LeftButton, Qt::NoModifier, cell);
        QTest::keyClicks(&grid, u"typed"_s);
        QTest::keyClick(&grid, Qt::Key_F2);
        QTest::keyClick(&grid, Qt::Key_Return);
        QCOMPARE(grid.cellText(1, 1), u"kept"_s);
        QVERIFY(!grid.findChild<QLineEdit*>()); // no editor ever opened
    }
};

// Needs shown grids, because visibility, scroll ranges and mouse positions are settled by the real
// layout.
class FlexGridOnScreen : public QObject
{
    Q_OBJECT

private:
    // A grid laid out as the asset list lays out its own: headings over many rows, no fixed column.
    struct Listing
    {
        FlexGrid grid;
        Listing()
        {
            grid.setColumnCount(4);
            grid.setRowCount(60);
            grid.setFixedColumnCount(0);
            write(grid, 0, 0, u"heading"_s);
            // Texts go to column 3 of rows 1 to 40, leaving the other columns empty below the
            // heading and cell (40, 3) current.
            for (int r = 1; r <= 40; ++r)
                write(grid, r, 3, QString::number(r));
            grid.resize(400, 300);
        }
        bool show()
        {
            grid.show();
            return QTest::qWaitForWindowExposed(&grid);
        }
    };

private slots:
    void headingsAreDrawnInTheButtonColour()
    {
        FlexGrid grid; // the corner, a column heading, row headings and cells, all empty
        grid.setRowCount(3);
        grid.resize(300, 120);
        // A letter at the middle of a heading would put the text colour under the sampled pixel,
        // so the headings must be empty.
        QVERIFY(grid.cellText(0, 1).isEmpty());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QImage drawn = grid.grab().toImage();
        const QColor button = grid.palette().color(QPalette::Button);
        const QColor base = grid.palette().color(QPalette::Base);
        // If the palette gave both the same colour, the checks below could not tell a heading from
        // a cell.
        QVERIFY(button != base);

        // Turns the middle of an area, given in a part's own coordinates, into a point on the
        // picture, which was taken of the whole grid.
        const auto centre = [&grid](const QWidget* part, QRect area) {
            return QPoint(part->mapTo(&grid, area.center()));
        };
        QHeaderView* columns = grid.horizontalHeader();
        QHeaderView* rows = grid.verticalHeader();
        const QRect columnHeading(columns->sectionViewportPosition(0), 0, columns->sectionSize(0),
                                  columns->height());
        const QRect rowHeading(0, rows->sectionViewportPosition(0), rows->width(), rows->sectionSize(0));
        const QLabel* corner = grid.findChild<QLabel*>();
        QVERIFY(corner->isVisible());
        QCOMPARE(drawn.pixelColor(centre(columns->viewport(), columnHeading)), button);
        QCOMPARE(drawn.pixelColor(centre(rows->viewport(), rowHeading)), button);
        QCOMPARE(drawn.pixelColor(centre(corner, corner->rect())), button);
        // Not the current cell, which shows the focus frame.
        const QRect cell = grid.visualRect(grid.model()->index(1, 0));
        QCOMPARE(drawn.pixelColor(centre(grid.viewport(), cell)), base);
    }

    void aClickAnywhereRaisesClick_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("cell") << u"cell"_s;
        QTest::newRow("empty cell") << u"empty cell"_s;
        QTest::newRow("column heading") << u"column heading"_s;
        QTest::newRow("heading beyond the columns") << u"heading beyond the columns"_s;
        QTest::newRow("below the rows") << u"below the rows"_s;
    }

    void aClickAnywhereRaisesClick()
    {
        QFETCH(QString, where);
        Listing f;
        // Cutting 60 rows to 5 leaves rows 1 to 4 under the heading. Model cell (0, 3) is then
        // grid cell (1, 3), which holds text, and (3, 1) is grid cell (4, 1), which was never
        // written.
        f.grid.setRowCount(5); // so that there is room below the rows
        QVERIFY(f.show());
        QSignalSpy clicks(&f.grid, &FlexGrid::gridClicked);

        QWidget* target = f.grid.viewport();
        QPoint at;
        if (where == u"cell") {
            at = f.grid.visualRect(f.grid.model()->index(0, 3)).center();
        } else if (where == u"empty cell") {
            at = f.grid.visualRect(f.grid.model()->index(3, 1)).center();
        } else if (where == u"below the rows") {
            at = QPoint(20, target->height() - 5);
            // Proves that the point lies on no cell, so the click tests the bare area.
            QVERIFY(!f.grid.indexAt(at).isValid());
        } else {
            target = f.grid.horizontalHeader()->viewport();
            // Ten pixels in lies on the first heading; three pixels from the right edge is meant
            // to lie past the last one.
            at = where == u"column heading" ? QPoint(10, target->height() / 2)
                                            : QPoint(target->width() - 3, target->height() / 2);
        }
        QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
        // Exactly one: a click handled both by a header or viewport and by the grid would count
        // twice.
        QCOMPARE(clicks.count(), 1);
    }

    void aClickOnTheCornerOrTheRowHeadingsRaisesClick()
    {
        FlexGrid grid;
        grid.resize(300, 120);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QSignalSpy clicks(&grid, &FlexGrid::gridClicked);
        QTest::mouseClick(grid.findChild<QLabel*>(), Qt::LeftButton);
        QTest::mouseClick(grid.verticalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(grid.horizontalHeader(), Qt::LeftButton); // the header widget itself
        // One click each from the corner, the row headings and the header widget.
        QCOMPARE(clicks.count(), 3);
        QTest::mouseClick(grid.viewport(), Qt::RightButton);
        // The count stays at 3, as the right button must not raise the signal.
        QCOMPARE(clicks.count(), 3);
    }

    void theScrollBarScrollsWithoutAClick()
    {
        Listing f;
        QVERIFY(f.show());
        QScrollBar* bar = f.grid.verticalScrollBar();
        QVERIFY(bar->isVisible());
        QSignalSpy clicks(&f.grid, &FlexGrid::gridClicked);
        // Aims 30 pixels above the foot of the bar. The bar starts at 0 with its handle at the
        // top, so a click down here moves the value up.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - 30));
        QVERIFY(bar->value() > 0);
        QCOMPARE(clicks.count(), 0);
    }

    void theCurrentCellShowsWithoutScrolling()
    {
        Listing f; // the last cell written is row 40, far below the first screen
        QCOMPARE(f.grid.currentRow(), 40);
        QVERIFY(f.show());
        // One row and no column is fixed, so grid cell (40, 3) is model index (39, 3).
        QCOMPARE(f.grid.currentIndex(), f.grid.model()->index(39, 3));
        // A Qt view normally scrolls to an index made current. Here both bars must stay at the
        // start, or filling a list would leave it opened at its end.
        QCOMPARE(f.grid.verticalScrollBar()->value(), 0);
        QCOMPARE(f.grid.horizontalScrollBar()->value(), 0);

        // The user's click makes another cell current.
        const QModelIndex clicked = f.grid.model()->index(2, 1);
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, Qt::NoModifier,
                          f.grid.visualRect(clicked).center());
        // Model row 2 is grid row 3 under the single heading row; the columns agree because none
        // is fixed.
        QCOMPARE(f.grid.currentRow(), 3);
        QCOMPARE(f.grid.currentColumn(), 1);
    }

    void scrollBarSettings_data()
    {
        QTest::addColumn<int>("setting");
        QTest::addColumn<bool>("horizontal");
        QTest::addColumn<bool>("vertical");
        // The settings add up: 1 stands for the horizontal bar, 2 for the vertical one, and 3 for
        // both.
        QTest::newRow("none") << 0 << false << false;
        QTest::newRow("horizontal") << 1 << true << false;
        QTest::newRow("vertical") << 2 << false << true;
        QTest::newRow("both") << 3 << true << true;
    }

    void scrollBarSettings()
    {
        QFETCH(int, setting);
        QFETCH(bool, horizontal);
        QFETCH(bool, vertical);
        Listing f;
        // 3000 twips are 200 pixels, so four columns need 800 in a grid 400 wide, and 60 rows
        // overflow its height. Both bars are needed in every case, leaving the setting alone to
        // decide which appear.
        for (int c = 0; c < 4; ++c)
            f.grid.setColumnWidthTwips(c, 3000); // wider than the grid
        f.grid.setScrollBars(setting);
        QVERIFY(f.show());
        QCOMPARE(f.grid.horizontalScrollBar()->isVisible(), horizontal);
        QCOMPARE(f.grid.verticalScrollBar()->isVisible(), vertical);
    }
};

// Measured, not asserted: filling a hidden grid cell by cell through Row, Col and Text, then
// showing it.
class FlexGridSpeed : public QObject
{
    Q_OBJECT

private slots:
    void fillCellByCellThenShow_data()
    {
        QTest::addColumn<int>("rows");
        // Counts the rows of data; the grid itself gets one more for the heading.
        QTest::newRow("10,000 x 8") << 10'000;
        QTest::newRow("100,000 x 8") << 100'000;
    }

    void fillCellByCellThenShow()
    {
        QFETCH(int, rows);
        FlexGrid grid;
        grid.resize(700, 570);
        // Runs the block a single time. A repeat would refill a grid that is already visible and
        // full, which is not the case being measured.
        QBENCHMARK_ONCE
        {
            grid.setColumnCount(8);
            grid.setRowCount(rows + 1);
            grid.setFixedColumnCount(0);
            grid.setCurrentRow(0);
            for (int r = 1; r <= rows; ++r) {
                grid.setCurrentRow(r);
                for (int c = 0; c < 8; ++c) {
                    grid.setCurrentColumn(c);
                    // Each cell gets a different number: row 1 starts at 8, and the last cell of
                    // 10,000 rows holds 80007.
                    grid.setText(QString::number(r * 8 + c));
                }
            }
            grid.show();
            QVERIFY(QTest::qWaitForWindowExposed(&grid));
            QCoreApplication::processEvents();
        }
        // Checks the last cell after the timing, so a fill that lost its place would not pass as a
        // fast one.
        QCOMPARE(grid.cellText(rows, 7), QString::number(rows * 8 + 7));
    }
};

// Written out because QTEST_MAIN runs just one test class. The application object must exist
// before any widget, and each block destroys its test object before the next class starts.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        FlexGridCells cells;
        // qExec returns nonzero when a test fails. Combining the results with OR keeps an earlier
        // failure even if the later classes pass.
        status |= QTest::qExec(&cells, argc, argv);
    }
    {
        FlexGridOnScreen screen;
        status |= QTest::qExec(&screen, argc, argv);
    }
    {
        FlexGridSpeed speed;
        status |= QTest::qExec(&speed, argc, argv);
    }
    return status;
}

#include "test_flexgrid.moc"
