// Display characters of 8-bit cells and UTF-8 cells, and attribute runs.
#include "windowed/cell_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tests/editor/edit_text_support.h"

namespace tsl {
namespace {

TEST(CellTextTest, BytesShowAsWindows1252AndVisibleSubstitutes)
{
    // Control bytes below 0x20 show as 0x2400 plus the byte, so 0x09 becomes U+2409, and 0x7F has
    // its own picture, U+2421. The five bytes that Windows-1252 leaves undefined become U+FFFD.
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
    // The set counts distinct characters. Five bytes share U+FFFD, which loses four of the 256 and
    // leaves 252.
    std::set<char32_t> seen;
    // The counter is wider than a byte, since an 8-bit one would wrap from 255 to 0 and the loop
    // would not end.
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
        // The alternate is looked up by the shown character, not by the byte, so the two functions
        // must agree on the control pictures. The answer 0 means there is no alternate, as for A
        // below.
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
    // The count is 5 although the array has six bytes, because the literal's closing NUL is not
    // part of the row.
    DisplayCharacters(bytes, 5, shown);
    EXPECT_EQ(shown[0], U'a');
    EXPECT_EQ(shown[1], U'\u2409');
    EXPECT_EQ(shown[3], U'\u20AC');
    EXPECT_EQ(shown[4], U'\u00FF');
}

// The result is the index just past the run that begins at the second argument, and the last
// argument bounds it. From 2 the run goes on to 5, but with a limit of 4 the answer is 4.
TEST(CellTextTest, RunEndFindsTheNextAttributeChange)
{
    const std::uint8_t attributes[] = {0x11, 0x11, 0x22, 0x22, 0x22, 0x11};
    EXPECT_EQ(RunEnd(attributes, 0, 6), 2u);
    EXPECT_EQ(RunEnd(attributes, 2, 6), 5u);
    EXPECT_EQ(RunEnd(attributes, 5, 6), 6u);
    EXPECT_EQ(RunEnd(attributes, 2, 4), 4u);
}

TEST(CellTextTest, Utf8RowsShowCharactersInTheirCells)
{
    // café 中文 e+U+0301, an invalid byte, x: columns 0-3, 4-5, 6-7, 8, 9, 10.
    test::TextSetup setup;
    setup.encoding = "utf8";
    // The literal is split before the e, which would otherwise be read as a hex digit of the
    // escape before it.
    Ref<EditText> text = test::MakeText("caf\xC3\xA9\xE4\xB8\xAD\xE6\x96\x87" "e\xCC\x81\xFFx", setup);
    ASSERT_TRUE(text && text->IsUtf8());
    // Each cell as its characters; "" is a wide character's second cell.
    const struct {
        // The first column and the number of columns of the window to show, counted in cells and
        // not in bytes or characters.
        std::uint64_t first, count;
        std::vector<std::u32string> cells;
    } cases[] = {
        {0, 11, {U"c", U"a", U"f", U"\u00E9", U"\u4E2D", U"", U"\u6587", U"", U"e\u0301", U"\uFFFD", U"x"}},
        {5, 3, {U"<", U"\u6587", U""}},   // 中 cut by the left edge
        {0, 5, {U"c", U"a", U"f", U"\u00E9", U">"}},  // 中 cut by the right edge
        {5, 2, {U"<", U">"}},
        {8, 4, {U"e\u0301", U"\uFFFD", U"x", U" "}},  // past the end: the rendered space
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("from column " + std::to_string(c.first));
        const std::size_t count = static_cast<std::size_t>(c.count);
        // The row starts as spaces, so a column that gets no text still holds a space.
        std::vector<char> rendered(count, ' ');
        (void)text->DisplayText(Line{0}, Column{c.first}, rendered.data(), c.count, nullptr);
        // One cell more than the window is asked for, so what lies just past the right edge can be
        // known too. The count returned by Cells, not the array's size, goes on to Utf8ShownCells.
        std::vector<EditText::Cell> cells(count + 1);
        const std::uint64_t n = text->Cells(Line{0}, Column{c.first}, cells.data(), count + 1);
        std::vector<ShownCell> shown(count);
        // For three columns from column 5, the first is the second half of a character that begins
        // at 4, so it shows as <. The next character fits whole in 6 and 7.
        Utf8ShownCells(rendered.data(), count, Column{c.first}, cells.data(), static_cast<std::size_t>(n),
                       shown.data());
        ASSERT_EQ(c.cells.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            EXPECT_EQ(std::u32string(shown[i].characters, shown[i].count), c.cells[i]) << "cell " << i;
            // Width 2 belongs to the first cell of a whole wide character. Its empty second cell
            // has width 1, and so have the < and > that stand for a cut one.
            const bool wide = c.cells[i] == U"\u4E2D" || c.cells[i] == U"\u6587";
            EXPECT_EQ(shown[i].width, wide ? 2 : 1) << "cell " << i;
        }
    }
}

}  // namespace
}  // namespace tsl
