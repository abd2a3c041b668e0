// The fuzz targets' one way to report a disagreement: say what and abort, so libFuzzer keeps the input.
#pragma once

#include <QDebug>
#include <QString>
#include <cstdlib>

#define FUZZ_CHECK(condition, input)                                                                         \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            qCritical().noquote() << "check failed:" << #condition << "for" << (input);                      \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

// The box's text: the input's bytes as UTF-8, as a text box would hand them over (invalid
// sequences become replacement characters, as when pasted).
inline QString boxText(const uint8_t* data, size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}
