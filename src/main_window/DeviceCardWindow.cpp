/*
 * Builds a read-only dialog from card content that is already loaded. The constructor fills one
 * scrolling page from top to bottom: addDevice turns each device into texts and rows, and addText
 * and addTable append them to m_page as labels and table views. A table's model keeps every cell's
 * full text beside what it displays; the delegate uses it for tooltips, and plainText uses it when
 * it walks the same layout to give the card as text.
 */
#include "main_window/DeviceCardWindow.h"

#include "cases/CaseHistory.h"
#include "cases/StatusRegistry.h"
#include "controls/ToolTipText.h"
#include "room/Fonts.h"
#include "room/Twips.h"
#include "storage/ValueConversion.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolTip>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cardWidth = 12000; // twips
constexpr int cardHeight = 9000;
constexpr qreal cardPointSize = 10.5;
constexpr int tableWidth = 10800; // twips: the page inside the window's margins and scroll bar
// Index in an asset's values of the column that goes through price() instead of cell().
constexpr int assetPrice = 4;
// Gives a cell's text uncut, where Qt::DisplayRole may give its first line only. The delegate and
// plainText depend on it.
constexpr int fullTextRole = Qt::UserRole;

const QColor pastLifeColor(0xc0, 0x00, 0x00);

QString cell(const QVariant& value)
{
    return ValueConversion::displayText(value);
}

// An unknown count leaves the cell blank, so it can't be mistaken for a count of 0, which shows as
// "0".
QString days(const std::optional<qint64>& count)
{
    return count ? QString::number(*count) : QString();
}

// A price with the two digits of its currency, as an amount of money is written.
QString price(const QVariant& value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    // The type is checked as well as ok, because a QVariant holding the text "1200" also converts
    // to a number. Such a text is shown through cell(), while a numeric 1200 gets two decimals,
    // 1,200.00 where the locale groups by commas.
    if (value.isNull() || !ok || value.typeId() == QMetaType::QString)
        return cell(value);
    return QLocale().toString(amount, 'f', 2);
}

