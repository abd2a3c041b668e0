/*
 * Turns stored text bytes into UTF-8 and counts what is lost on the way. jet4ToUtf8() splits the
 * bytes, compressed or plain, into 16-bit units and feeds them one by one to a Utf16ToUtf8, which
 * joins surrogate pairs and appends to the caller's string. A high surrogate waits in that object
 * until the next unit or finish() settles it, so finish() has to be the last call.
 */
#include "access_import/JetText.h"

#include <algorithm>

namespace {

constexpr char32_t replacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(char(c));
    } else if (c < 0x800) {
        out.push_back(char(0xC0 | (c >> 6)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(char(0xE0 | (c >> 12)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (c >> 18)));
        out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(char(0x80 | (c & 0x3F)));
    }
}

// Pairs surrogates across the units it is given, whichever form they came in.
class Utf16ToUtf8
{
public:
    explicit Utf16ToUtf8(std::string& out) : m_out(out) {}

    void unit(char16_t u)
    {
        if (u >= 0xD800 && u <= 0xDBFF) {
            lonePending();
            m_high = u;
            return;
        }
        if (u >= 0xDC00 && u <= 0xDFFF) {
            if (!m_high) {
                lost();
                return;
            }
            // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, which takes
            // the four-byte form.
            appendUtf8(m_out, 0x10000 + ((char32_t(m_high) - 0xD800) << 10) + (char32_t(u) - 0xDC00));
            m_high = 0;
            return;
        }
        // A high surrogate still waiting has no partner now: its U+FFFD goes out before this unit,
        // so the text keeps its order.
        lonePending();
        appendUtf8(m_out, u);
    }
    std::size_t finish()
    {
        lonePending();
        return m_lost;
    }
    void lost()
    {
        appendUtf8(m_out, replacement);
        ++m_lost;
    }

private:
    void lonePending()
    {
        if (m_high) {
            m_high = 0;
            lost();
        }
    }

    std::string& m_out;
    char16_t m_high = 0;
    std::size_t m_lost = 0;
};

} // namespace

std::size_t JetText::jet4ToUtf8(const unsigned char* bytes, std::size_t size, std::string& utf8)
{
    utf8.clear();
    Utf16ToUtf8 out(utf8);
    if (size >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
        bool compressed = true;
        std::size_t i = 2;
        while (i < size) {
            // FF FE 41 00 2D 4E 00 42 gives A, U+4E2D, B: the first 00 switches to two-byte units,
            // the second back. Only the first byte of a unit is tested here; a zero second byte
            // belongs to its unit.
            if (bytes[i] == 0) {
                compressed = !compressed;
                ++i;
            } else if (compressed) {
                out.unit(char16_t(bytes[i]));
                ++i;
            } else if (i + 1 < size) {
                out.unit(char16_t(bytes[i] | (bytes[i + 1] << 8)));
                i += 2;
            } else {
                out.lost();
                ++i;
            }
        }
        return out.finish();
    }
    std::size_t i = 0;
    for (; i + 1 < size; i += 2)
        out.unit(char16_t(bytes[i] | (bytes[i + 1] << 8)));
    if (i < size)
        out.lost();
    return out.finish();
}

std::size_t JetText::questionMarksAdded(const unsigned char* stored, std::size_t size, const char* converted,
                                        std::size_t convertedSize)
{
    const auto before = std::size_t(std::count(stored, stored + size, static_cast<unsigned char>('?')));
    const auto after = std::size_t(std::count(converted, converted + convertedSize, '?'));
    // Both counts are unsigned, so a plain difference would wrap when fewer '?' come out than went
    // in. One before and three after give 2.
    return after > before ? after - before : 0;
}
