// The layout of one line on its own: tab expansion up to column 256, width,
// trailing blanks, indentation, column mapping and the characters shown.
#include "editor/line_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace tsl {
namespace {

// Checks the layout of a single line against tables of expected numbers and text. Lay resets a
// LineLayout, copies the start of a StringLine into its head buffer and has it measured; the tests
// then ask for widths, column mappings or shown characters. Indentation and Render get the
// StringLine again, so that bytes beyond the head can be read.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A line held in a string; counts the bytes read beyond the head.
class StringLine final : public LineSource {
public:
    explicit StringLine(std::string bytes) : bytes_(std::move(bytes)) {}
    void ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count) override
    {
        // A read past the end of the string fails the test and returns before the copy; the ASSERT
        // form can do so because ReadLine returns void.
        ASSERT_LE(index + count, bytes_.size());
        std::memcpy(buffer, bytes_.data() + index, count);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

struct Tabs {
    std::uint32_t tab_size = 4;
    bool hard_tabs = true;
};
constexpr Tabs kHard{};
constexpr Tabs kSoft{4, false};

void Lay(LineLayout* layout, StringLine& line, const Tabs& setup)
{
    const std::string& bytes = line.Bytes();
    layout->Reset();
    // A line longer than kColumns puts just its start in the head, while Lay below still gets the
    // full length.
    const std::size_t head = std::min<std::size_t>(bytes.size(), LineLayout::kColumns);
    std::memcpy(layout->HeadBuffer(), bytes.data(), head);
    layout->Lay(bytes.size(), setup.tab_size, setup.hard_tabs, line);
}

TEST(LineLayout, MeasuresTheLine)
{
    struct Row {
        const char* name;
        Tabs setup;
        std::string text;
        std::uint32_t prefix_bytes, prefix_columns;
        // In the all-blank rows the blanks count as trailing, not as indentation: four spaces give
        // 4 trailing bytes and indentation 0.
        std::uint64_t width, trailing_bytes, trailing_columns, indentation;
    };
    // The prefix runs through the last expanded tab. In "a\tb" the tab at column 1 ends at column
    // 4, so the prefix has 2 bytes and 4 columns, and the width is 4 + 1 = 5. Of 64 tabs, 63 reach
    // column 252; the last would end at 256, so it takes one column outside the prefix, and with
    // the x the width is 252 + 1 + 1 = 254.
    const std::vector<Row> rows = {
        {"empty", kHard, "", 0, 0, 0, 0, 0, 0},
        {"a tab in the middle", kHard, "a\tb", 2, 4, 5, 0, 0, 0},
        {"leading tab and trailing spaces", kHard, "\tfoo  ", 1, 4, 9, 2, 2, 4},
        {"all blank", kHard, "    ", 0, 0, 4, 4, 4, 0},
        {"a hard tab ends the trailing blanks", kHard, "ab \t", 4, 4, 4, 0, 0, 0},
        {"soft: trailing blanks reach into the prefix", kSoft, "ab \t", 4, 4, 4, 2, 2, 0},
        {"soft: only blanks", kSoft, " \t ", 2, 4, 5, 3, 5, 0},
        {"tab size 8", {8, true}, "x\ty", 2, 8, 9, 0, 0, 0},
        {"tab size 1", {1, true}, "\t\tx", 2, 2, 3, 0, 0, 2},
        {"tab ending before 256 expands", kHard, Repeat('a', 249) + "\tb", 250, 252, 253, 0, 0, 0},
        {"tab reaching 256 is one column", kHard, Repeat('a', 253) + "\tb", 0, 0, 255, 0, 0, 0},
        {"the 64th tab is one column", kHard, Repeat('\t', 64) + "x", 63, 252, 254, 0, 0, 253},
        {"trailing spaces of a long line", kHard, Repeat('x', 300) + Repeat(' ', 20), 0, 0, 320,
         20, 20, 0},
        {"indentation beyond the head", kHard, Repeat(' ', 300) + "x", 0, 0, 301, 0, 0, 300},
        {"a lone carriage return is a character", kHard, "a\r ", 0, 0, 3, 1, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringLine line(row.text);
        LineLayout layout;
        Lay(&layout, line, row.setup);
        EXPECT_EQ(layout.Length(), row.text.size());
        EXPECT_EQ(layout.PrefixBytes(), row.prefix_bytes);
        EXPECT_EQ(layout.PrefixColumns(), row.prefix_columns);
        EXPECT_EQ(layout.Width(), row.width);
        EXPECT_EQ(layout.TrailingBytes(), row.trailing_bytes);
        EXPECT_EQ(layout.TrailingColumns(), row.trailing_columns);
        EXPECT_EQ(layout.ContentEnd(), row.width - row.trailing_columns);
        EXPECT_EQ(layout.Indentation(line), row.indentation);
        EXPECT_TRUE(layout.Consistent());
    }
}

TEST(LineLayout, MapsColumnsToBytesAndBack)
{
    struct Row {
        const char* name;
        std::string text;
        // The column is the input, the rest is the expected span. The width is that of an expanded
        // tab and 0 for other characters, for a one-column tab and at the end of the line. Column
        // 9 of "a\tb" gives the end: index 3, start 5.
        std::uint64_t column, index, start, width;
    };
    const std::vector<Row> rows = {
        {"before the tab", "a\tb", 0, 0, 0, 0},
        {"first tab column", "a\tb", 1, 1, 1, 3},
        {"inside the tab", "a\tb", 2, 1, 1, 3},
        {"last tab column", "a\tb", 3, 1, 1, 3},
        {"after the tab", "a\tb", 4, 2, 4, 0},
        {"end of the line", "a\tb", 5, 3, 5, 0},
        {"virtual space", "a\tb", 9, 3, 5, 0},
        {"one-to-one tail", Repeat('a', 253) + "\tb", 254, 254, 254, 0},
        {"a tail tab is one column", Repeat('a', 253) + "\tb", 253, 253, 253, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringLine line(row.text);
        LineLayout layout;
        Lay(&layout, line, kHard);
        const LineLayout::Span span = layout.Map(row.column);
        EXPECT_EQ(span.index, row.index);
        EXPECT_EQ(span.start, row.start);
        EXPECT_EQ(span.width, row.width);
        // A tab's first column does not count as inside it: in "a\tb" column 1 gives false,
        // columns 2 and 3 give true.
        EXPECT_EQ(span.InTab(row.column), row.width > 0 && row.column > row.start);
        // Back from the byte: its first column, or the width at the end.
        EXPECT_EQ(layout.ColumnOf(span.index), span.index < row.text.size() ? row.start
                                                                            : layout.Width());
    }
}

TEST(LineLayout, RendersWhatTheScreenShows)
{
    struct Row {
        const char* name;
        Tabs setup;
        std::string text;
        std::uint64_t first, count;
        // In order: a tab's first column, its other columns, a trailing space. With null, tabs
        // show as spaces and trailing spaces are left out.
        const char* glyphs;
        std::string shown;
    };
    const std::vector<Row> rows = {
        {"tab as spaces", kHard, "a\tb", 0, 10, nullptr, "a   b"},
        {"tab with glyphs", kHard, "a\tb", 0, 10, "^~.", "a^~~b"},
        {"trailing spaces hidden", kHard, "ab  ", 0, 10, nullptr, "ab"},
        {"trailing spaces with glyphs", kHard, "ab  ", 0, 10, "^~.", "ab.."},
        {"soft trailing tab", kSoft, "ab \t", 0, 10, "^~.", "ab.^"},
        {"tail tab", kHard, Repeat('a', 253) + "\tb", 252, 5, "^~.", "a^b"},
        {"tail tab as a space", kHard, Repeat('a', 253) + "\tb", 252, 5, nullptr, "a b"},
        {"from the middle of a tab", kHard, "a\tb", 2, 2, nullptr, "  "},
        {"count cuts", kHard, "abcdef", 1, 3, nullptr, "bcd"},
        {"first at the end", kHard, "abc", 3, 5, nullptr, ""},
        {"beyond the head", kHard, Repeat('x', 295) + "56789", 295, 10, nullptr, "56789"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringLine line(row.text);
        LineLayout layout;
        Lay(&layout, line, row.setup);
        // Longer than the largest count, 10. The # fill would show in the result if Render
        // returned more than it wrote.
        std::string shown(64, '#');
        const std::uint64_t n = layout.Render(
            row.first, reinterpret_cast<std::uint8_t*>(shown.data()), row.count, row.glyphs, line);
        shown.resize(n);
        EXPECT_EQ(shown, row.shown);
    }
}

TEST(LineLayout, ALayoutIsReusedForTheNextLine)
{
    // The head and every count come from the new line alone.
    LineLayout layout;
    StringLine first("\t\t\tlong line   ");
    Lay(&layout, first, kHard);
    // Three tabs of 4 columns. Asked for before the reuse, so a value kept from this line would
    // show as 12 below.
    EXPECT_EQ(layout.Indentation(first), 12u);
    StringLine second("x");
    Lay(&layout, second, kHard);
    EXPECT_EQ(layout.Width(), 1u);
    EXPECT_EQ(layout.PrefixBytes(), 0u);
    EXPECT_EQ(layout.TrailingBytes(), 0u);
    EXPECT_EQ(layout.Indentation(second), 0u);
    EXPECT_TRUE(layout.Consistent());
}

}  // namespace
}  // namespace tsl