// The rows of one table of the card, as texts: a view over it makes no object per cell.
class CardTable : public QAbstractTableModel
{
public:
    CardTable(QStringList headings, QList<QStringList> rows, bool wrap, int markedColumn, QList<bool> marked,
              QFont markedFont, QObject* parent)
        : QAbstractTableModel(parent), m_headings(std::move(headings)), m_rows(std::move(rows)), m_wrap(wrap),
          m_markedColumn(markedColumn), m_marked(std::move(marked)), m_markedFont(std::move(markedFont))
    {
        m_markedFont.setBold(true);
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_rows.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_headings.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // value() gives an empty text outside the lists, so a row with fewer cells than headings
        // shows blanks at its end.
        const QString text = m_rows.value(index.row()).value(index.column());
        // One column can be marked, row by row. An empty list marks nothing, since value() gives
        // false past its end.
        const bool marked = index.column() == m_markedColumn && m_marked.value(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // A row of a long list shows the first line of a note; the whole of it is the tooltip.
            return m_wrap ? text : DeviceCard::firstLine(text);
        case Qt::ForegroundRole:
            return marked ? QVariant(pastLifeColor) : QVariant();
        case Qt::FontRole:
            return marked ? QVariant(m_markedFont) : QVariant();
        case fullTextRole:
            return text;
        default:
            return {};
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
            return m_headings.value(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    QStringList m_headings;
    QList<QStringList> m_rows;
    // Whether cells show all their lines. addTable gives the view's word wrap the same value, so
    // the model doesn't offer whole notes to a view that keeps them on one line.
    bool m_wrap;
    int m_markedColumn;
    // One entry for each row, in the order of m_rows.
    QList<bool> m_marked;
    QFont m_markedFont;
};

// A cell that shows less than its text (a first line only, or cut short with "…" where the
// column is too narrow) shows the whole of it on hover; a cell shown whole has no tooltip.
class CardCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override
    {
        if (event->type() != QEvent::ToolTip || !index.isValid())
            return QStyledItemDelegate::helpEvent(event, view, option, index);
        const QString whole = index.data(fullTextRole).toString();
        // What the cell needs to show its text whole, measured as the style lays it out.
        const QSize needed = sizeHint(option, index);
        // Two ways to be cut: the model displayed less than the whole text, or the cell is smaller
        // than the text needs. A note of two lines in a table that doesn't wrap is cut by the
        // first test, however wide its column is.
        const bool cut = index.data(Qt::DisplayRole).toString() != whole ||
                         needed.width() > option.rect.width() || needed.height() > option.rect.height();
        if (!cut || whole.isEmpty()) {
            // Takes away a tooltip still open from a neighbouring cell.
            QToolTip::hideText();
            event->ignore();
            return true;
        }
        // The cell's rectangle makes Qt hide the tooltip once the mouse leaves that cell.
        QToolTip::showText(event->globalPos(), ToolTipText::plain(whole), view->viewport(),
                           view->visualRect(index));
        return true;
    }
};

} // namespace

// Names the window and heads the page. For group 3 a printer gives 第 3 號印表機 and any other kind 第 3
// 組.
QString DeviceCardWindow::titleOf(DeviceKind kind, int group)
{
    return kind == DeviceKind::Printer ? u"第 %1 號印表機"_s.arg(group) : u"第 %1 組"_s.arg(group);
}

DeviceCardWindow::DeviceCardWindow(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                                   const QDate& today, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"DeviceCard"_s);
    // With no kinds, front() would be undefined, so the title falls back to that of a host.
    const DeviceKind first = content.kinds.empty() ? DeviceKind::Host : content.kinds.front();
    setWindowTitle(titleOf(first, content.group));
    setFont(Fonts::classroomFont(cardPointSize));
    resize(twips(cardWidth), twips(cardHeight));

    auto* page = new QWidget(this);
    page->setFont(font());
    // Must be set before the first addText, which takes the new label's parent from this layout.
    m_page = new QVBoxLayout(page);
    addText(titleOf(first, content.group), 4, true);
    addText(u"%1 製表"_s.arg(QLocale().toString(today, ValueConversion::shortDateFormat())));
    // After a failure the card holds its title, the date and this message; the devices are passed
    // over.
    if (!content.failure.isEmpty()) {
        addText(u"無法讀取這張卡片：%1"_s.arg(content.failure), 0, true, true);
    } else {
        if (!content.historyKept)
            addText(u"這個檔案沒有維修歷史：程式無法寫入它，已結的案件沒有留下。"_s, 0, false, true);
        // statuses runs parallel to the devices. Where it is shorter the rest count as InOrder:
        // with two devices and one status, the second device gets InOrder.
        for (std::size_t i = 0; i < content.devices.size(); ++i)
            addDevice(content.devices[i], i < statuses.size() ? statuses[i] : qint16(InOrder), content.group);
    }
    // Takes up the spare height, so a short card stays at the top of the page instead of spreading
    // out.
    m_page->addStretch();

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(u"cardPage"_s);
    // Lets the page follow the width of the scroll area. Without it the page would keep its own
    // size, and with the horizontal scroll bar off, whatever lay beyond the edge could not be
    // reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);

    m_close = new QPushButton(u"close &C"_s, this);
    m_close->setObjectName(u"cardClose"_s);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addLayout(buttons);
}

void DeviceCardWindow::addText(const QString& text, int pointSizeStep, bool bold, bool wrap)
{
    auto* label = new QLabel(text, m_page->parentWidget());
    label->setTextFormat(Qt::PlainText);
    // A label that wraps is measured again for every width the page is tried at: only the long
    // notes do.
    label->setWordWrap(wrap);
    // The step is added to the card's own size: at 10.5 points a step of 4 gives 14.5. Plain text
    // at step 0 keeps the font it inherits from the page.
    if (pointSizeStep != 0 || bold) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() + pointSizeStep);
        f.setBold(bold);
        label->setFont(f);
    }
    m_page->addWidget(label);
}

