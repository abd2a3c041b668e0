// MainWindow's asset grid: "asset detail &S" lists every asset over the map, a click in the grid hides it.
#include "main_window/MainWindow.h"

#include "controls/CommandButton.h"
#include "controls/FlexGrid.h"
#include "storage/Recordset.h"
#include "storage/Schema.h"
#include "storage/ValueConversion.h"

#include <algorithm>
#include <array>

namespace {

constexpr int assetListRows = 125; // the heading row and room for 124 assets
constexpr std::array<int, Schema::assetColumnCount> assetColumnWidths{600,  1500, 1500, 2000,
                                                                      1000, 1500, 800,  1000}; // twips

// Writes the current record of an asset table into the row after the current one. More assets
// than the list has room for get rows of their own: the grid grows rather than cut the list short.
void writeAssetRow(FlexGrid& grid, Recordset& assets)
{
    const int row = grid.currentRow() + 1;
    if (row >= grid.rowCount())
        grid.setRowCount(
            std::max(row + 1, grid.rowCount() + grid.rowCount() / 2)); // trimmed when the list ends
    grid.setCurrentRow(row);
    for (int position = 0; position < Schema::assetColumnCount; ++position) {
        grid.setCurrentColumn(position);
        grid.setText(ValueConversion::displayText(assets.Fields(position).Value()));
    }
}

} // namespace

void MainWindow::assetDetailClicked()
{
    m_assetDetailButton->hide();
    m_maintainButton->hide();
    m_endButton->hide();

    FlexGrid& grid = *m_assetGrid;
    grid.setColumnCount(Schema::assetColumnCount);
    grid.setRowCount(assetListRows);
    grid.setScrollBars(FlexGrid::ScrollBarsBoth);
    grid.setFixedColumnCount(0);
    for (int c = 0; c < Schema::assetColumnCount; ++c)
        grid.setColumnWidthTwips(c, assetColumnWidths[std::size_t(c)]);

    grid.setCurrentRow(0);
    for (int c = 0; c < Schema::assetColumnCount; ++c) {
        grid.setCurrentColumn(c);
        grid.setText(Schema::assetHeadings().at(c));
    }
    grid.setFrame(scaleLeft(), scaleTop(), scaleWidth(), scaleHeight());

    // One record of each table in turn; a table that runs out drops out of the rotation.
    const std::array<Recordset*, 3> tables{&m_hostAssets.recordset(), &m_monitorAssets.recordset(),
                                           &m_printerAssets.recordset()};
    for (Recordset* assets : tables)
        assets->MoveFirst();
    const auto anyLeft = [&tables] {
        return std::any_of(tables.begin(), tables.end(), [](Recordset* assets) { return !assets->Eof(); });
    };
    while (anyLeft()) {
        for (Recordset* assets : tables) {
            if (!assets->Eof()) {
                writeAssetRow(grid, *assets);
                assets->MoveNext();
            }
        }
    }
    if (grid.rowCount() > std::max(assetListRows, grid.currentRow() + 1))
        grid.setRowCount(grid.currentRow() + 1);

    grid.show();
}

void MainWindow::assetGridClicked()
{
    m_assetGrid->hide();
    m_assetDetailButton->show();
    m_maintainButton->show();
    m_endButton->show();
    refreshIfShown();
}
