/*
 * Shows a table of texts through a QTableView while callers count rows and columns over the whole
 * grid, fixed ones included. One model stores the texts and gives the body to the view as cells
 * and the fixed strips to the two headers; a label covers the fixed corner. Positions are
 * therefore shifted by the fixed counts on the way between grid and view. m_row and m_col hold the
 * current cell, and m_followingCode tells moves made by code from the user's. After a change of
 * counts or widths, applyLayout() must bring headers, columns and corner into line.
 */
#include "controls/FlexGrid.h"

#include "room/Twips.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QStringList>
#include <QtGlobal>
#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int defaultRows = 2;
constexpr int defaultCols = 2;
constexpr int defaultColWidth = 960;  // twips
constexpr int minimumRowHeight = 240; // twips

// Headings are flat faces in the button colour, parted by thin lines like the cells beneath them.
const QString headingStyle = u"QHeaderView::section {"
                             " background-color: palette(button); color: palette(button-text);"
                             " border: 0px; border-right: 1px solid palette(dark);"
                             " border-bottom: 1px solid palette(dark); padding-left: 2px; }"_s;

} // namespace

// Every cell of the grid, fixed ones included, one flat row after the other. The view sees only
// the cells that scroll; the fixed rows and columns are its header sections and the corner.
class FlexGrid::Cells : public QAbstractTableModel
{
public:
    explicit Cells(QObject* parent) : QAbstractTableModel(parent), m_texts(defaultRows * defaultCols) {}

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    int fixedRows() const { return m_fixedRows; }
    int fixedCols() const { return m_fixedCols; }
    bool contains(int row, int col) const { return row >= 0 && row < m_rows && col >= 0 && col < m_cols; }
    bool isCorner(int row, int col) const { return row < m_fixedRows && col < m_fixedCols; }

    const QString& at(int row, int col) const { return m_texts[slot(row, col, m_cols)]; }

    // Reports the change in view positions: with one fixed row and column, grid cell (3, 2) is
    // index (2, 1), and cell (0, 2) is horizontal section 1. A corner cell has neither, so nothing
    // is emitted and FlexGrid::setText() refreshes the label. The position must lie inside the
    // grid.
    void set(int row, int col, const QString& text)
    {
        m_texts[slot(row, col, m_cols)] = text;
        if (row >= m_fixedRows && col >= m_fixedCols) {
            const QModelIndex cell = index(row - m_fixedRows, col - m_fixedCols);
            emit dataChanged(cell, cell, {Qt::DisplayRole});
        } else if (row < m_fixedRows && col >= m_fixedCols) {
            emit headerDataChanged(Qt::Horizontal, col - m_fixedCols, col - m_fixedCols);
        } else if (col < m_fixedCols && row >= m_fixedRows) {
            emit headerDataChanged(Qt::Vertical, row - m_fixedRows, row - m_fixedRows);
        }
    }

    // Rows lie one after another, so a resize at the end keeps every remaining cell in its slot.
    // Going from 2 rows to 5 with one fixed announces body rows 1 to 3 as inserted, and going back
    // announces the same range as removed.
    void setRowCount(int rows)
    {
        if (rows == m_rows)
            return;
        const int fixed = std::min(m_fixedRows, rows);
        // Shrinking below the fixed rows lowers the fixed count too, which shifts the mapping of
        // view rows, so the model is reset. From 4 rows with 2 fixed to 1 row, one fixed row and
        // no body remain; growing again does not restore the other.
        if (fixed != m_fixedRows) {
            beginResetModel();
            m_texts.resize(cellCount(rows, m_cols));
            m_rows = rows;
            m_fixedRows = fixed;
            endResetModel();
        } else if (rows > m_rows) {
            beginInsertRows(QModelIndex(), m_rows - m_fixedRows, rows - m_fixedRows - 1);
            m_texts.resize(cellCount(rows, m_cols));
            m_rows = rows;
            endInsertRows();
        } else {
            beginRemoveRows(QModelIndex(), rows - m_fixedRows, m_rows - m_fixedRows - 1);
            m_texts.resize(cellCount(rows, m_cols));
            m_rows = rows;
            endRemoveRows();
        }
    }

    // A slot depends on the column count, so kept texts have to move: from 2 columns to 3, cell
    // (1, 0) goes from slot 2 to slot 3. The source slot needs the old count, so m_cols changes
    // only after the loop.
    void setColumnCount(int cols)
    {
        if (cols == m_cols)
            return;
        beginResetModel();
        std::vector<QString> texts(cellCount(m_rows, cols));
        const int kept = std::min(cols, m_cols);
        for (int r = 0; r < m_rows; ++r) {
            for (int c = 0; c < kept; ++c)
                texts[slot(r, c, cols)] = std::move(m_texts[slot(r, c, m_cols)]);
        }
        m_texts = std::move(texts);
        m_cols = cols;
        m_fixedCols = std::min(m_fixedCols, cols);
        endResetModel();
    }

