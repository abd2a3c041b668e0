#include "AccessHeader.h"

#include <QFile>

namespace {

// Page 0 begins with 00 01 00 00, the engine's name, and the version at offset 0x14.
constexpr int versionOffset = 0x14;

} // namespace

AccessHeader::Format AccessHeader::ofBytes(const QByteArray& head)
{
    if (head.size() <= versionOffset || !head.startsWith(QByteArray("\x00\x01\x00\x00", 4)))
        return Format::Other;
    const QByteArray engine = head.mid(4, 16);
    if (engine == QByteArray("Standard ACE DB\0", 16))
        return Format::Ace;
    if (engine != QByteArray("Standard Jet DB\0", 16))
        return Format::Other;
    switch (static_cast<unsigned char>(head.at(versionOffset))) {
    case 0x00:
        return Format::Jet3;
    case 0x01:
        return Format::Jet4;
    default:
        // Jet's header with a later version byte is how Access 2007 and later mark their files.
        return Format::Ace;
    }
}

AccessHeader::Format AccessHeader::ofFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Format::Other;
    return ofBytes(file.read(versionOffset + 1));
}
