// Value parsing, formatting and width codes.
#include "config/config_value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>

namespace tsl {
namespace {

// ParseValue returns 64 bits and reports separately how the text was written. Yes and no are
// decided by the first letter, so "Yesterday" is 1 and "nope" is 0, while true and false need the
// single letter or the whole word.
TEST(ConfigValueTest, ParsesWordsAndNumbersWithTheirStyle)
{
    struct Case {
        const char* text;
        // Negative numbers appear as their 64-bit two's complement. Digits are read up to the
        // first character that does not fit, so "12abc" is 12, and "1Fh" is 1 * 16 + 15 = 31. The
        // last row is 2^64 + 1, which wraps to 1.
        std::uint64_t value;
        std::uint32_t style;
    } cases[] = {
        {"", 0, 0},
        {"   \t ", 0, 0},
        {"0x1F", 31, kStyleHex},
        {"0X1f", 31, kStyleHex},
        {"1Fh", 31, kStyleHex},
        {"1fH", 31, kStyleHex},
        {"31", 31, 0},
        {"  42  ", 42, 0},
        {"+7", 7, 0},
        {"-5", static_cast<std::uint64_t>(-5), kStyleSigned},
        {"-0x10", static_cast<std::uint64_t>(-16), kStyleSigned | kStyleHex},
        {"12abc", 12, 0},
        {"5h", 5, kStyleHex},
        {"5", 5, 0},
        {"0x", 0, 0},      // no digit after the prefix: decimal 0
        {"0xg", 0, 0},
        {"ABh", 0, 0},     // a hexadecimal run must start with a decimal digit
        {"x12", 0, 0},
        {"nope", 0, kStyleYesNo},
        {"n", 0, kStyleYesNo},
        {"No", 0, kStyleYesNo},
        {"Yesterday", 1, kStyleYesNo},
        {"y", 1, kStyleYesNo},
        {"YES", 1, kStyleYesNo},
        {"true", 1, kStyleTrueFalse},
        {"T", 1, kStyleTrueFalse},
        {"False", 0, kStyleTrueFalse},
        {"f", 0, kStyleTrueFalse},
        {"fa", 0, 0},      // neither the letter alone nor "false"
        {"tr", 0, 0},
        {"on", 1, kStyleOnOff},
        {"ON ", 1, kStyleOnOff},
        {"off", 0, kStyleOnOff},
        {"o", 0, 0},
        {"18446744073709551617", 1, 0},  // wraps around, no overflow check
    };
    for (const Case& c : cases) {
        // No row expects 99, so a parse that fails to write the style is caught, also where the
        // expected style is 0.
        std::uint32_t style = 99;
        EXPECT_EQ(ParseValue(c.text, kNulTerminated, &style), c.value) << c.text;
        EXPECT_EQ(style, c.style) << c.text;
    }
    // A length shorter than the text stops the parse there.
    EXPECT_EQ(ParseValue("123456", 3, nullptr), 123u);
    // Only the "y" is visible here, and that letter alone already means yes.
    EXPECT_EQ(ParseValue("yes", 1, nullptr), 1u);
}

TEST(ConfigValueTest, FormatsInTheGivenStyle)
{
    struct Case {
        std::uint64_t value;
        // Several bits may be set, and the first that applies decides: words before hexadecimal,
        // hexadecimal before the sign. So -5 with both kStyleSigned and kStyleHex prints all 64
        // bits without a minus, and 2 with kStyleYesNo falls back to a plain number.
        std::uint32_t style;
        const char* text;
    } cases[] = {
        {0, kStyleYesNo, "no"},
        {1, kStyleYesNo, "yes"},
        {0, kStyleTrueFalse, "false"},
        {1, kStyleTrueFalse, "true"},
        {0, kStyleOnOff, "off"},
        {1, kStyleOnOff, "on"},
        {0, kStyleHex, "0x0"},
        {1, kStyleHex, "0x1"},
        {0, 0, "0"},
        {1, 0, "1"},
        {1, kStyleYesNo | kStyleTrueFalse | kStyleHex, "yes"},  // yes/no is checked first
        {1, kStyleTrueFalse | kStyleOnOff, "true"},
        {2, kStyleYesNo, "2"},  // words only for 0 and 1
        {31, kStyleHex, "0x1F"},
        {0xABCDEF0123456789ull, kStyleHex, "0xABCDEF0123456789"},
        {static_cast<std::uint64_t>(-5), kStyleSigned, "-5"},
        {static_cast<std::uint64_t>(-5), 0, "18446744073709551611"},
        {static_cast<std::uint64_t>(-5), kStyleSigned | kStyleHex, "0xFFFFFFFFFFFFFFFB"},
        {0x8000000000000000ull, kStyleSigned, "-9223372036854775808"},
        {12345, kStyleSigned, "12345"},
    };
    for (const Case& c : cases) {
        char text[kValueTextSize];
        FormatValue(c.value, c.style, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.value << " style " << c.style;
    }
    // Room for three digits and the terminator. A text that is too long is cut without notice, so
    // callers should pass kValueTextSize bytes.
    char small[4];
    FormatValue(123456, 0, small, sizeof small);
    EXPECT_STREQ(small, "123");
}

TEST(ConfigValueTest, RandomNumbersReadBackAndRandomBytesStayInBounds)
{
    // The fixed seed repeats the same sequence on every run, so a failure can be reproduced.
    std::mt19937_64 random(7);
    static const char kBytes[] = "0123456789abcdefxXhH+- \t\r\nyYnNoOfFtT\x00\xff";
    for (int round = 0; round < 3000; ++round) {
        // Shifting by 0 to 63 bits mixes short and long numbers; unshifted values would nearly all
        // have close to twenty digits. The remainder keeps the shift below 64, where it would be
        // undefined.
        std::uint64_t value = random() >> (random() % 64);
        for (std::uint32_t style : {0u, 1u, 2u, 3u}) {
            char text[kValueTextSize];
            FormatValue(value, style, text, sizeof text);
            std::uint32_t read_style = 0;
            // Only the value has to survive. The style may not, since 12345 formatted with
            // kStyleSigned is "12345", which parses with style 0.
            EXPECT_EQ(ParseValue(text, kNulTerminated, &read_style), value) << text;
        }
        // Exactly `length` bytes on the heap: a read past them shows under the sanitizer.
        std::size_t length = random() % 12;
        // No terminator is added, so the parser has only the length to stop it. The drawn bytes
        // can include a zero, because the array size minus one leaves out just the literal's own
        // terminator.
        auto bytes = std::make_unique<char[]>(length ? length : 1);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = kBytes[random() % (sizeof kBytes - 1)];
        std::uint32_t style = 0;
        ParseValue(bytes.get(), length, &style);
        // Whatever the input, no style bit above the lowest five may be set.
        EXPECT_EQ(style & ~31u, 0u);
    }
}

TEST(ConfigValueTest, StoresAndFitsByWidthCode)
{
    // Storing cuts the value to the width, while fitting also widens it back to 64 bits. For
    // kWidthS16, 0x18000 is stored as 0x8000, and its top bit then fills the upper 48 bits when
    // fitted. kWidthBool does not cut but turns any nonzero value into 1, so 7 gives 1.
    struct Case {
        int width;
        std::uint64_t value;
        std::uint64_t stored;  // the bytes the width covers, read back zero-extended
        std::uint64_t fitted;
        bool signed_style;
    } cases[] = {
        {kWidthBool, 7, 1, 1, false},
        {kWidthBool, 0, 0, 0, false},
        {kWidthU8, 0x1FF, 0xFF, 0xFF, false},
        {kWidthU16, 0x12345, 0x2345, 0x2345, false},
        {kWidthU32, 0x123456789ull, 0x23456789, 0x23456789, false},
        {kWidthU64, ~0ull, ~0ull, ~0ull, false},
        {kWidthS8, 0xFF, 0xFF, ~0ull, true},
        {kWidthS16, 0x18000, 0x8000, 0xFFFFFFFFFFFF8000ull, true},
        {kWidthS32, static_cast<std::uint64_t>(-5), 0xFFFFFFFB, static_cast<std::uint64_t>(-5), true},
        {kWidthS64, 0x8000000000000000ull, 0x8000000000000000ull, 0x8000000000000000ull, true},
    };
    for (const Case& c : cases) {
        // Must start at zero, as only the bytes of the width are overwritten. Reading the whole
        // number back relies on the low bytes coming first in memory.
        std::uint64_t out = 0;
        EXPECT_TRUE(StoreByWidth(c.value, c.width, &out)) << c.width;
        EXPECT_EQ(out, c.stored) << c.width;
        std::uint32_t style = 0;
        EXPECT_EQ(FitToWidth(c.value, c.width, &style), c.fitted) << c.width;
        EXPECT_EQ((style & kStyleSigned) != 0, c.signed_style) << c.width;
    }

    // Only the bytes of the width are written.
    unsigned char bytes[8];
    std::memset(bytes, 0xAA, sizeof bytes);
    EXPECT_TRUE(StoreByWidth(0x0102, kWidthU16, bytes));
    // The first byte after the two of kWidthU16, where a store that is too wide would show first.
    EXPECT_EQ(bytes[2], 0xAA);

    // -5 through width -32 reads back as -5.
    std::int32_t narrow = 0;
    EXPECT_TRUE(StoreByWidth(ParseValue("-5", kNulTerminated, nullptr), kWidthS32, &narrow));
    EXPECT_EQ(narrow, -5);

    // For an unknown width StoreByWidth fails without touching the target, while FitToWidth has no
    // way to fail and returns the value unchanged.
    for (int invalid : {0, 2, 7, 24, -1, -33, 128}) {
        std::uint64_t untouched = 77;
        EXPECT_FALSE(IsValidWidth(invalid));
        EXPECT_FALSE(StoreByWidth(1, invalid, &untouched));
        EXPECT_EQ(untouched, 77u);
        std::uint32_t style = 0;
        EXPECT_EQ(FitToWidth(0x1234, invalid, &style), 0x1234u);
    }
    // With a valid width a null target is accepted and the call still succeeds.
    EXPECT_TRUE(StoreByWidth(1, kWidthU32, nullptr));
}

}  // namespace
}  // namespace tsl
