// A tooltip that shows its text as it stands: stored notes may hold markup, which must not be
// taken for rich text.
#pragma once

#include <QString>

namespace ToolTipText {

// The text to give QToolTip (or a model's Qt::ToolTipRole) so that it shows text exactly, line
// ends kept. Qt shows a tooltip as rich text when its first line looks like markup; such a text
// comes back as rich text with every character escaped, any other unchanged.
QString plain(const QString& text);

} // namespace ToolTipText
