#include "DeviceCardWindow.h"

#include "CaseHistory.h"
#include "Fonts.h"
#include "Twips.h"
#include "ValueConversion.h"

#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int cardWidth = 12000; // twips
constexpr int cardHeight = 9000;
constexpr qreal cardPointSize = 10.5;
constexpr int assetPrice = 4;

const QString pastLifeColor = u"#c00000"_s;
const QString headingColor = u"#ffe0ff"_s; // a paler shade of the map's background

QString escaped(const QString& text)
{
    QString html = text.toHtmlEscaped();
    html.replace(u"\r\n"_s, u"<br>"_s);
    html.replace(u'\n', u"<br>"_s);
    html.replace(u'\r', u"<br>"_s);
    return html;
}

QString cell(const QVariant& value)
{
    return escaped(ValueConversion::displayText(value));
}

QString days(const std::optional<qint64>& count)
{
    return count ? QString::number(*count) : QString();
}

// A price with the two digits of its currency, as an amount of money is written.
QString price(const QVariant& value)
{
    bool ok = false;
    const double amount = value.toDouble(&ok);
    if (value.isNull() || !ok || value.typeId() == QMetaType::QString)
        return cell(value);
    return QLocale().toString(amount, 'f', 2);
}

QString headingRow(const QStringList& headings)
{
    QString row = u"<tr>"_s;
    for (const QString& heading : headings)
        row += u"<th bgcolor=\"%1\" align=\"left\">%2</th>"_s.arg(headingColor, heading.toHtmlEscaped());
    return row + u"</tr>"_s;
}

QString table(const QStringList& headings, const QStringList& rows)
{
    return u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\">"_s +
           headingRow(headings) + rows.join(QString()) + u"</table>"_s;
}

QString row(const QStringList& cells)
{
    QString html = u"<tr>"_s;
    for (const QString& text : cells)
        html += u"<td valign=\"top\">"_s + text + u"</td>"_s;
    return html + u"</tr>"_s;
}

QString paragraph(const QString& text)
{
    return u"<p>"_s + text.toHtmlEscaped() + u"</p>"_s;
}

QString kindOption(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::Host:
        return u"host"_s;
    case DeviceKind::Monitor:
        return u"monitor"_s;
    case DeviceKind::Printer:
        return u"printer"_s;
    }
    return {};
}

QString assetSection(const DeviceCard::Device& device)
{
    const QString kind = CaseHistory::kindText(device.kind);
    if (device.assets.empty())
        return paragraph(u"沒有這部%1的資產記錄。"_s.arg(kind));
    QStringList headings = Schema::assetHeadings();
    headings.append(u"已使用"_s);
    QStringList rows;
    for (const DeviceCard::AssetRow& asset : device.assets) {
        QStringList cells;
        for (int position = 0; position < Schema::assetColumnCount; ++position)
            cells.append(position == assetPrice ? price(asset.values.at(position))
                                                : cell(asset.values.at(position)));
        QString age;
        if (asset.ageYears) {
            age = u"%1 年"_s.arg(QLocale().toString(*asset.ageYears, 'f', 1));
            if (asset.serviceLifeYears)
                age += u"／%1 年"_s.arg(*asset.serviceLifeYears);
            if (asset.pastServiceLife)
                age = u"<font color=\"%1\"><b>%2（已逾使用年限）</b></font>"_s.arg(pastLifeColor, age);
        }
        cells.append(age);
        rows.append(row(cells));
    }
    return table(headings, rows);
}

QString openSection(const DeviceCard::Device& device)
{
    if (device.openCases.empty())
        return paragraph(u"沒有未結的案件。"_s);
    QStringList rows;
    for (const DeviceCard::OpenCase& open : device.openCases) {
        const QVariantList& f = open.fields;
        rows.append(row({cell(f.at(1)), cell(f.at(2)), cell(f.at(3)), cell(f.at(4)),
                         DeviceCard::statusText(open.status), days(open.daysOpen)}));
    }
    return table({u"故障日期"_s, u"故障原因"_s, u"維修日期"_s, u"維修說明"_s, u"地圖狀態"_s, u"已開天數"_s},
                 rows);
}

