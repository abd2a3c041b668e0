#include "Fonts.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace Fonts {

QString classroomFamily()
{
    return u"新細明體"_s;
}

void installSubstitutions()
{
    static const bool installed = [] {
        // Where 新細明體 itself is missing, its Latin letters come from a proportional serif of the
        // same widths (the CJK stand-in sets them far wider, and captions would be cut off), and the
        // Chinese characters from the Ming-style stand-in.
        QFont::insertSubstitutions(classroomFamily(),
                                   {u"PMingLiU"_s, u"Liberation Serif"_s, u"AR PL UMing TW"_s});
        return true;
    }();
    Q_UNUSED(installed);
}

QFont classroomFont(qreal pointSize)
{
    installSubstitutions();
    QFont font(classroomFamily());
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setStyle(QFont::StyleNormal);
    return font;
}

} // namespace Fonts
