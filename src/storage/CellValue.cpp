/*
 * Builds tagged values, compares them and words them for messages. Each factory sets the kind and
 * the one member that goes with it, leaving the rest at their defaults. Comparison and description
 * both switch on that kind, so they read only the member it selects.
 */
#include "storage/CellValue.h"

#include <charconv>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

CellValue CellValue::ofInteger(qint64 number)
{
    CellValue value;
    value.kind = Kind::Integer;
    value.integer = number;
    return value;
}

CellValue CellValue::ofReal(double number)
{
    CellValue value;
    value.kind = Kind::Real;
    value.real = number;
    return value;
}

CellValue CellValue::ofText(QByteArray utf8)
{
    CellValue value;
    value.kind = Kind::Text;
    value.bytes = std::move(utf8);
    return value;
}

CellValue CellValue::ofBlob(QByteArray data)
{
    CellValue value;
    value.kind = Kind::Blob;
    value.bytes = std::move(data);
    return value;
}

bool CellValue::operator==(const CellValue& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::Null:
        return true;
    case Kind::Integer:
        return integer == other.integer;
    case Kind::Real:
        // A NaN equals another with the same bits here, which == on doubles would deny.
        return std::memcmp(&real, &other.real, sizeof real) == 0;
    case Kind::Text:
    case Kind::Blob:
        return bytes == other.bytes;
    }
    return false;
}

QString CellValue::described() const
{
    // Enough to find the value again; a message must stay short and on one line.
    constexpr qsizetype shownCharacters = 30;
    switch (kind) {
    case Kind::Null:
        return u"空值（NULL）"_s;
    case Kind::Integer:
        return u"整數 %1"_s.arg(integer);
    case Kind::Real: {
        char digits[32];
        // Gives the shortest digits that read back as the same double, at most 24 characters, so
        // the buffer suffices. No terminator is written; the length comes from ptr.
        const std::to_chars_result written = std::to_chars(digits, digits + sizeof digits, real);
        return u"實數 %1"_s.arg(QString::fromLatin1(digits, written.ptr - digits));
    }
    case Kind::Text: {
        QString text = QString::fromUtf8(bytes);
        for (QChar& c : text) {
            // Line breaks and tabs are control characters; swapping one for one keeps the size.
            if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
                c = QChar(QChar::ReplacementCharacter);
        }
        if (text.size() > shownCharacters) {
            // With a high surrogate at index 29, 29 units are kept, so no half pair precedes the
            // ellipsis.
            const bool splitsPair = text.at(shownCharacters - 1).isHighSurrogate();
            text = text.left(shownCharacters - (splitsPair ? 1 : 0)) + u"…"_s;
        }
        return u"文字「%1」"_s.arg(text);
    }
    case Kind::Blob:
        return u"二進位資料（%1 位元組）"_s.arg(bytes.size());
    }
    return {};
}
