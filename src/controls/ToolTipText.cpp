/*
 * Escapes text that Qt would take for markup, so that a tooltip shows it character for character.
 */
#include "controls/ToolTipText.h"

#include <QTextDocument>

using namespace Qt::Literals::StringLiterals;

QString ToolTipText::plain(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    QString lines = text;
    lines.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return u"<p style=\"white-space:pre-wrap\">"_s + lines.toHtmlEscaped() + u"</p>"_s;
}
