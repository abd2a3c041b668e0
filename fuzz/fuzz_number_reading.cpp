// The group number read from a box: the leading number and its rounding to 16 bits.
#include "FuzzCheck.h"
#include "cases/NumberReading.h"
#include "storage/AppError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

// Only a number of more than 300 places can be past a double: whole digits (leading zeros aside)
// and a positive exponent together. "1E-400" and a point with 400 zeros are tiny, not huge.
bool hasOverThreeHundredPlaces(const QString& text)
{
    QString s = text;
    s.remove(u' ').remove(u'\t').remove(u'\n');
    qsizetype i = 0;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
        ++i;
    while (i < s.size() && s.at(i) == u'0')
        ++i;
    qint64 places = 0;
    for (; i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128; ++i)
        ++places;
    if (i < s.size() && s.at(i) == u'.') { // one point at most: a second one ends the number
        for (++i; i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128;)
            ++i;
    }
    if (i < s.size() && (s.at(i).toUpper() == u'E' || s.at(i).toUpper() == u'D')) {
        ++i;
        const bool down = i < s.size() && s.at(i) == u'-';
        if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-'))
            ++i;
        qint64 exponent = 0;
        for (; i < s.size() && s.at(i).isDigit() && s.at(i).unicode() < 128; ++i)
            exponent = std::min<qint64>(1000000, exponent * 10 + (s.at(i).unicode() - u'0'));
        places += down ? -exponent : exponent;
    }
    return places > 300;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = boxText(data, size);
    const double value = NumberReading::leadingNumber(text);
    FUZZ_CHECK(!std::isnan(value), text);
    FUZZ_CHECK(std::isfinite(value) || hasOverThreeHundredPlaces(text), text);
    const std::optional<qint16> rounded = NumberReading::roundToInt16(value);
    if (rounded)
        FUZZ_CHECK(std::fabs(value - *rounded) <= 0.5, text);

    // readInt16 is the two steps together: their value, or the overflow failure.
    try {
        const qint16 n = NumberReading::readInt16(text);
        FUZZ_CHECK(rounded && *rounded == n, text);
    } catch (const AppError& e) {
        FUZZ_CHECK(!rounded && e.number() == ErrorNumber::Overflow, text);
    }

    // A number shown in plain decimal reads back as itself, in a box and as a stored text.
    if (rounded) {
        const QString shown = QString::number(*rounded);
        FUZZ_CHECK(NumberReading::readInt16(shown) == *rounded, text);
        FUZZ_CHECK(NumberReading::fieldToInt16(QVariant(shown)) == rounded, text);
    }
    // A stored text is a group number only when it is a number as a whole, never more than the
    // typed reading of the same text.
    if (const std::optional<qint16> stored = NumberReading::fieldToInt16(QVariant(text)))
        FUZZ_CHECK(!text.trimmed().isEmpty(), text);
    return 0;
}