QString historySection(const DeviceCard::Device& device, int group)
{
    if (device.history.empty())
        return paragraph(u"沒有已結的案件。"_s);
    QStringList rows;
    for (const DeviceCard::ClosedCase& closed : device.history) {
        const QVariantList& f = closed.fields;
        rows.append(
            row({cell(f.at(1)), cell(f.at(2)), cell(f.at(3)), cell(f.at(4)), cell(f.at(5)), cell(f.at(6)),
                 closed.ending.toHtmlEscaped(), closed.closedAt.toHtmlEscaped(), days(closed.daysToFix)}));
    }
    QString html = table({u"故障日期"_s, u"故障原因"_s, u"維修日期"_s, u"維修說明"_s, u"修復日期"_s,
                          u"修復說明"_s, u"結案"_s, u"結案時間"_s, u"修復天數"_s},
                         rows);
    if (device.closedCount > qint64(device.history.size()))
        html += paragraph(
            u"只列出最新的 %1 件，共 %2 件；全部可用 classroom-assets-admin history --kind %3 --group %4 列出。"_s
                .arg(device.history.size())
                .arg(device.closedCount)
                .arg(kindOption(device.kind))
                .arg(group));
    return html;
}

} // namespace

QString DeviceCardWindow::titleOf(DeviceKind kind, int group)
{
    return kind == DeviceKind::Printer ? u"第 %1 號印表機"_s.arg(group) : u"第 %1 組"_s.arg(group);
}

QString DeviceCardWindow::html(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                               const QDate& today)
{
    const DeviceKind first = content.kinds.empty() ? DeviceKind::Host : content.kinds.front();
    QString html = u"<h2>%1</h2>"_s.arg(titleOf(first, content.group).toHtmlEscaped());
    html += paragraph(u"%1 製表"_s.arg(QLocale().toString(today, ValueConversion::shortDateFormat())));
    if (!content.failure.isEmpty()) {
        html += u"<p><b>無法讀取這張卡片：</b>%1</p>"_s.arg(escaped(content.failure));
        return html;
    }
    if (!content.historyKept)
        html += paragraph(u"這個檔案沒有維修歷史：程式無法寫入它，已結的案件沒有留下。"_s);
    for (std::size_t i = 0; i < content.devices.size(); ++i) {
        const DeviceCard::Device& device = content.devices[i];
        const qint16 status = i < statuses.size() ? statuses[i] : qint16(0);
        html += u"<h3>%1（地圖上：%2）</h3>"_s.arg(CaseHistory::kindText(device.kind),
                                                   DeviceCard::statusText(status));
        html +=
            paragraph(u"案件：近 12 個月 %1 件，全部 %2 件"_s.arg(device.casesLastYear).arg(device.casesAll));
        html += u"<p><b>資產</b></p>"_s + assetSection(device);
        html += u"<p><b>未結案件</b></p>"_s + openSection(device);
        html += u"<p><b>已結案件（由新到舊）</b></p>"_s + historySection(device, content.group);
    }
    return html;
}

DeviceCardWindow::DeviceCardWindow(const DeviceCard::Content& content, const std::vector<qint16>& statuses,
                                   const QDate& today, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"DeviceCard"_s);
    const DeviceKind first = content.kinds.empty() ? DeviceKind::Host : content.kinds.front();
    setWindowTitle(titleOf(first, content.group));
    setFont(Fonts::classroomFont(cardPointSize));
    resize(twips(cardWidth), twips(cardHeight));

    m_text = new QTextBrowser(this);
    m_text->setObjectName(u"cardText"_s);
    m_text->setOpenLinks(false);
    m_text->document()->setDefaultFont(font());
    m_text->setHtml(html(content, statuses, today));

    m_close = new QPushButton(u"close &C"_s, this);
    m_close->setObjectName(u"cardClose"_s);
    m_close->setDefault(true);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_text);
    layout->addLayout(buttons);
}
