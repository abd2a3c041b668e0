// How field values become the text a person sees, and how typed text becomes a field value.
#pragma once

#include "storage/AppError.h"
#include "storage/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>
#include <limits>
#include <optional>

namespace ValueConversion {

// The years a date of the program may have: four digits, from the year 1 (a year before it has
// no stored form) to 9999. Every date in them is shown, stored and read back as the same date.
constexpr int firstYear = 1;
constexpr int lastYear = 9999;
// Whether day is a valid date in those years.
bool isHandledDay(const QDate& day);

// The short date form of the locale, always with a four-digit year, so that every date shown
// reads back as the same date.
QString shortDateFormat(const QLocale& locale = QLocale());

// The text of a value: Null gives the empty text, numbers plain decimal, a QDate in the short
// date form (a QDateTime adds its time when that is not midnight), a text unchanged.
QString displayText(const QVariant& value, const QLocale& locale = QLocale());

// True for a date field's zero, 30 December 1899 at midnight (as QDate, QDateTime or its stored
// text), which is shown as an empty box.
bool isZeroDate(const QVariant& value);

// Reads a typed date: ISO 2026-12-18, 2026/12/18, 2026/1/5, or the locale's display form; an
// optional time hh:mm[:ss] may follow. Any other text, or an impossible day, gives nullopt.
// Dates read here and from the file are wall-clock values with the time spec Qt::UTC, so a
// daylight-saving gap of the local zone can never shift or invalidate one.
std::optional<QDateTime> readDate(const QString& text, const QLocale& locale = QLocale());

// A typed whole number as read: its value, or why the text gives none.
struct WholeNumber
{
    enum class Fault { None, NotANumber, OutOfRange };
    qint32 value = 0;
    Fault fault = Fault::NotANumber;
    bool ok() const { return fault == Fault::None; }
};
constexpr qint32 lowestWholeNumber = std::numeric_limits<qint32>::min();
constexpr qint32 highestWholeNumber = std::numeric_limits<qint32>::max();

// Reads a typed whole number with optional surrounding blanks and sign, in the 32-bit range. A
// whole number beyond that range, however long, is OutOfRange; any other text NotANumber.
WholeNumber readWholeNumber(const QString& text);

// True when the text is a whole number as readWholeNumber reads it, of any size.
bool isWholeNumberText(const QString& text);

// The failure of a text that a field of that type does not take, naming the field and the text.
AppError refusedText(const QString& field, const QString& text, Schema::FieldType type);

// The stored form of a date: YYYY-MM-DD, with " hh:mm:ss" only when the time is not midnight.
QString storedDateText(const QDateTime& value);

// A stored date text read back (ISO with optional time); nullopt when it is not one.
std::optional<QDateTime> parseStoredDate(const QString& text);

// A date field's stored value as the record sets give it: a stored date text becomes a QDate, or a
// QDateTime when it has a time. Any other value, and a text in another form, stays as it is, so
// that it is shown as it stands rather than taken for a date.
QVariant storedDateValue(const QVariant& stored);

} // namespace ValueConversion
