// Reading a text file that came from a spreadsheet: UTF-8 with or without a byte-order mark, or Big5.
#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace TextDecoding {

enum class Encoding { Utf8, Big5 };

struct Decoded
{
    QString text; // without the byte-order mark
    Encoding encoding = Encoding::Utf8;
    // The first line (from 1) that is not valid in the encoding; 0 when the whole text is.
    int badLine = 0;
};

// "utf-8", "utf8", "big5", "cp950" in any case; nullopt for anything else.
std::optional<Encoding> encodingNamed(const QString& name);
QString nameOf(Encoding encoding);

// With no encoding given: a byte-order mark or valid UTF-8 is UTF-8, anything else is taken for
// Big5 (as Windows in Taiwan writes it, code page 950).
Decoded decode(const QByteArray& bytes, std::optional<Encoding> encoding = std::nullopt);

// Big5 through the system's converter, for a Qt built without ICU (whose converter then knows no
// Big5): code page 950 on Windows, the C library's iconv elsewhere. Nullopt where the bytes are not
// Big5 or there is no such converter.
std::optional<QString> big5ThroughSystem(const QByteArray& bytes);

} // namespace TextDecoding
