// Text on its way to a terminal: no character the terminal would obey instead of showing reaches it
// raw.
#pragma once

#include <QString>
#include <QStringView>

namespace ConsoleText {

// Every character a terminal acts on rather than shows (an escape sequence that clears the screen
// or retitles the window, a bell, a carriage return that writes over the line, the C1 controls,
// the bidirectional formatting characters that turn the rest of a line around) replaced by a mark
// that shows it: the C0 controls and DEL by their Unicode control pictures (ESC as U+241B, a tab as
// U+2409, a line feed as U+240A), the C1 controls and the bidirectional formatting characters by
// U+FFFD. For a stored value quoted within one line.
QString oneLine(QStringView text);

// The same, but a line feed stays one: for whole lines of the tool's own text.
QString lines(QStringView text);

} // namespace ConsoleText
