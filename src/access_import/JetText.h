// The texts of a Jet 4 or ACE file as UTF-8: every character kept, surrogate pairs included.
#pragma once

#include <cstddef>
#include <string>

namespace JetText {

// Jet 4 stores a text or memo as UTF-16 code units, little-endian, or in its compressed form: the
// bytes FF FE, then runs of single bytes (code units below 0x100) and runs of two-byte units,
// each run ended by a 0x00 byte. Writes the UTF-8 form of bytes to utf8 (replacing what it held,
// keeping its capacity) and returns how many characters could not be carried: an unpaired
// surrogate, or a last unit cut in half. Each of those is written as U+FFFD.
std::size_t jet4ToUtf8(const unsigned char* bytes, std::size_t size, std::string& utf8);

// How many more '?' the converted text holds than the stored bytes did: libmdb's conversion of a
// Jet 3 code page writes '?' for a byte it cannot convert, and a code page's own '?' is 0x3F.
std::size_t questionMarksAdded(const unsigned char* stored, std::size_t size, const char* converted,
                               std::size_t convertedSize);

} // namespace JetText
