// How the text of a value of a numeric column on the server is read: as SQLite's NUMERIC affinity
// keeps the same text, so that a classroom reads the same on the server as in its file.
#pragma once

#include <QtGlobal>

namespace NumericText {

struct Reading
{
    // None: NaN, or a number beyond a real's range; no value SQLite keeps.
    enum class Kind { Integer, Real, None };
    Kind kind = Kind::None;
    qint64 integer = 0;
    double real = 0;
};

// A whole number an integer can hold exactly is an integer ("12", "12.00"; beyond 2^51 only when
// written without a point, as SQLite decides); any other number is a real (the nearest one);
// "Infinity" and "-Infinity" are the infinite reals.
Reading read(const char* text, qsizetype length);

} // namespace NumericText