    void setFixed(int rows, int cols)
    {
        rows = std::clamp(rows, 0, m_rows);
        cols = std::clamp(cols, 0, m_cols);
        if (rows == m_fixedRows && cols == m_fixedCols)
            return;
        beginResetModel();
        m_fixedRows = rows;
        m_fixedCols = cols;
        endResetModel();
    }

    // The fixed cells at the top left: each fixed row on a line of its own.
    QString cornerText() const
    {
        QStringList lines;
        for (int r = 0; r < m_fixedRows; ++r)
            lines.append(fixedColsText(r));
        return lines.join(u'\n');
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_rows - m_fixedRows;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_cols - m_fixedCols;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return at(index.row() + m_fixedRows, index.column() + m_fixedCols);
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        // A vertical section joins the fixed cells of its row with spaces; a horizontal one stacks
        // the fixed cells of its column as lines, to match the header height of one row height per
        // fixed row set in applyLayout().
        if (orientation == Qt::Vertical)
            return fixedColsText(section + m_fixedRows);
        QStringList lines;
        for (int r = 0; r < m_fixedRows; ++r)
            lines.append(at(r, section + m_fixedCols));
        return lines.join(u'\n');
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Enabled only: never editable, never selected.
        return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
    }

private:
    // The cells lie in one flat store, row after row. Every count and position handed here is
    // already inside the grid (the grid refuses negative counts), so none is negative.
    static std::size_t cellCount(int rows, int cols)
    {
        Q_ASSERT(rows >= 0 && cols >= 0);
        // Widened before multiplying, because a product such as 50000 by 50000 would overflow a
        // 32-bit int.
        return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    }
    static std::size_t slot(int row, int col, int cols)
    {
        // Only the column is checked against its upper bound; callers check the row, as cellText()
        // and setText() do with contains().
        Q_ASSERT(col >= 0 && col < cols);
        return cellCount(row, cols) + static_cast<std::size_t>(col);
    }

    QString fixedColsText(int row) const
    {
        QStringList parts;
        for (int c = 0; c < m_fixedCols; ++c)
            parts.append(at(row, c));
        return parts.join(u' ');
    }

    int m_rows = defaultRows;
    int m_cols = defaultCols;
    int m_fixedRows = 1;
    int m_fixedCols = 1;
    std::vector<QString> m_texts;
};

FlexGrid::FlexGrid(QWidget* parent)
    : QTableView(parent), m_cells(new Cells(this)), m_corner(new QLabel(this)),
      m_colWidths(defaultCols, defaultColWidth)
{
    // The grid keeps the system's colours on a coloured form: its grid lines and the area beside
    // the cells follow the window colour, which the form changes for itself.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QApplication::palette(this).color(QPalette::Window));
    setPalette(colours);

    setModel(m_cells);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false); // Tab leaves the grid for the next control
    setWordWrap(false);
    setCornerButtonEnabled(false);

    for (QHeaderView* header : {horizontalHeader(), verticalHeader()}) {
        header->setSectionResizeMode(QHeaderView::Fixed);
        header->setSectionsClickable(false);
        header->setHighlightSections(false);
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        header->setStyleSheet(headingStyle);
        watchClicks(header);
        watchClicks(header->viewport());
    }
    // Lets a column be as narrow as asked, down to 0, instead of stopping at the style's minimum.
    horizontalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setStretchLastSection(false);

    m_corner->setAutoFillBackground(true);
    m_corner->setBackgroundRole(QPalette::Button);
    m_corner->setForegroundRole(QPalette::ButtonText);
    m_corner->setTextFormat(Qt::PlainText);
    m_corner->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_corner->setIndent(2);
    watchClicks(m_corner);
    watchClicks(viewport());

    // The row height goes first, because applyLayout() reads it back to size the horizontal
    // header.
    applyRowHeight();
    applyLayout();
    setScrollBars(ScrollBarsBoth);
}

FlexGrid::~FlexGrid() = default;

int FlexGrid::rowCount() const
{
    return m_cells->rows();
}

int FlexGrid::columnCount() const
{
    return m_cells->cols();
}

int FlexGrid::fixedRowCount() const
{
    return m_cells->fixedRows();
}

int FlexGrid::fixedColumnCount() const
{
    return m_cells->fixedCols();
}

