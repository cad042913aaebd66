// The "TextEncoding" values against the front end's choice: the named
// encodings hold whatever the front end chose, everything else follows it.
#include "foundation/text_encoding.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

TEST(TextEncoding, NamedValuesHoldAndOthersFollowTheFrontEnd)
{
    const struct {
        const char* value;
        bool with_utf8_front_end;
        bool with_8bit_front_end;
    } cases[] = {
        {"utf8", true, true},   {"UTF-8", true, true}, {"8bit", false, false}, {"8BIT", false, false},
        {"auto", true, false},  {"", true, false},     {nullptr, true, false}, {"latin1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(null)");
        SetFrontEndUsesUtf8(true);
        EXPECT_EQ(EncodingIsUtf8(c.value), c.with_utf8_front_end);
        SetFrontEndUsesUtf8(false);
        EXPECT_EQ(EncodingIsUtf8(c.value), c.with_8bit_front_end);
    }
}

}  // namespace
}  // namespace tsl
