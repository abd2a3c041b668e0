/*
 * Turns the bytes of a text file into a QString, as UTF-8 or Big5. decode settles the encoding,
 * from the caller's choice or from the bytes, and decodeLines then converts one line at a time so
 * that a failure can be given as a line number. Big5 goes through Qt's converter where it has one,
 * and otherwise through big5ThroughSystem, which uses the Windows API or iconv.
 */
#include "admin/TextDecoding.h"

#include <QList>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <climits>
#include <qt_windows.h>
#elif __has_include(<iconv.h>)
#include <cerrno>
#include <iconv.h>
#define CLASSROOM_HAVE_ICONV 1
#endif

using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray byteOrderMark("\xEF\xBB\xBF");

std::optional<QString> utf8(const QByteArray& bytes)
{
    // Stateless makes a character cut off at the end an error; otherwise the decoder would keep
    // its bytes for a next call.
    QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> big5(const QByteArray& bytes)
{
    // Qt's Big5 comes from ICU, where it is Windows' code page 950 (with the Eten extensions).
    QStringDecoder decoder("Big5", QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        return TextDecoding::big5ThroughSystem(bytes);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// Decodes line by line, so that the first bad line can be named. A line feed is never part of a
// two-byte Big5 character, so the bytes split safely.
TextDecoding::Decoded decodeLines(const QByteArray& bytes, TextDecoding::Encoding encoding)
{
    TextDecoding::Decoded result;
    result.encoding = encoding;
    // The split keeps empty pieces, so the join below restores each line feed, a final one
    // included. In UTF-8, a lone 0xFF on the second of three lines gives badLine 2 and leaves the
    // text empty.
    const QList<QByteArray> lines = bytes.split('\n');
    QStringList decoded;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> line =
            encoding == TextDecoding::Encoding::Utf8 ? utf8(lines.at(i)) : big5(lines.at(i));
        if (!line) {
            result.badLine = int(i + 1);
            return result;
        }
        decoded.append(*line);
    }
    result.text = decoded.join(u'\n');
    return result;
}

} // namespace

std::optional<TextDecoding::Encoding> TextDecoding::encodingNamed(const QString& name)
{
    const QString key = name.trimmed().toLower();
    if (key == u"utf-8"_s || key == u"utf8"_s)
        return Encoding::Utf8;
    if (key == u"big5"_s || key == u"big-5"_s || key == u"cp950"_s)
        return Encoding::Big5;
    return std::nullopt;
}

QString TextDecoding::nameOf(Encoding encoding)
{
    return encoding == Encoding::Utf8 ? u"UTF-8"_s : u"Big5"_s;
}

TextDecoding::Decoded TextDecoding::decode(const QByteArray& bytes, std::optional<Encoding> encoding)
{
    const bool marked = bytes.startsWith(byteOrderMark);
    const QByteArray body = marked ? bytes.mid(byteOrderMark.size()) : bytes;
    // The mark is dropped only for UTF-8; when the caller asks for Big5, its three bytes are
    // decoded like the rest.
    if (encoding)
        return decodeLines(*encoding == Encoding::Utf8 ? body : bytes, *encoding);
    // A mark decides alone: marked bytes that are not valid UTF-8 give a bad line instead of a try
    // at Big5. Plain ASCII counts as UTF-8.
    if (marked || utf8(bytes))
        return decodeLines(body, Encoding::Utf8);
    return decodeLines(bytes, Encoding::Big5);
}

std::optional<QString> TextDecoding::big5ThroughSystem(const QByteArray& bytes)
{
#if defined(Q_OS_WIN)
    // Windows' Big5 is code page 950, as Qt's is (with the Eten extensions).
    constexpr UINT big5 = 950;
    // MultiByteToWideChar fails on a length of 0, so without this an empty line would be taken for
    // a bad one.
    if (bytes.isEmpty())
        return QString();
    if (bytes.size() > INT_MAX)
        return std::nullopt;
    const int size = int(bytes.size());
    // The first call only measures, the second fills the text. The flag makes invalid bytes fail
    // instead of being replaced.
    const int length = MultiByteToWideChar(big5, MB_ERR_INVALID_CHARS, bytes.constData(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    QString text(length, Qt::Uninitialized);
    if (MultiByteToWideChar(big5, MB_ERR_INVALID_CHARS, bytes.constData(), size,
                            reinterpret_cast<wchar_t*>(text.data()), length) != length)
        return std::nullopt;
    return text;
#elif defined(CLASSROOM_HAVE_ICONV)
    iconv_t converter = iconv_open("UTF-8", "CP950");
    // Which names iconv knows differs between systems, so the plainer one is tried second.
    if (converter == iconv_t(-1))
        converter = iconv_open("UTF-8", "BIG5");
    if (converter == iconv_t(-1))
        return std::nullopt;
    QByteArray input = bytes;
    // A Big5 character is two bytes and at most three in UTF-8; ASCII stays one byte.
    QByteArray output(input.size() * 2 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = std::size_t(input.size());
    char* out = output.data();
    std::size_t outLeft = std::size_t(output.size());
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    // The call without input writes out whatever the converter still holds; it runs only once all
    // the input has been taken.
    const bool complete = converted != std::size_t(-1) && inLeft == 0 &&
                          iconv(converter, nullptr, nullptr, &out, &outLeft) != std::size_t(-1);
    iconv_close(converter);
    if (!complete)
        return std::nullopt;
    // Cuts off the unused part: one two-byte character gets a buffer of 20, and if its UTF-8 takes
    // three bytes, outLeft is 17 and 3 remain.
    output.truncate(output.size() - qsizetype(outLeft));
    return QString::fromUtf8(output);
#else
    Q_UNUSED(bytes);
    return std::nullopt;
#endif
}
