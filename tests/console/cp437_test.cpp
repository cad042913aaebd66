// The console's code page 437 glyphs and the core's reverse table agree: a
// UTF-8 text shown one byte per column shows each character the table has
// as the glyph the console draws for that byte.
#include "console/cp437.h"

#include <gtest/gtest.h>

#include "text/unicode.h"

namespace tsl {
namespace {

TEST(Cp437, TheCoreFindsTheByteOfEveryHighGlyph)
{
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const Cp437Glyph& glyph = kCp437Utf8[byte];
        std::uint32_t code = 0;
        ASSERT_EQ(unicode::Decode(reinterpret_cast<const std::uint8_t*>(glyph.bytes), glyph.size, &code),
                  glyph.size)
            << byte;
        EXPECT_EQ(unicode::CodePage437Byte(code), byte) << std::hex << code;
    }
    EXPECT_EQ(unicode::CodePage437Byte('a'), 'a');
    EXPECT_EQ(unicode::CodePage437Byte(0x4E2D), 0);
}

}  // namespace
}  // namespace tsl
