// How the values of an Access (Jet) file become the values stored in the SQLite file.
#pragma once

#include <QString>
#include <QVariant>
#include <cstddef>
#include <optional>

// The column type codes of a Jet 3 / Jet 4 table definition, as the file stores them.
enum class JetType : int {
    Boolean = 0x01,
    Byte = 0x02,
    Integer = 0x03,
    LongInteger = 0x04,
    Currency = 0x05,
    Single = 0x06,
    Double = 0x07,
    DateTime = 0x08,
    Binary = 0x09,
    Text = 0x0A,
    OleObject = 0x0B,
    Memo = 0x0C,
    ReplicationId = 0x0F,
    Decimal = 0x10,
};

namespace JetValue {

bool isKnownType(int type);

// A Jet date is a day count from 30 December 1899 with the time of day as the fraction; before
// that day the whole part counts back and the fraction still counts forward (-1.25 is
// 29 December 1899, 06:00). Gives the stored form (YYYY-MM-DD, plus " hh:mm:ss" when not
// midnight); the zero date 0.0 gives 1899-12-30. Nullopt outside the years 100 to 9999 that Jet
// allows, which only a damaged file holds.
std::optional<QString> dateText(double days);
// The same into text (ASCII, not terminated) without a QDateTime on the way: its length, or 0.
constexpr std::size_t dateTextSize = 20;
std::size_t dateText(double days, char (&text)[dateTextSize]);

// Currency is a 64-bit count of ten-thousandths: whole amounts stay integers.
QVariant currency(qint64 tenThousandths);

// A Single as the decimal number it was typed as (0.1, not 0.100000001490116).
double single(float value);

// A Decimal as libmdb writes it ("123.4500"): an integer when it is whole, else a double; the text
// itself when it is no number.
QVariant decimal(const QString& text);

// The SQLite column type for a Jet column type.
QString sqlType(int type);

} // namespace JetValue
