/*
 * Turns the bytes of a CSV file into rows of an asset table in two steps. read() decodes the
 * bytes, settles the separator, parses the records, maps each column to an asset position by its
 * heading and converts the cells through valueAt(). What is wrong is gathered in the plan as a
 * line and a message, and the database is not touched. append() refuses a plan with problems and
 * inserts the rows of any other inside one write transaction. In a plan, assets and lines run in
 * parallel: the same index means the same asset.
 */
#include "admin/AssetCsvImport.h"

#include "admin/Csv.h"
#include "cases/ClassroomSize.h"
#include "storage/AppError.h"
#include "storage/Database.h"
#include "storage/ValueConversion.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace {

// Indexes into Schema::assetHeadings(), and so into an asset's list of values; they must follow
// the order of the headings. A position without a case of its own in valueAt() is taken as text,
// so a wrong index here would let a number through unchecked.
constexpr int groupPosition = 0;
constexpr int pricePosition = 4;
constexpr int quantityPosition = 6;
constexpr int serviceLifePosition = 7;

// White space alone counts as blank. Number and date columns read such a cell as no value, while a
// text column keeps the spaces.
bool isBlank(const QString& cell)
{
    return cell.trimmed().isEmpty();
}

// Prices are stored exactly only up to 2^53 and four decimals (what Access' Currency keeps).
constexpr double largestPrice = 9007199254740992.0; // 2^53

// Nothing when the cell is no price; tooLarge then says whether it is one above 2^53.
std::optional<QVariant> price(const QString& cell, bool* tooLarge)
{
    *tooLarge = false;
    // Digits with at most four decimals; thousands may be grouped with commas (1,250.5). No sign:
    // a price is never below nothing.
    static const QRegularExpression pattern(u"^\\+?(?:[0-9]{1,3}(?:,[0-9]{3})+|[0-9]+)(?:\\.[0-9]{1,4})?$"_s);
    QString text = cell.trimmed();
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    // The pattern has already checked the grouping (1,25 does not match), so dropping the commas
    // cannot change the value: 1,250.5 becomes 1250.5.
    text.remove(u',');
    // The whole part read exactly: as a double, 2^53 + 1 would already be 2^53.
    bool whole = false;
    const qulonglong wholePart = text.section(u'.', 0, 0).remove(u'+').toULongLong(&whole);
    bool ok = false;
    const double number = text.toDouble(&ok);
    // A whole part of more digits than 64 bits hold is above 2^53 too.
    if (!whole || !ok || !std::isfinite(number) || wholePart > qulonglong(largestPrice) ||
        (wholePart == qulonglong(largestPrice) && number != std::trunc(number))) {
        *tooLarge = true;
        return std::nullopt;
    }
    // A whole price is kept as an integer and any other as a double: 25000 and 25000.00 both give
    // the integer 25000, 1250.5 stays a double.
    if (number == std::trunc(number))
        return QVariant(qlonglong(number));
    return QVariant(number);
}

// A character no text of a spreadsheet's cell should hold: the control characters but the tab and
// the line breaks (a cell may hold lines), and DEL.
bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c.unicode() == 0x7F;
    });
}

QString headingList()
{
    // The join supplies the brackets between two headings, the pattern only the outermost pair.
    return u"「%1」"_s.arg(Schema::assetHeadings().join(u"」、「"_s));
}

