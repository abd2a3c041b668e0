/*
 * Converts single column values and column types from their Jet form to the form SQLite gets. The
 * numeric conversions prefer an integer wherever the value is whole and fall back to a double.
 * Dates are worked out by integer arithmetic into a fixed buffer, and the QString form of
 * dateText() only wraps that result. The functions share no state, so they can be called in any
 * order.
 */
#include "access_import/JetValue.h"

#include "storage/ValueConversion.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

// 30 December 1899, Jet's day 0, counted from 1 March of the year 0.
constexpr qint64 jetEpochFromMarch = 693899;
// 1 January 100 and 31 December 9999, the first and last day Jet accepts.
constexpr qint64 firstJetDay = -657434;
constexpr qint64 lastJetDay = 2958465;
constexpr qint64 secondsPerDay = 86400;

} // namespace

bool JetValue::isKnownType(int type)
{
    // JetType has int as its fixed underlying type, so the cast is defined for any code a file may
    // hold; one that is not listed drops out of the switch to false.
    switch (static_cast<JetType>(type)) {
    case JetType::Boolean:
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger:
    case JetType::Currency:
    case JetType::Single:
    case JetType::Double:
    case JetType::DateTime:
    case JetType::Binary:
    case JetType::Text:
    case JetType::OleObject:
    case JetType::Memo:
    case JetType::ReplicationId:
    case JetType::Decimal:
        return true;
    }
    return false;
}

std::size_t JetValue::dateText(double days, char (&text)[dateTextSize])
{
    if (!std::isfinite(days))
        return 0;
    const double whole = std::trunc(days);
    if (whole < double(firstJetDay) || whole > double(lastJetDay))
        return 0;
    qint64 day = qint64(whole);
    // fabs() makes the fraction count forward on both sides of day 0: -1.25 has whole part -1 and
    // 0.25 * 86400 = 21600 seconds, which is 06:00.
    qint64 seconds = std::llround(std::fabs(days - whole) * double(secondsPerDay));
    // 23:59:59.6 rounds to the next midnight, which is always the following day.
    if (seconds >= secondsPerDay) {
        seconds -= secondsPerDay;
        ++day;
    }
    // The proleptic Gregorian calendar (as QDate's) from the day count: days since 1 March of the
    // year 0, split into 400-year eras.
    const qint64 z = day + jetEpochFromMarch;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    // Day 0 as an example: z = 693899 lies in era 4, day 109511 of it, which is year 299 of the
    // era and day 304 counted from 1 March. That gives shifted month 9 and day 30, so 1899-12-30.
    const qint64 dayOfEra = z - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Years start in March here, so a leap day is the last day of its year and the month lengths
    // before it follow one formula.
    const qint64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int dayOfMonth = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    // Shifted months 10 and 11 are January and February, which belong to the next calendar year.
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    const auto digits = [&text](std::size_t at, int value, int count) {
        for (int i = count - 1; i >= 0; --i) {
            text[at + std::size_t(i)] = char('0' + value % 10);
            value /= 10;
        }
    };
    digits(0, year, 4);
    text[4] = '-';
    digits(5, month, 2);
    text[7] = '-';
    digits(8, dayOfMonth, 2);
    if (seconds == 0)
        return 10;
    text[10] = ' ';
    digits(11, int(seconds / 3600), 2);
    text[13] = ':';
    digits(14, int(seconds / 60 % 60), 2);
    text[16] = ':';
    digits(17, int(seconds % 60), 2);
    return 19;
}

std::optional<QString> JetValue::dateText(double days)
{
    char text[dateTextSize];
    const std::size_t size = dateText(days, text);
    if (size == 0)
        return std::nullopt;
    return QString::fromLatin1(text, qsizetype(size));
}

QVariant JetValue::currency(qint64 tenThousandths)
{
    if (tenThousandths % 10000 == 0)
        return QVariant(qlonglong(tenThousandths / 10000));
    // 12500 becomes 1.25, while 30000 has left above as the integer 3.
    return QVariant(double(tenThousandths) / 10000.0);
}

double JetValue::single(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char digits[64];
    // Without a precision, to_chars() writes the shortest digits that read back as the same float.
    // It adds no terminator, which strtod() needs, hence the one byte held back.
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits - 1, value);
    *written.ptr = '\0';
    return std::strtod(digits, nullptr);
}

QVariant JetValue::decimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    // Tried before the double so that a long whole number keeps all its digits; a double is exact
    // only up to 2^53.
    const qlonglong whole = trimmed.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return QVariant(text);
    // "120.0000" ends up here and becomes the integer 120. The bound lies just below 2^53, where
    // each whole double is exact; larger ones stay doubles.
    if (number == std::trunc(number) && std::fabs(number) < 9.0e15)
        return QVariant(qlonglong(number));
    return QVariant(number);
}

QString JetValue::sqlType(int type)
{
    switch (static_cast<JetType>(type)) {
    case JetType::Boolean:
    case JetType::Byte:
    case JetType::Integer:
    case JetType::LongInteger:
        return u"INTEGER"_s;
    case JetType::Currency:
    case JetType::Single:
    case JetType::Double:
    case JetType::Decimal:
        return u"NUMERIC"_s;
    case JetType::DateTime:
    case JetType::Text:
    case JetType::Memo:
    case JetType::ReplicationId:
        return u"TEXT"_s;
    case JetType::Binary:
    case JetType::OleObject:
        return u"BLOB"_s;
    }
    // A code outside the enum gets BLOB, the column type with which SQLite converts nothing it
    // stores.
    return u"BLOB"_s;
}
