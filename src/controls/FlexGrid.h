// A read-only grid of texts with fixed heading rows and columns, a current cell and a click signal.
#pragma once

#include <QList>
#include <QString>
#include <QTableView>
#include <vector>

class QLabel;

class FlexGrid : public QTableView
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Counts of the whole grid, fixed cells included. Growing keeps every cell, shrinking drops
    // the cells beyond the new count; the fixed counts never exceed the whole.
    int rowCount() const;
    void setRowCount(int rows);
    int columnCount() const;
    void setColumnCount(int cols);
    int fixedRowCount() const;
    void setFixedRowCount(int rows);
    int fixedColumnCount() const;
    void setFixedColumnCount(int cols);

    int columnWidthTwips(int col) const; // twips
    void setColumnWidthTwips(int col, int twips);

    // The current cell, by row and column of the whole grid; a value outside the grid is refused
    // and leaves the current cell where it was.
    int currentRow() const { return m_row; }
    void setCurrentRow(int row);
    int currentColumn() const { return m_col; }
    void setCurrentColumn(int col);
    QString text() const;
    void setText(const QString& text);
    QString cellText(int row, int col) const;

    enum ScrollBarSetting {
        ScrollBarsNone = 0,
        ScrollBarsHorizontal = 1,
        ScrollBarsVertical = 2,
        ScrollBarsBoth = 3
    };
    int scrollBars() const { return m_scrollBars; }
    void setScrollBars(int setting);

    void setFrame(int left, int top, int width, int height); // twips

signals:
    // A click of the left button anywhere in the grid: a heading, a cell, or the empty area below
    // and beside the cells. Not the scroll bars, which only scroll.
    void gridClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void updateGeometries() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    class Cells;

    void applyLayout();
    void applyRowHeight();
    void showCurrentCell();
    void watchClicks(QWidget* widget);

    Cells* m_cells;
    QLabel* m_corner;
    QList<const QObject*> m_clickAreas;
    std::vector<int> m_colWidths; // twips, one for each column
    int m_row = 1;
    int m_col = 1;
    int m_scrollBars = ScrollBarsBoth;
    bool m_currentCellPending = false; // the view shows another current cell until the grid shows
    bool m_followingCode = false;      // the view's current index moves because of code, not the user
    bool m_pressed = false;
};
