/*
 * Prepares text for a terminal by swapping each character it would act on for one visible mark.
 * oneLine() and lines() both go through shown() and differ only in whether a line feed is kept.
 */
#include "admin/ConsoleText.h"

namespace {

// Unicode's Bidi_Control characters: the marks, embeddings, overrides and isolates.
bool isBidiControl(char16_t c)
{
    return c == 0x061C || c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

QString shown(QStringView text, bool keepLineFeeds)
{
    QString result;
    result.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The control pictures start at U+2400 in the order of the codes: a bell, 0x07, becomes
        // U+2407. DEL lies outside that run and has its own branch.
        if (u < 0x20 && !(keepLineFeeds && u == u'\n'))
            result.append(QChar(char16_t(0x2400 + u)));
        else if (u == 0x7F)
            result.append(QChar(char16_t(0x2421)));
        else if ((u >= 0x80 && u <= 0x9F) || isBidiControl(u))
            result.append(QChar(QChar::ReplacementCharacter));
        else
            result.append(c);
    }
    return result;
}

} // namespace

QString ConsoleText::oneLine(QStringView text)
{
    return shown(text, false);
}

QString ConsoleText::lines(QStringView text)
{
    return shown(text, true);
}