void DeviceCardWindow::addTable(const QStringList& headings, const QList<int>& percents,
                                const QList<QStringList>& rows, bool wrap, int markedColumn,
                                const QList<bool>& marked)
{
    // A view paints only the rows in sight, so a long history costs no more to open than a short
    // one; each column gets its share of the width instead of being measured cell by cell.
    // Made inside the page, so that it has the card's font before its rows are measured.
    auto* table = new QTableView(m_page->parentWidget());
    // A view doesn't own its model or its delegate, so both get the table as parent and are
    // deleted with it.
    table->setModel(new CardTable(headings, rows, wrap, markedColumn, marked, font(), table));
    table->setItemDelegate(new CardCellDelegate(table));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->hide();
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(wrap);
    QHeaderView* header = table->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The last column also takes the pixels that the rounding below leaves over.
    header->setStretchLastSection(true);
    // percents needs a share for each heading, since a missing one counts as 0. The division drops
    // fractions: of 720 pixels, 6 percent is 43.
    for (int c = 0; c < headings.size(); ++c)
        table->setColumnWidth(c, twips(tableWidth) * percents.value(c) / 100);
    // Only the few rows of assets and open cases are measured: they show their notes whole.
    if (wrap)
        table->resizeRowsToContents();
    // Must come after the rows are measured, since it adds up their heights. The table has no
    // scroll bar of its own, so a smaller height would put its last rows out of reach; the page
    // scrolls instead.
    table->setFixedHeight(header->sizeHint().height() + table->verticalHeader()->length() +
                          2 * table->frameWidth());
    m_page->addWidget(table);
}

