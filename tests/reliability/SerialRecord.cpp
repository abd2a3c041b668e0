/*
 * Derives every field of a record from its serial by fixed arithmetic, once as typed text and once
 * as stored values. check goes the other way: it reads the serial out of the cause, computes the
 * stored values again and compares all seven.
 */
#include "SerialRecord.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace {

QDate dayOf(qint64 serial)
{
    return QDate(2000, 1, 1).addDays(serial % 9000);
}

QTime timeOf(qint64 serial)
{
    // The remainder plus 1 runs from 1 to 1439 minutes: serial 1438 gives 23:59 and serial 1439
    // gives 00:01.
    return QTime(0, 0).addSecs(int(serial % 1439 + 1) * 60); // never midnight
}

} // namespace

QStringList SerialRecord::typed(qint64 serial)
{
    const QDate day = dayOf(serial);
    // Serial 1 gives group 2, 2000/1/2, 2000-01-03 00:02 and 2000/01/04; stored has the same days
    // in ISO form and the time as 00:02:00.
    return {QString::number(serial % 51 + 1),
            day.toString(u"yyyy/M/d"_s),
            u"第 %1 號的故障：開機無畫面"_s.arg(serial),
            day.addDays(1).toString(u"yyyy-MM-dd"_s) + u' ' + timeOf(serial).toString(u"hh:mm"_s),
            u"第 %1 號的維修\n更換電源供應器"_s.arg(serial),
            day.addDays(2).toString(u"yyyy/MM/dd"_s),
            u"第 %1 號已修復"_s.arg(serial)};
}

QVariantList SerialRecord::stored(qint64 serial)
{
    const QDate day = dayOf(serial);
    return {qlonglong(serial % 51 + 1),
            day.toString(Qt::ISODate),
            u"第 %1 號的故障：開機無畫面"_s.arg(serial),
            day.addDays(1).toString(Qt::ISODate) + u' ' + timeOf(serial).toString(u"hh:mm:ss"_s),
            u"第 %1 號的維修\n更換電源供應器"_s.arg(serial),
            day.addDays(2).toString(Qt::ISODate),
            u"第 %1 號已修復"_s.arg(serial)};
}

std::optional<qint64> SerialRecord::check(const std::vector<QVariant>& row)
{
    if (row.size() != 7)
        return std::nullopt;
    static const QRegularExpression serialPattern(u"^第 ([0-9]+) 號的故障"_s);
    const QRegularExpressionMatch m = serialPattern.match(row[2].toString());
    if (!m.hasMatch())
        return std::nullopt;
    const qint64 serial = m.captured(1).toLongLong();
    const QVariantList expected = stored(serial);
    for (int i = 0; i < 7; ++i) {
        const QVariant& value = row[std::size_t(i)];
        // A null is refused by itself, because as text it would equal an empty string.
        if (value.isNull() || value.toString() != expected.at(i).toString())
            return std::nullopt;
    }
    return serial;
}
