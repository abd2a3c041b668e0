// Form1's asset grid: "asset detail &S" lists every asset over the map, a click in the grid hides it.
#include "main_window/Form1.h"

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
    const int row = grid.Row() + 1;
    if (row >= grid.Rows())
        grid.setRows(std::max(row + 1, grid.Rows() + grid.Rows() / 2)); // trimmed when the list ends
    grid.setRow(row);
    for (int position = 0; position < Schema::assetColumnCount; ++position) {
        grid.setCol(position);
        grid.setText(ValueConversion::displayText(assets.Fields(position).Value()));
    }
}

} // namespace

void Form1::Command1_Click()
{
    m_Command1->hide();
    m_Command2->hide();
    m_Command3->hide();

    FlexGrid& grid = *m_MSFlexGrid1;
    grid.setCols(Schema::assetColumnCount);
    grid.setRows(assetListRows);
    grid.setScrollBars(FlexGrid::ScrollBarsBoth);
    grid.setFixedCols(0);
    for (int c = 0; c < Schema::assetColumnCount; ++c)
        grid.setColWidth(c, assetColumnWidths[std::size_t(c)]);

    grid.setRow(0);
    for (int c = 0; c < Schema::assetColumnCount; ++c) {
        grid.setCol(c);
        grid.setText(Schema::assetHeadings().at(c));
    }
    grid.Move(ScaleLeft(), ScaleTop(), ScaleWidth(), ScaleHeight());

    // One record of each table in turn; a table that runs out drops out of the rotation.
    const std::array<Recordset*, 3> tables{&m_Data1.recordset(), &m_Data2.recordset(), &m_Data3.recordset()};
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
    if (grid.Rows() > std::max(assetListRows, grid.Row() + 1))
        grid.setRows(grid.Row() + 1);

    grid.show();
}

void Form1::MSFlexGrid1_Click()
{
    m_MSFlexGrid1->hide();
    m_Command1->show();
    m_Command2->show();
    m_Command3->show();
}