void FlexGrid::setRowCount(int rows)
{
    if (rows < 0) {
        qWarning("FlexGrid: refused a row count of %d", rows);
        return;
    }
    {
        // The view moves its current index as rows go; the current cell is ours to keep.
        const QScopedValueRollback<bool> guard(m_followingCode, true);
        m_cells->setRowCount(rows);
    }
    // Keeps the current row inside the grid: row 4 becomes 1 when 2 rows are left. With no rows it
    // becomes 0, a position without a cell, which contains() then rejects.
    m_row = std::clamp(m_row, 0, std::max(0, rows - 1));
    applyLayout();
    showCurrentCell();
}

void FlexGrid::setColumnCount(int cols)
{
    if (cols < 0) {
        qWarning("FlexGrid: refused a column count of %d", cols);
        return;
    }
    {
        const QScopedValueRollback<bool> guard(m_followingCode, true);
        m_cells->setColumnCount(cols);
    }
    // Must come before applyLayout(), which reads a width for every column. A dropped column
    // forgets its width and comes back with the default.
    m_colWidths.resize(std::size_t(cols), defaultColWidth);
    m_col = std::clamp(m_col, 0, std::max(0, cols - 1));
    applyLayout();
    showCurrentCell();
}

// The model clamps the count. The current cell keeps its grid position, and if it now lies among
// the fixed rows, showCurrentCell() clears the view's index.
void FlexGrid::setFixedRowCount(int rows)
{
    {
        const QScopedValueRollback<bool> guard(m_followingCode, true);
        m_cells->setFixed(rows, fixedColumnCount());
    }
    applyLayout();
    showCurrentCell();
}

void FlexGrid::setFixedColumnCount(int cols)
{
    {
        const QScopedValueRollback<bool> guard(m_followingCode, true);
        m_cells->setFixed(fixedRowCount(), cols);
    }
    applyLayout();
    showCurrentCell();
}

int FlexGrid::columnWidthTwips(int col) const
{
    return col >= 0 && col < columnCount() ? m_colWidths[std::size_t(col)] : 0;
}

void FlexGrid::setColumnWidthTwips(int col, int twipsWidth)
{
    if (col < 0 || col >= columnCount()) {
        qWarning("FlexGrid: no column %d for a width", col);
        return;
    }
    // A negative width restores the default. The whole layout is redone, since a fixed column's
    // width is part of the vertical header's.
    m_colWidths[std::size_t(col)] = twipsWidth < 0 ? defaultColWidth : twipsWidth;
    applyLayout();
}

void FlexGrid::setCurrentRow(int row)
{
    if (row < 0 || row >= rowCount()) {
        qWarning("FlexGrid: no row %d (the grid has %d)", row, rowCount());
        return;
    }
    // A fixed row is allowed too, which is how setText() reaches the headings.
    m_row = row;
    showCurrentCell();
}

void FlexGrid::setCurrentColumn(int col)
{
    if (col < 0 || col >= columnCount()) {
        qWarning("FlexGrid: no column %d (the grid has %d)", col, columnCount());
        return;
    }
    m_col = col;
    showCurrentCell();
}

QString FlexGrid::text() const
{
    return cellText(m_row, m_col);
}

void FlexGrid::setText(const QString& text)
{
    // The setters and the clamping keep m_row and m_col inside the grid, so this fails only when
    // it has no rows or no columns.
    if (!m_cells->contains(m_row, m_col)) {
        qWarning("FlexGrid: no current cell to write (row %d, column %d)", m_row, m_col);
        return;
    }
    m_cells->set(m_row, m_col, text);
    if (m_cells->isCorner(m_row, m_col))
        m_corner->setText(m_cells->cornerText());
}

QString FlexGrid::cellText(int row, int col) const
{
    return m_cells->contains(row, col) ? m_cells->at(row, col) : QString();
}

