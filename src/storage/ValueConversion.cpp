#include "storage/ValueConversion.h"

#include <QMetaType>
#include <QRegularExpression>
#include <QTime>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace ValueConversion {

namespace {

// Dates are wall-clock values: kept in UTC so that no daylight-saving gap of the user's time zone
// can shift or invalidate a typed time.
QDateTime wallClock(QDate date, QTime time = QTime(0, 0))
{
    return QDateTime(date, time, Qt::UTC);
}

bool isMidnight(QTime time)
{
    return time == QTime(0, 0);
}

QString timeText(QTime time)
{
    return time.toString(u"hh:mm:ss"_s);
}

std::optional<QDate> yearFirstDate(const QString& text)
{
    // 2026-12-18, 2026/12/18, 2026/1/5: one separator used throughout.
    static const QRegularExpression pattern(u"^([0-9]{4})([-/])([0-9]{1,2})\\2([0-9]{1,2})$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    return date;
}

} // namespace

bool isHandledDay(const QDate& day)
{
    return day.isValid() && day.year() >= firstYear && day.year() <= lastYear;
}

QString shortDateFormat(const QLocale& locale)
{
    // Replace every run of y outside quoted literals by yyyy, so "M/d/yy" becomes "M/d/yyyy" and
    // a literal such as 'г' stays as it is.
    const QString format = locale.dateFormat(QLocale::ShortFormat);
    QString result;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        if (c == u'\'') {
            quoted = !quoted;
            result.append(c);
        } else if (!quoted && c == u'y') {
            while (i + 1 < format.size() && format.at(i + 1) == u'y')
                ++i;
            result.append(u"yyyy"_s);
        } else {
            result.append(c);
        }
    }
    return result;
}

QString displayText(const QVariant& value, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate:
        return locale.toString(value.toDate(), shortDateFormat(locale));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString date = locale.toString(dt.date(), shortDateFormat(locale));
        return isMidnight(dt.time()) ? date : date + u' ' + timeText(dt.time());
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Plain decimal with the shortest digits that read back as the same number.
        return QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::Long:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::ULong:
        return QString::number(value.toULongLong());
    default:
        return value.toString();
    }
}

bool isZeroDate(const QVariant& value)
{
    static const QDate zero(1899, 12, 30);
    if (!value.isValid() || value.isNull())
        return false;
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate() == zero;
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.date() == zero && isMidnight(dt.time());
    }
    case QMetaType::QString: {
        const std::optional<QDateTime> stored = parseStoredDate(value.toString());
        return stored && stored->date() == zero && isMidnight(stored->time());
    }
    default:
        return false;
    }
}

std::optional<QDateTime> readDate(const QString& text, const QLocale& locale)
{
    QString datePart = text.trimmed();
    QTime time(0, 0);
    // The time comes last, after a blank: the date part itself may hold blanks ("2026. 1. 5.").
    static const QRegularExpression trailingTime(u"\\s+([0-9]{1,2}):([0-9]{2})(?::([0-9]{2}))?$"_s);
    const QRegularExpressionMatch m = trailingTime.match(datePart);
    if (m.hasMatch()) {
        time = QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                     m.capturedLength(3) > 0 ? m.captured(3).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
        datePart.truncate(m.capturedStart(0));
    }
    if (datePart.isEmpty())
        return std::nullopt;
    if (const std::optional<QDate> date = yearFirstDate(datePart))
        return wallClock(*date, time);
    // The shown form always has a four-digit year, and Qt takes yyyy only as four digits, so a
    // short year never lands in the first century; a year written as 0262 is shown so again and
    // must read back. A year before 1 (Qt reads "-2026" for yyyy) has no stored form.
    const QDate shown = locale.toDate(datePart, shortDateFormat(locale));
    if (isHandledDay(shown))
        return wallClock(shown, time);
    return std::nullopt;
}

bool isWholeNumberText(const QString& text)
{
    static const QRegularExpression pattern(u"^[+-]?[0-9]+$"_s);
    return pattern.match(text.trimmed()).hasMatch();
}

AppError refusedText(const QString& field, const QString& text, Schema::FieldType type)
{
    const QString hint =
        type == Schema::FieldType::Date ? u"請輸入日期，例如 2026/12/18。"_s : u"請輸入整數，例如 12。"_s;
    return AppError(ErrorNumber::TypeMismatch, u"「%1」不接受「%2」：%3"_s.arg(field, text, hint));
}

WholeNumber readWholeNumber(const QString& text)
{
    WholeNumber number;
    if (!isWholeNumberText(text))
        return number;
    bool ok = false;
    // Digits beyond 64 bits fail to convert: as far out of range as any.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok || value < lowestWholeNumber || value > highestWholeNumber) {
        number.fault = WholeNumber::Fault::OutOfRange;
        return number;
    }
    number.value = static_cast<qint32>(value);
    number.fault = WholeNumber::Fault::None;
    return number;
}

QString storedDateText(const QDateTime& value)
{
    const QString date = value.date().toString(u"yyyy-MM-dd"_s);
    return isMidnight(value.time()) ? date : date + u' ' + timeText(value.time());
}

std::optional<QDateTime> parseStoredDate(const QString& text)
{
    // Other tools may write the ISO "T" between date and time, or fractions of a second.
    static const QRegularExpression pattern(
        u"^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[ T]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:\\.[0-9]+)?)?)?$"_s);
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (m.capturedLength(4) > 0) {
        time = QTime(m.captured(4).toInt(), m.captured(5).toInt(),
                     m.capturedLength(6) > 0 ? m.captured(6).toInt() : 0);
        if (!time.isValid())
            return std::nullopt;
    }
    return wallClock(date, time);
}

QVariant storedDateValue(const QVariant& stored)
{
    if (stored.typeId() == QMetaType::QString) {
        if (const std::optional<QDateTime> date = parseStoredDate(stored.toString()))
            return date->time() == QTime(0, 0) ? QVariant(date->date()) : QVariant(*date);
    }
    return stored;
}

} // namespace ValueConversion
