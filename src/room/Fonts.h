// The classroom font 新細明體, with the faces that stand in for it where it is not installed:
// the font of the windows and of the map the room's painter paints.
#pragma once

#include <QFont>
#include <QString>

namespace Fonts {

// The face the layouts name.
QString classroomFamily();

// Registers PMingLiU and then AR PL UMing TW (Debian's fonts-arphic-uming) as stand-ins for
// 新細明體. Runs once; every function here calls it, so callers need not.
void installSubstitutions();

// 新細明體 at a point size, regular weight.
QFont classroomFont(qreal pointSize);

} // namespace Fonts
