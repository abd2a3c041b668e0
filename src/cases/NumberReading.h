// The reading of a group number from a typed text: the leading number, rounded to a 16-bit integer.
#pragma once

#include "storage/AppError.h"

#include <QString>
#include <QVariant>
#include <optional>

namespace NumberReading {

// Blanks, tabs and line feeds anywhere are skipped; then an optional sign, digits with at most one
// decimal point and an optional exponent (E or D); or &H / &O for a hexadecimal or octal integer.
// Reading stops at the first character that cannot continue; a text that does not begin with a
// number gives 0. &H and &O literals keep their classic width: up to &HFFFF they are 16-bit and
// signed (&HFFFF is -1, &H8000 is -32768), up to &HFFFFFFFF 32-bit signed (&H10000 is 65536),
// and a trailing & asks for 32 bits (&HFFFF& is 65535).
double leadingNumber(const QString& text);

// Rounds to the nearest integer, a half going to the even neighbour; nullopt outside -32768..32767.
std::optional<qint16> roundToInt16(double value);

// leadingNumber then roundToInt16; a value outside the 16-bit range raises AppError (Overflow).
qint16 readInt16(const QString& text);

// The failure of a number typed as text that lies outside the 16-bit range.
AppError overflowOf(const QString& text);

// A whole number as a 16-bit integer; nullopt beyond -32768..32767.
inline std::optional<qint16> toInt16(qint64 whole)
{
    if (whole < -32768 || whole > 32767)
        return std::nullopt;
    return static_cast<qint16>(whole);
}

// A stored field value as a 16-bit integer (numbers rounded half to even; a text only when it is
// a number as a whole, so "7abc" gives none); nullopt for Null, empty, non-numeric text or a
// value beyond 16 bits.
std::optional<qint16> fieldToInt16(const QVariant& value);

} // namespace NumberReading