void DeviceCardWindow::addDevice(const DeviceCard::Device& device, qint16 status, int group)
{
    const QString kind = CaseHistory::kindText(device.kind);
    addText(u"%1（地圖上：%2）"_s.arg(kind, DeviceCard::statusText(status)), 2, true);
    addText(u"案件：近 12 個月 %1 件，全部 %2 件"_s.arg(device.casesLastYear).arg(device.casesAll));

    addText(u"資產"_s, 0, true);
    if (device.assets.empty()) {
        addText(u"沒有這部%1的資產記錄。"_s.arg(kind));
    } else {
        QStringList headings = Schema::assetHeadings();
        // One heading more than the schema's columns, matched by the age cell that each row gets
        // after its values.
        headings.append(u"已使用"_s);
        QList<QStringList> rows;
        QList<bool> past;
        for (const DeviceCard::AssetRow& asset : device.assets) {
            QStringList cells;
            for (int position = 0; position < Schema::assetColumnCount; ++position)
                cells.append(position == assetPrice ? price(asset.values.at(position))
                                                    : cell(asset.values.at(position)));
            QString age;
            // Built up in steps: an age of 6.2 with a service life of 5 that has passed reads 6.2
            // 年／5 年（已逾使用年限）. Without an age the cell stays empty, even when the service life is
            // known.
            if (asset.ageYears) {
                age = u"%1 年"_s.arg(QLocale().toString(*asset.ageYears, 'f', 1));
                if (asset.serviceLifeYears)
                    age += u"／%1 年"_s.arg(*asset.serviceLifeYears);
                if (asset.pastServiceLife)
                    age += u"（已逾使用年限）"_s;
            }
            cells.append(age);
            rows.append(cells);
            past.append(asset.pastServiceLife);
        }
        // The shares add up to 100. The marked column is the age, whose index equals the number of
        // schema columns because it comes right after them.
        addTable(headings, {6, 14, 12, 13, 10, 12, 6, 9, 18}, rows, true, Schema::assetColumnCount, past);
    }

    addText(u"未結案件"_s, 0, true);
    if (device.openCases.empty()) {
        addText(u"沒有未結的案件。"_s);
    } else {
        QList<QStringList> rows;
        for (const DeviceCard::OpenCase& open : device.openCases) {
            // Fields 1 to 4 are read with at(), which has no fallback, so the list must hold at
            // least five entries. Their order has to match the first four headings below.
            const QVariantList& f = open.fields;
            rows.append({cell(f.at(1)), cell(f.at(2)), cell(f.at(3)), cell(f.at(4)),
                         DeviceCard::statusText(open.status), days(open.daysOpen)});
        }
        addTable({u"故障日期"_s, u"故障原因"_s, u"維修日期"_s, u"維修說明"_s, u"地圖狀態"_s, u"已開天數"_s},
                 {14, 28, 14, 26, 10, 8}, rows, true);
    }

    addText(u"已結案件（由新到舊）"_s, 0, true);
    if (device.history.empty()) {
        addText(u"沒有已結的案件。"_s);
        // With no rows there is nothing to cut short, so the closing note about the newest cases
        // is skipped too.
        return;
    }
    QList<QStringList> rows;
    for (const DeviceCard::ClosedCase& closed : device.history) {
        // Here fields 1 to 6 are read, so a closed case needs at least seven entries.
        const QVariantList& f = closed.fields;
        rows.append({cell(f.at(1)), cell(f.at(2)), cell(f.at(3)), cell(f.at(4)), cell(f.at(5)), cell(f.at(6)),
                     closed.shownEnding(), closed.closedAt, days(closed.daysToFix)});
    }
    // Not wrapped: the rows keep their default height without being measured, and a note shows its
    // first line, with the rest in the tooltip.
    addTable({u"故障日期"_s, u"故障原因"_s, u"維修日期"_s, u"維修說明"_s, u"修復日期"_s, u"修復說明"_s,
              u"結案"_s, u"結案時間"_s, u"修復天數"_s},
             {12, 12, 12, 10, 12, 10, 5, 19, 8}, rows, false);
    // closedCount is the total, while history may hold only the newest part of it. With 200 rows
    // of 350 the note names both numbers; when all are listed it is left out.
    if (device.closedCount > qint64(device.history.size()))
        addText(
            u"只列出最新的 %1 件，共 %2 件；全部可用 classroom-assets-admin history --kind %3 --group %4 列出。"_s
                .arg(device.history.size())
                .arg(device.closedCount)
                .arg(Schema::kindOptionName(device.kind))
                .arg(group),
            0, false, true);
}

// Gives the card from top to bottom, one line for each label and table row, with tabs between
// cells. It reads the widgets, so anything added to the page through addText or addTable turns up
// here too.
QString DeviceCardWindow::plainText() const
{
    QStringList lines;
    for (int i = 0; i < m_page->count(); ++i) {
        // Null for the stretch at the end of the page; qobject_cast passes the null on, so neither
        // branch takes it.
        QWidget* widget = m_page->itemAt(i)->widget();
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            lines.append(label->text());
        } else if (auto* table = qobject_cast<QTableView*>(widget)) {
            const QAbstractItemModel* model = table->model();
            QStringList cells;
            for (int c = 0; c < model->columnCount(); ++c)
                cells.append(model->headerData(c, Qt::Horizontal).toString());
            lines.append(cells.join(u'\t'));
            // The full text is read here, so notes that the table shows by their first line come
            // out whole. Their own line breaks are kept, and one row may then spread over several
            // lines.
            for (int r = 0; r < model->rowCount(); ++r) {
                cells.clear();
                for (int c = 0; c < model->columnCount(); ++c)
                    cells.append(model->index(r, c).data(fullTextRole).toString());
                lines.append(cells.join(u'\t'));
            }
        }
    }
    return lines.join(u'\n');
}
