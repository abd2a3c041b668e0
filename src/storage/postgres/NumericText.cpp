#include "storage/postgres/NumericText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace NumericText {

Reading read(const char* text, qsizetype length)
{
    const std::string_view number(text, std::size_t(length));
    Reading reading;
    if (number == "Infinity" || number == "-Infinity") {
        reading.kind = Reading::Kind::Real;
        reading.real = number.front() == '-' ? -std::numeric_limits<double>::infinity()
                                             : std::numeric_limits<double>::infinity();
        return reading;
    }
    const char* end = number.data() + number.size();
    if (const auto [past, error] = std::from_chars(number.data(), end, reading.integer);
        error == std::errc() && past == end) {
        reading.kind = Reading::Kind::Integer;
        return reading;
    }
    double real = 0;
    if (const auto [past, error] = std::from_chars(number.data(), end, real);
        error != std::errc() || past != end || !std::isfinite(real))
        return reading;
    // SQLite takes a real for an integer where the two are the same number and the integer is
    // small enough that every integer near it is a real too (below 2^51), and zero of either sign.
    constexpr double exactLimit = 2251799813685248.0; // 2^51
    if (real == 0 || (std::abs(real) < exactLimit && real == std::trunc(real))) {
        reading.kind = Reading::Kind::Integer;
        reading.integer = qint64(real);
        return reading;
    }
    reading.kind = Reading::Kind::Real;
    reading.real = real;
    return reading;
}

} // namespace NumericText
