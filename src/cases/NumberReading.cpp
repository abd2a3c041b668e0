#include "cases/NumberReading.h"

#include "storage/AppError.h"

#include <QByteArray>
#include <QLocale>
#include <QMetaType>
#include <cmath>
#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace NumberReading {

namespace {

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n';
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int digitValue(QChar c, int radix)
{
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c.unicode() - u'A' + 10;
    return v >= 0 && v < radix ? v : -1;
}

// &H and &O literals keep their classic width: up to &HFFFF (&O177777) they are 16-bit and
// read as signed, so &HFFFF is -1; up to &HFFFFFFFF they are 32-bit signed; a trailing & asks
// for the 32-bit reading, so &HFFFF& is 65535. Longer literals give their plain value.
double radixLiteral(const QString& s, qsizetype start, int radix)
{
    quint64 value = 0;
    bool tooLong = false;
    qsizetype i = start;
    for (; i < s.size(); ++i) {
        const int d = digitValue(s.at(i), radix);
        if (d < 0)
            break;
        if (value > (std::numeric_limits<quint64>::max() >> 4))
            tooLong = true;
        value = value * static_cast<quint64>(radix) + static_cast<quint64>(d);
    }
    const bool longSuffix = i < s.size() && s.at(i) == u'&';
    if (tooLong || value > 0xFFFFFFFFull)
        return static_cast<double>(value);
    if (value <= 0xFFFFull && !longSuffix)
        return static_cast<double>(static_cast<qint16>(static_cast<quint16>(value)));
    return static_cast<double>(static_cast<qint32>(static_cast<quint32>(value)));
}

// The power of ten of the first significant digit of a number read above (sign, digits with at
// most one point, an optional "e" exponent), saturated far beyond any double.
qint64 decimalOrder(const QByteArray& number)
{
    const qsizetype e = number.indexOf('e');
    QByteArray mantissa = e < 0 ? number : number.left(e);
    if (mantissa.startsWith('+') || mantissa.startsWith('-'))
        mantissa.remove(0, 1);
    const qsizetype point = mantissa.indexOf('.');
    const QByteArray whole = point < 0 ? mantissa : mantissa.left(point);
    const QByteArray fraction = point < 0 ? QByteArray() : mantissa.mid(point + 1);
    constexpr qint64 far = 1000000000;
    qint64 order = -far; // all zeros: as small as can be
    qsizetype lead = 0;
    while (lead < whole.size() && whole.at(lead) == '0')
        ++lead;
    if (lead < whole.size()) {
        order = whole.size() - lead - 1;
    } else {
        qsizetype zeros = 0;
        while (zeros < fraction.size() && fraction.at(zeros) == '0')
            ++zeros;
        if (zeros < fraction.size())
            order = -(zeros + 1);
    }
    qint64 exponent = 0;
    if (e >= 0) {
        qsizetype i = e + 1;
        const bool down = i < number.size() && number.at(i) == '-';
        if (i < number.size() && (number.at(i) == '-' || number.at(i) == '+'))
            ++i;
        for (; i < number.size(); ++i)
            exponent = std::min(far, exponent * 10 + (number.at(i) - '0'));
        if (down)
            exponent = -exponent;
    }
    return order + exponent;
}

} // namespace

double leadingNumber(const QString& text)
{
    QString s;
    s.reserve(text.size());
    for (QChar c : text) {
        if (!isSkipped(c))
            s.append(c);
    }

    if (s.size() >= 2 && s.at(0) == u'&') {
        const QChar prefix = s.at(1).toUpper();
        if (prefix == u'H')
            return radixLiteral(s, 2, 16);
        if (prefix == u'O')
            return radixLiteral(s, 2, 8);
        return 0;
    }

    QByteArray number;
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        number.append(static_cast<char>(s.at(i++).unicode()));
    int digits = 0;
    for (; i < s.size() && isDigit(s.at(i)); ++i, ++digits)
        number.append(static_cast<char>(s.at(i).unicode()));
    if (i < s.size() && s.at(i) == u'.') {
        number.append('.');
        for (++i; i < s.size() && isDigit(s.at(i)); ++i, ++digits)
            number.append(static_cast<char>(s.at(i).unicode()));
    }
    if (digits == 0)
        return 0;
    // The exponent counts only when digits follow it: "1E" reads as 1.
    if (i < s.size() && (s.at(i).toUpper() == u'E' || s.at(i).toUpper() == u'D')) {
        qsizetype j = i + 1;
        QByteArray exponent("e");
        if (j < s.size() && (s.at(j) == u'+' || s.at(j) == u'-'))
            exponent.append(static_cast<char>(s.at(j++).unicode()));
        const qsizetype firstExponentDigit = j;
        for (; j < s.size() && isDigit(s.at(j)); ++j)
            exponent.append(static_cast<char>(s.at(j).unicode()));
        if (j > firstExponentDigit)
            number.append(exponent);
    }
    bool ok = false;
    const double value = number.toDouble(&ok);
    if (ok)
        return value;
    // Only a number beyond the range of a double gets here: too small to hold ("1E-400", or a
    // point and four hundred zeros before the digits) is as good as 0; too large is infinite.
    const bool negative = number.startsWith('-');
    return decimalOrder(number) < 0 ? (negative ? -0.0 : 0.0)
                                    : (negative ? -std::numeric_limits<double>::infinity()
                                                : std::numeric_limits<double>::infinity());
}

std::optional<qint16> roundToInt16(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    const double below = std::floor(value);
    const double fraction = value - below;
    double rounded = below;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(below, 2.0) != 0.0))
        rounded = below + 1;
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return static_cast<qint16>(rounded);
}

qint16 readInt16(const QString& text)
{
    if (const std::optional<qint16> value = roundToInt16(leadingNumber(text)))
        return *value;
    throw overflowOf(text);
}

AppError overflowOf(const QString& text)
{
    return AppError(ErrorNumber::Overflow, u"溢位：「%1」超出 -32768 到 32767 的範圍。"_s.arg(text));
}

std::optional<qint16> fieldToInt16(const QVariant& value)
{
    // The common case first, without the general conversion: the rescan reads one per record.
    if (value.typeId() == QMetaType::LongLong)
        return toInt16(*static_cast<const qlonglong*>(value.constData()));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: {
        bool ok = false;
        const qlonglong whole = value.toLongLong(&ok);
        if (!ok || whole < -32768 || whole > 32767)
            return std::nullopt;
        return static_cast<qint16>(whole);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return roundToInt16(value.toDouble());
    case QMetaType::QString: {
        // A stored text counts only when it is a number as a whole; "7abc" is no group number.
        const QString text = value.toString().trimmed();
        if (text.isEmpty())
            return std::nullopt;
        bool ok = false;
        const double number = QLocale::c().toDouble(text, &ok);
        if (!ok)
            return std::nullopt;
        return roundToInt16(number);
    }
    default:
        return std::nullopt;
    }
}

} // namespace NumberReading
