// Display characters of 8-bit cells and attribute runs.
#include "windowed/cell_text.h"

#include <gtest/gtest.h>

#include <set>

namespace tsl {
namespace {

TEST(CellTextTest, BytesShowAsWindows1252AndVisibleSubstitutes)
{
    const struct {
        std::uint8_t byte;
        char32_t shown;
    } cases[] = {
        {'A', U'A'},         {' ', U' '},         {'~', U'~'},         {0x00, U'\u2400'}, {0x09, U'\u2409'},
        {0x0A, U'\u240A'},   {0x1F, U'\u241F'},   {0x7F, U'\u2421'},   {0x80, U'\u20AC'}, {0x85, U'\u2026'},
        {0x8A, U'\u0160'},   {0x92, U'\u2019'},   {0x99, U'\u2122'},   {0x9F, U'\u0178'}, {0xA0, U'\u00A0'},
        {0xE9, U'\u00E9'},   {0xFF, U'\u00FF'},   {0x81, U'\uFFFD'},   {0x8D, U'\uFFFD'}, {0x8F, U'\uFFFD'},
        {0x90, U'\uFFFD'},   {0x9D, U'\uFFFD'},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DisplayCharacter(c.byte), c.shown) << "byte " << int{c.byte};
}

TEST(CellTextTest, EveryByteIsOneVisibleCharacter)
{
    std::set<char32_t> seen;
    for (unsigned b = 0; b < 256; ++b) {
        const char32_t c = DisplayCharacter(static_cast<std::uint8_t>(b));
        // No control character reaches the font, and no byte is two cells.
        EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c < 0xA0)) << "byte " << b;
        EXPECT_LT(c, 0x10000u) << "byte " << b;
        seen.insert(c);
    }
    // Only the five undefined codes share their substitute.
    EXPECT_EQ(seen.size(), 256u - 4u);
}

TEST(CellTextTest, ControlPicturesHaveDistinctAlternates)
{
    std::set<char32_t> seen;
    for (unsigned b = 0; b < 0x20; ++b) {
        const char32_t alternate = AlternateCharacter(DisplayCharacter(static_cast<std::uint8_t>(b)));
        EXPECT_NE(alternate, 0u) << "byte " << b;
        seen.insert(alternate);
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(AlternateCharacter(DisplayCharacter(0x7F)), U'\u2302');
    EXPECT_EQ(AlternateCharacter(U'A'), 0u);
}

TEST(CellTextTest, DisplayCharactersConvertsARow)
{
    const char bytes[] = "a\tb\x80\xff";
    char32_t shown[5] = {};
    DisplayCharacters(bytes, 5, shown);
    EXPECT_EQ(shown[0], U'a');
    EXPECT_EQ(shown[1], U'\u2409');
    EXPECT_EQ(shown[3], U'\u20AC');
    EXPECT_EQ(shown[4], U'\u00FF');
}

TEST(CellTextTest, RunEndFindsTheNextAttributeChange)
{
    const std::uint8_t attributes[] = {0x11, 0x11, 0x22, 0x22, 0x22, 0x11};
    EXPECT_EQ(RunEnd(attributes, 0, 6), 2u);
    EXPECT_EQ(RunEnd(attributes, 2, 6), 5u);
    EXPECT_EQ(RunEnd(attributes, 5, 6), 6u);
    EXPECT_EQ(RunEnd(attributes, 2, 4), 4u);
}

}  // namespace
}  // namespace tsl