// The value of one cell at an asset position, or why it cannot be one.
std::optional<QVariant> valueAt(int position, const QString& cell, const AssetCsvImport::Options& options,
                                QString* problem)
{
    // There are three outcomes: a valid QVariant is the value, an invalid QVariant inside the
    // optional is an empty cell, and nullopt means that *problem says what is wrong.
    const QString heading = Schema::assetHeadings().at(position);
    // This comes before the blank tests because trimmed() takes a vertical tab or form feed for
    // white space, and such a cell would pass as empty in a number column.
    if (hasControlCharacter(cell)) {
        *problem = u"「%1」有控制字元（例如 NUL），不能當成資料。"_s.arg(heading);
        return std::nullopt;
    }
    switch (position) {
    case groupPosition:
    case quantityPosition:
    case serviceLifePosition: {
        if (isBlank(cell))
            return QVariant();
        using Fault = ValueConversion::WholeNumber::Fault;
        const ValueConversion::WholeNumber number = ValueConversion::readWholeNumber(cell);
        if (number.fault == Fault::NotANumber) {
            *problem = u"「%1」要填整數，這裡是「%2」。"_s.arg(heading, cell);
            return std::nullopt;
        }
        // The sign is read from the cell's text because number.value is used only where ok()
        // holds. A negative quantity too large to read is thus reported as negative, not as out of
        // range.
        const bool negative = cell.trimmed().startsWith(u'-');
        // Only when the caller names a kind is the group held to that kind's devices: 0 and
        // highest + 1 are both refused. Without a kind the general range below applies. A blank
        // group has already returned as no value in either case.
        if (position == groupPosition && options.kind) {
            const int highest = ClassroomSize::deviceCount(*options.kind);
            if (!number.ok() || number.value < 1 || number.value > highest) {
                *problem = u"「%1」要是 1 到 %2，這裡是「%3」。"_s.arg(heading).arg(highest).arg(cell);
                return std::nullopt;
            }
        }
        if (position != groupPosition && negative) {
            *problem = u"「%1」不能是負數，這裡是「%2」。"_s.arg(heading, cell);
            return std::nullopt;
        }
        if (!number.ok()) {
            // Negative groups get past the check above when no kind is given, so their range
            // starts at lowestWholeNumber; for the other two columns the message names 0 as the
            // lowest.
            const qint64 lowest = position == groupPosition ? ValueConversion::lowestWholeNumber : 0;
            *problem = u"「%1」超出範圍：要是 %2 到 %3 的整數，這裡是「%4」。"_s.arg(heading)
                           .arg(lowest)
                           .arg(ValueConversion::highestWholeNumber)
                           .arg(cell);
            return std::nullopt;
        }
        return QVariant(qlonglong(number.value));
    }
    case pricePosition: {
        if (isBlank(cell))
            return QVariant();
        bool tooLarge = false;
        if (const std::optional<QVariant> number = price(cell, &tooLarge))
            return number;
        if (tooLarge) {
            *problem =
                u"「%1」超出範圍：最大是 9,007,199,254,740,992（2^53），這裡是「%2」。"_s.arg(heading, cell);
            return std::nullopt;
        }
        *problem = u"「%1」要填不是負數、最多四位小數的數字（例如 25000 或 1,250.5），這裡是「%2」。"_s.arg(
            heading, cell);
        return std::nullopt;
    }
    // The cell's own spelling of the date is not kept: whatever readDate() accepts goes into the
    // plan as storedDateText() writes it.
    case Schema::assetDatePosition:
        if (isBlank(cell))
            return QVariant();
        if (const std::optional<QDateTime> date = ValueConversion::readDate(cell))
            return QVariant(ValueConversion::storedDateText(*date));
        *problem = u"「%1」不是日期：「%2」（請寫成 2024-03-01 這樣）。"_s.arg(heading, cell);
        return std::nullopt;
    default:
        // Texts stay exactly as written (but for the apostrophe an export put before a text a
        // spreadsheet would take for a formula); only an empty cell is no value.
        return cell.isEmpty() ? QVariant() : QVariant(Csv::fromSpreadsheetText(cell));
    }
}

} // namespace

