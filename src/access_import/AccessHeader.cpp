#include "access_import/AccessHeader.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <array>
#include <cmath>

namespace {

// Page 0 begins with 00 01 00 00, the engine's name, and the version at offset 0x14.
constexpr int versionOffset = 0x14;

// From 0x18 on, 126 (Jet 3) or 128 bytes of the first page are masked with RC4 under a fixed key;
// within them lie the database key, the password and (Jet 4) the creation date that masks it too.
constexpr int maskedOffset = 0x18;
constexpr int databaseKeyOffset = 0x3E;
constexpr int passwordOffset = 0x42;
constexpr int creationDateOffset = 0x72;

QByteArray rc4(const QByteArray& key, QByteArray data)
{
    std::array<unsigned char, 256> state{};
    for (int i = 0; i < 256; ++i)
        state[std::size_t(i)] = static_cast<unsigned char>(i);
    unsigned char j = 0;
    for (int i = 0; i < 256; ++i) {
        j = static_cast<unsigned char>(j + state[std::size_t(i)] +
                                       static_cast<unsigned char>(key.at(i % key.size())));
        std::swap(state[std::size_t(i)], state[j]);
    }
    unsigned char a = 0;
    unsigned char b = 0;
    for (char& byte : data) {
        a = static_cast<unsigned char>(a + 1);
        b = static_cast<unsigned char>(b + state[a]);
        std::swap(state[a], state[b]);
        byte = char(byte ^ char(state[static_cast<unsigned char>(state[a] + state[b])]));
    }
    return data;
}

QByteArray readHead(const QString& path, qint64 size)
{
    // A pipe would wait for a writer, and a device may never end: neither is an Access file.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(size);
}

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
    return ofBytes(readHead(path, versionOffset + 1));
}

int AccessHeader::versionOf(const QByteArray& head)
{
    if (ofBytes(head) == Format::Other)
        return -1;
    return static_cast<unsigned char>(head.at(versionOffset));
}

AccessHeader::Lock AccessHeader::lockOfBytes(const QByteArray& head)
{
    const Format format = ofBytes(head);
    if (format == Format::Other || head.size() < headerSize)
        return Lock::None;
    const bool jet3 = format == Format::Jet3;
    const QByteArray plain = rc4(QByteArray("\xC7\xDA\x39\x6B", 4), head.mid(maskedOffset, jet3 ? 126 : 128));
    const auto at = [&plain](int offset) { return plain.constData() + (offset - maskedOffset); };

    // Access 2007 and later encrypt every page but the first under a key of their own; the Jet
    // engines' "encoded" file (RC4 under that key, no password) is one libmdb reads.
    if (format == Format::Ace && qFromLittleEndian<quint32>(at(databaseKeyOffset)) != 0)
        return Lock::Encrypted;

    QByteArray password(at(passwordOffset), jet3 ? 20 : 40);
    if (!jet3) {
        // Jet 4 masks the password once more with the whole days of the creation date.
        const double created = qFromLittleEndian<double>(at(creationDateOffset));
        const qint32 days = std::isfinite(created) && std::fabs(created) < 2.0e9 ? qint32(created) : 0;
        char mask[4];
        qToLittleEndian(days, mask);
        for (qsizetype i = 0; i < password.size(); ++i)
            password[i] = char(password.at(i) ^ mask[i % 4]);
    }
    for (const char c : password) {
        if (c != 0)
            return Lock::Password;
    }
    return Lock::None;
}

AccessHeader::Lock AccessHeader::lockOfFile(const QString& path)
{
    return lockOfBytes(readHead(path, headerSize));
}
