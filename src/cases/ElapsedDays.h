// How many days a case has been open or took, and how old a device is: the one rule the card and
// the report count days by. Widget-free.
#pragma once

#include <QDate>
#include <QVariant>
#include <optional>

namespace ElapsedDays {

// Whole days from the day `from` holds to the day `to` holds (or to `to`). A value holds a day
// when it is a QDate, a QDateTime or a stored date text, and not a date field's zero (an empty
// box). None when either holds no day, and when `to` comes before `from` (a fault after today, a
// fix before its fault, a purchase after today): such days mean nothing and are shown as none.
std::optional<qint64> between(const QVariant& from, const QVariant& to);
std::optional<qint64> between(const QVariant& from, const QDate& to);

// The days of "the last twelve months" of today, both ends included: a case closed in them
// counts there. From the same day a year ago to today, never after: a closing in the future
// (another tool's, or a clock set wrong) is in no last twelve months.
struct Days
{
    QDate since;
    QDate until;
};
Days lastTwelveMonths(const QDate& today);

} // namespace ElapsedDays