AssetCsvImport::Plan AssetCsvImport::read(const QByteArray& bytes, const Options& options)
{
    Plan plan;
    const TextDecoding::Decoded decoded = TextDecoding::decode(bytes, options.encoding);
    plan.encoding = decoded.encoding;
    // The three early returns from here on each leave a single problem, since without decoded
    // text, sound records or a heading row the later steps have nothing to work on. On this first
    // one plan.separator is still its default comma.
    if (decoded.badLine > 0) {
        plan.problems.push_back(
            {decoded.badLine, u"這一行不是有效的 %1 文字。"_s.arg(TextDecoding::nameOf(decoded.encoding))});
        return plan;
    }
    plan.separator = options.separator.value_or(Csv::guessSeparator(decoded.text));
    const Csv::Parsed parsed = Csv::parse(decoded.text, plan.separator);
    if (parsed.errorLine > 0) {
        plan.problems.push_back({parsed.errorLine, parsed.error});
        return plan;
    }
    if (parsed.records.empty()) {
        plan.problems.push_back({1, u"檔案是空的：第一行要是標題列，例如 %1。"_s.arg(headingList())});
        return plan;
    }

    // Which asset position each column holds; -1 for a column without a heading.
    const Csv::Record& heading = parsed.records.front();
    std::vector<int> positions;
    bool anyKnown = false;
    for (qsizetype column = 0; column < heading.cells.size(); ++column) {
        const QString name = heading.cells.at(column).trimmed();
        // An empty heading gives -1 without a complaint; its column is accepted as long as the
        // cells below it are blank. The headings 資產名稱,,組別 give the positions 1, -1, 0.
        const int position = name.isEmpty() ? -1 : int(Schema::assetHeadings().indexOf(name));
        if (!name.isEmpty() && position < 0)
            plan.problems.push_back(
                {heading.line, u"第 %1 欄的標題「%2」不是資產的欄位；可用的標題是 %3。"_s.arg(column + 1)
                                   .arg(name, headingList())});
        else if (position >= 0 && std::find(positions.begin(), positions.end(), position) != positions.end())
            plan.problems.push_back({heading.line, u"標題「%1」出現了兩次。"_s.arg(name)});
        anyKnown = anyKnown || position >= 0;
        // Added after the search above, so that a column is not taken for its own double. Every
        // column adds an entry, unknown ones too, which keeps the index equal to the column.
        positions.push_back(position);
    }
    // This is reached with no problems only when all the heading cells are blank, as an unknown
    // name has already added a problem of its own.
    if (!anyKnown && plan.problems.empty())
        plan.problems.push_back({heading.line, u"第一行要是標題列，例如 %1。"_s.arg(headingList())});
    if (!plan.problems.empty())
        return plan;

    // Record 0 is the heading row. A bad row is noted and the loop goes on, so one reading reports
    // all the bad rows.
    for (std::size_t r = 1; r < parsed.records.size(); ++r) {
        const Csv::Record& record = parsed.records[r];
        // An empty line comes from the parser as a record with one empty cell, and a line of bare
        // separators as several; neither is an asset.
        if (std::all_of(record.cells.begin(), record.cells.end(), isBlank))
            continue;
        // Starts as invalid values, so a column the file leaves out, or a row shorter than the
        // heading row, ends up as no value.
        QVariantList asset(Schema::assetColumnCount);
        QStringList problems;
        for (qsizetype column = 0; column < record.cells.size(); ++column) {
            const QString& cell = record.cells.at(column);
            // A row may have more cells than the heading row. The surplus is treated like a column
            // without a heading: under three headings, a filled fourth cell is reported as column
            // 4 and a blank one is ignored.
            const int position = column < qsizetype(positions.size()) ? positions[std::size_t(column)] : -1;
            if (position < 0) {
                if (!isBlank(cell))
                    problems.append(u"第 %1 欄沒有標題，卻填了「%2」。"_s.arg(column + 1).arg(cell));
                continue;
            }
            QString problem;
            if (const std::optional<QVariant> value = valueAt(position, cell, options, &problem))
                asset[position] = *value;
            else
                problems.append(problem);
        }
        if (!problems.isEmpty()) {
            plan.problems.push_back({record.line, problems.join(u' ')});
            continue;
        }
        plan.assets.push_back(asset);
        plan.lines.push_back(record.line);
    }
    return plan;
}

qsizetype AssetCsvImport::append(Database& db, DeviceKind kind, const Plan& plan)
{
    if (!plan.problems.empty())
        throw AppError(ErrorNumber::TypeMismatch, u"檔案裡有錯誤的列，沒有寫入任何資產。"_s);
    const QString table = Schema::assetTable(kind);
    const int columns = int(db.connection().record(table).count());
    // Qt gives an empty record, not an error, for a table it does not find.
    if (columns == 0)
        throw AppError(ErrorNumber::TableMissing, u"無法讀取資料表「%1」的欄位。"_s.arg(table));
    // A table another tool made may have fewer than eight columns: refuse rather than drop values.
    for (int position = columns; position < Schema::assetColumnCount; ++position) {
        // Only a value that is present is a reason to refuse; an empty one loses nothing in a
        // narrower table. This runs before the transaction opens.
        for (std::size_t i = 0; i < plan.assets.size(); ++i) {
            if (plan.assets[i].at(position).isValid())
                throw AppError(ErrorNumber::FieldMissing,
                               u"資料表「%1」只有 %2 欄，放不下第 %3 行的「%4」。"_s.arg(table)
                                   .arg(columns)
                                   .arg(plan.lines[i])
                                   .arg(Schema::assetHeadings().at(position)));
        }
    }

    // The INSERT names no columns, so it needs exactly one value for each column the table really
    // has. A table of ten columns gets ten marks, and the last two are bound to no value.
    QStringList marks;
    for (int i = 0; i < columns; ++i)
        marks.append(u"?"_s);
    Database::WriteTransaction transaction(db);
    QSqlQuery insert(db.connection());
    if (!insert.prepare(u"INSERT INTO %1 VALUES (%2)"_s.arg(Schema::quotedName(table), marks.join(u", "_s))))
        db.fail(insert.lastError(), u"加入資產"_s);
    // One prepared statement serves all the rows; every position is bound anew each time, so
    // nothing carries over from the row before.
    for (const QVariantList& asset : plan.assets) {
        for (int i = 0; i < columns; ++i)
            insert.bindValue(i, i < Schema::assetColumnCount ? asset.at(i) : QVariant());
        if (!insert.exec())
            db.fail(insert.lastError(), u"加入資產"_s);
    }
    // The statement is released first, so that it is no longer active on the connection when the
    // transaction ends.
    insert.finish();
    transaction.commit();
    return qsizetype(plan.assets.size());
}
