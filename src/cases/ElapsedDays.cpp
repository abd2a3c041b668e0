/*
 * Counts calendar days between two stored values by reducing each to a plain date first, and gives
 * no number when either date is missing or unreadable or when they run backwards.
 */
#include "cases/ElapsedDays.h"

#include "storage/ValueConversion.h"

#include <QDateTime>

namespace ElapsedDays {

namespace {

std::optional<QDate> dayOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull() || ValueConversion::isZeroDate(value))
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().isValid() ? std::optional<QDate>(value.toDate()) : std::nullopt;
    case QMetaType::QDateTime:
        // The time of day is dropped, so 23:50 to 00:10 the next day counts as 1.
        return value.toDateTime().isValid() ? std::optional<QDate>(value.toDateTime().date()) : std::nullopt;
    case QMetaType::QString:
        if (const std::optional<QDateTime> date = ValueConversion::parseStoredDate(value.toString()))
            return date->date();
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<qint64> between(const QVariant& from, const QVariant& to)
{
    const std::optional<QDate> start = dayOf(from);
    const std::optional<QDate> end = dayOf(to);
    if (!start || !end)
        return std::nullopt;
    const qint64 days = start->daysTo(*end);
    // The same day gives 0, which is a valid answer and differs from none.
    if (days < 0)
        return std::nullopt;
    return days;
}

std::optional<qint64> between(const QVariant& from, const QDate& to)
{
    return between(from, QVariant(to));
}

Days lastTwelveMonths(const QDate& today)
{
    // addMonths() falls back to the month's last day: 2024-02-29 gives 2023-02-28.
    return Days{today.addMonths(-12), today};
}

} // namespace ElapsedDays
