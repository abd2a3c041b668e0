#include "JetValue.h"

#include "ValueConversion.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <charconv>
#include <cmath>
#include <cstdlib>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDate jetEpoch(1899, 12, 30);
// 1 January 100 and 31 December 9999, the first and last day Jet accepts.
constexpr qint64 firstJetDay = -657434;
constexpr qint64 lastJetDay = 2958465;
constexpr qint64 secondsPerDay = 86400;

} // namespace

bool JetValue::isKnownType(int type)
{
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

std::optional<QString> JetValue::dateText(double days)
{
    if (!std::isfinite(days))
        return std::nullopt;
    const double whole = std::trunc(days);
    if (whole < double(firstJetDay) || whole > double(lastJetDay))
        return std::nullopt;
    qint64 day = qint64(whole);
    qint64 seconds = std::llround(std::fabs(days - whole) * double(secondsPerDay));
    // 23:59:59.6 rounds to the next midnight, which is always the following day.
    if (seconds >= secondsPerDay) {
        seconds -= secondsPerDay;
        ++day;
    }
    const QDate date = jetEpoch.addDays(day);
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    return ValueConversion::storedDateText(QDateTime(date, time, Qt::UTC));
}

QVariant JetValue::currency(qint64 tenThousandths)
{
    if (tenThousandths % 10000 == 0)
        return QVariant(qlonglong(tenThousandths / 10000));
    return QVariant(double(tenThousandths) / 10000.0);
}

double JetValue::single(float value)
{
    if (!std::isfinite(value))
        return double(value);
    char digits[64];
    const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits - 1, value);
    *written.ptr = '\0';
    return std::strtod(digits, nullptr);
}

QVariant JetValue::decimal(const QString& text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qlonglong whole = trimmed.toLongLong(&ok);
    if (ok)
        return QVariant(whole);
    const double number = trimmed.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return QVariant(text);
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
    return u"BLOB"_s;
}