void FlexGrid::setScrollBars(int setting)
{
    // The settings work as bits, horizontal 1 and vertical 2, so 3 turns on both. Values outside
    // are clamped, not refused: 7 counts as 3 and -1 as 0.
    m_scrollBars = std::clamp(setting, int(ScrollBarsNone), int(ScrollBarsBoth));
    setHorizontalScrollBarPolicy(m_scrollBars & ScrollBarsHorizontal ? Qt::ScrollBarAsNeeded
                                                                     : Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(m_scrollBars & ScrollBarsVertical ? Qt::ScrollBarAsNeeded
                                                                 : Qt::ScrollBarAlwaysOff);
}

void FlexGrid::setFrame(int left, int top, int width, int height)
{
    setGeometry(twipsRect(left, top, width, height));
}

void FlexGrid::watchClicks(QWidget* widget)
{
    widget->installEventFilter(this);
    m_clickAreas.append(widget);
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    // The view watches its scroll bars too, and they are no place for a click.
    if (!m_clickAreas.contains(watched))
        return QTableView::eventFilter(watched, event);
    // A press ignored by a header's viewport reaches the header too: one click, one gridClicked.
    if (event->type() == QEvent::MouseButtonPress) {
        // The watched widgets share this flag and the first release clears it, so the same release
        // arriving again at the header emits nothing. The second press of a double click has
        // another event type and does not set it, so a double click emits once.
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_pressed = true;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && m_pressed) {
            m_pressed = false;
            // Each widget reports positions of its own, so the point is mapped to the grid.
            // Releasing outside the grid cancels the click, while dragging from one cell to
            // another still counts.
            const QPoint at = static_cast<QWidget*>(watched)->mapTo(this, mouse->position().toPoint());
            if (rect().contains(at))
                emit gridClicked();
        }
    }
    return QTableView::eventFilter(watched, event);
}

void FlexGrid::showEvent(QShowEvent* event)
{
    QTableView::showEvent(event);
    // Qt marks the widget visible before sending this event, so the call does its work instead of
    // being put off again.
    if (m_currentCellPending)
        showCurrentCell();
}

void FlexGrid::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        applyRowHeight();
        applyLayout();
    }
}

void FlexGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The base class has placed the headers by now, and the corner copies their position and size.
    // isVisibleTo() ignores whether the grid itself is shown, so the corner is placed even while
    // the grid is hidden.
    if (m_corner->isVisibleTo(this)) {
        m_corner->setGeometry(verticalHeader()->x(), horizontalHeader()->y(), verticalHeader()->width(),
                              horizontalHeader()->height());
        m_corner->raise();
    }
}

void FlexGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // Only the user's clicks and keys move the current cell through the view.
    if (!m_followingCode && current.isValid()) {
        // From view to grid: body row 0 with one fixed row is grid row 1. An invalid index, left
        // when the view's index is cleared, changes nothing here.
        m_row = current.row() + fixedRowCount();
        m_col = current.column() + fixedColumnCount();
    }
}

// The current cell shows as the view's current index (its focus frame). While the grid is hidden
// that waits for the showing, so that filling a large grid cell by cell costs no view work.
void FlexGrid::showCurrentCell()
{
    if (!isVisible()) {
        m_currentCellPending = true;
        return;
    }
    m_currentCellPending = false;
    const QScopedValueRollback<bool> guard(m_followingCode, true);
    // Setting the current cell in code never scrolls the grid; only the user does.
    const bool autoScrolling = hasAutoScroll();
    setAutoScroll(false);
    // The view has no index for a fixed cell, so such a current cell shows no focus frame, while
    // m_row and m_col still name it.
    const bool inBody =
        m_cells->contains(m_row, m_col) && m_row >= fixedRowCount() && m_col >= fixedColumnCount();
    if (inBody)
        selectionModel()->setCurrentIndex(m_cells->index(m_row - fixedRowCount(), m_col - fixedColumnCount()),
                                          QItemSelectionModel::NoUpdate);
    else
        selectionModel()->clearCurrentIndex();
    setAutoScroll(autoScrolling);
}

void FlexGrid::applyRowHeight()
{
    const int height = std::max(twips(minimumRowHeight), fontMetrics().height() + 4);
    verticalHeader()->setMinimumSectionSize(height);
    verticalHeader()->setDefaultSectionSize(height);
}

void FlexGrid::applyLayout()
{
    const int fixedRows = fixedRowCount();
    const int fixedCols = fixedColumnCount();

    int headingWidth = 0;
    for (int c = 0; c < fixedCols; ++c)
        headingWidth += twips(m_colWidths[std::size_t(c)]);
    verticalHeader()->setFixedWidth(headingWidth);
    verticalHeader()->setVisible(fixedCols > 0);
    horizontalHeader()->setFixedHeight(fixedRows * verticalHeader()->defaultSectionSize());
    horizontalHeader()->setVisible(fixedRows > 0);
    // View column 0 is the first column after the fixed ones: with 1 fixed, the width of grid
    // column 3 is set on view column 2.
    for (int c = fixedCols; c < columnCount(); ++c)
        setColumnWidth(c - fixedCols, twips(m_colWidths[std::size_t(c)]));

    m_corner->setVisible(fixedRows > 0 && fixedCols > 0);
    m_corner->setText(m_cells->cornerText());
    // Last, because the corner copies the header sizes set above.
    updateGeometries();
}
