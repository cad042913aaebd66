// Code page 437 glyphs of the cell bytes, for the terminal's locale.
#pragma once

#include <cstdint>

namespace tsl {

struct Cp437Glyph {
    std::uint8_t size;  // 1 to 3
    char bytes[4];  // UTF-8, NUL-padded
};

// Every byte as the UTF-8 of its code page 437 glyph (0 as a space, the
// control bytes as pictographs).
extern const Cp437Glyph kCp437Utf8[256];
// Every byte as a printable ASCII character (itself for 0x20-0x7E).
extern const char kCp437Ascii[257];

}  // namespace tsl
