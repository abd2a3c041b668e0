#include "room/Fonts.h"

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
        // Chinese characters from a Ming-style stand-in. Liberation Serif and AR PL UMing TW are
        // Debian's; Times New Roman (of the same widths) and Microsoft JhengHei are every Windows'
        // own where the traditional Chinese fonts with 新細明體 were not installed.
        QFont::insertSubstitutions(classroomFamily(),
                                   {u"PMingLiU"_s, u"Liberation Serif"_s, u"Times New Roman"_s,
                                    u"AR PL UMing TW"_s, u"MingLiU"_s, u"Microsoft JhengHei"_s});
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
