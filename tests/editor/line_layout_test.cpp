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

// Gives exact byte counts, so a row can put a tab right at the column where expansion stops.
std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// A line held in a string; counts the bytes read beyond the head.
class StringLine final : public LineSource {
public:
    // Takes the string by value and moves it in, so the source owns its bytes and a temporary can
    // be passed.
    explicit StringLine(std::string bytes) : bytes_(std::move(bytes)) {}
    // The layout calls this for parts of the line that it does not hold in its head buffer. The
    // index counts from the start of the line, not from the end of the head.
    void ReadLine(std::uint64_t index, std::uint8_t* buffer, std::uint64_t count) override
    {
        // A read past the end of the line fails the test and returns before the copy, so the
        // string is never overrun.
        ASSERT_LE(index + count, bytes_.size());
        std::memcpy(buffer, bytes_.data() + index, count);
    }
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// Besides the tab width this chooses what a tab means at the end of a line. In "ab " plus a tab, a
// hard tab counts as content and leaves no trailing blanks, while a soft one is a blank like the
// space before it.
struct Tabs {
    std::uint32_t tab_size = 4;
    bool hard_tabs = true;
};
constexpr Tabs kHard{};
constexpr Tabs kSoft{4, false};

// Follows the order the layout needs: reset it, fill the head buffer, then lay out. Only the first
// kColumns bytes are copied. The full length is passed all the same, and the rest is fetched
// through the line source.
void Lay(LineLayout* layout, StringLine& line, const Tabs& setup)
{
    const std::string& bytes = line.Bytes();
    layout->Reset();
    const std::size_t head = std::min<std::size_t>(bytes.size(), LineLayout::kColumns);
    std::memcpy(layout->HeadBuffer(), bytes.data(), head);
    layout->Lay(bytes.size(), setup.tab_size, setup.hard_tabs, line);
}

// The prefix is the part up to and including the last expanded tab; after it one byte is one
// column. This is why the rows without an expanded tab have a prefix of 0.
TEST(LineLayout, MeasuresTheLine)
{
    struct Row {
        const char* name;
        Tabs setup;
        std::string text;
        std::uint32_t prefix_bytes, prefix_columns;
        std::uint64_t width, trailing_bytes, trailing_columns, indentation;
    };
    // In "a", tab, "b" the tab runs from column 1 to 4, so 2 bytes fill 4 columns and the width is
    // 5. A tab that would end at 256 stays one column: 253 letters, the tab and "b" make 255. Of
    // 64 tabs, 63 expand to 252 columns and the last adds one, giving an indentation of 253.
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
        // The end of the content is counted in columns, not bytes: a tab, "foo" and two spaces are
        // 9 wide with 2 trailing, so the content ends at 7.
        EXPECT_EQ(layout.ContentEnd(), row.width - row.trailing_columns);
        // Needs the line source because the first character may lie beyond the head, as after 300
        // spaces. A line of blanks only has indentation 0.
        EXPECT_EQ(layout.Indentation(line), row.indentation);
        EXPECT_TRUE(layout.Consistent());
    }
}

// Every column of an expanded tab maps to the tab's one byte, and the way back from that byte
// gives its first column. Columns past the end all map to the line's length, with the span
// starting at its width.
TEST(LineLayout, MapsColumnsToBytesAndBack)
{
    struct Row {
        const char* name;
        std::string text;
        std::uint64_t column, index, start, width;
    };
    // For "a", tab, "b" the tab is byte 1, starts at column 1 and is 3 wide. The width is 0 for
    // anything but an expanded tab, including a tab that takes a single column in the tail.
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
        // The first column of a tab does not count as inside it: with the tab at columns 1 to 3,
        // InTab holds for 2 and 3 only.
        EXPECT_EQ(span.InTab(row.column), row.width > 0 && row.column > row.start);
        // Back from the byte: its first column, or the width at the end.
        EXPECT_EQ(layout.ColumnOf(span.index), span.index < row.text.size() ? row.start
                                                                            : layout.Width());
    }
}

// Columns are rendered, not bytes, so starting at column 2 of "a", tab, "b" yields the last two
// spaces of the tab. Without glyphs the trailing blanks are left out of the result altogether.
TEST(LineLayout, RendersWhatTheScreenShows)
{
    struct Row {
        const char* name;
        Tabs setup;
        std::string text;
        std::uint64_t first, count;
        const char* glyphs;
        std::string shown;
    };
    // The three glyphs stand for the first column of a tab, its further columns and a trailing
    // space. A tab of three columns becomes "^~~", and one that takes a single column is just "^".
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
        // Larger than any count in the rows and filled with a mark that no row expects. Cutting it
        // to the returned length makes the comparison check that number as well as the text.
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
    // Three tabs give an indentation of 12, and the line also has trailing spaces. The short line
    // that follows must show none of these values.
    StringLine first("\t\t\tlong line   ");
    Lay(&layout, first, kHard);
    EXPECT_EQ(layout.Indentation(first), 12u);
    StringLine second("x");
    Lay(&layout, second, kHard);
    EXPECT_EQ(layout.Width(), 1u);
    EXPECT_EQ(layout.PrefixBytes(), 0u);
    EXPECT_EQ(layout.TrailingBytes(), 0u);
    EXPECT_EQ(layout.Indentation(second), 0u);
    EXPECT_TRUE(layout.Consistent());
}

// The same steps as Lay, with the extra argument that turns on UTF-8. The head is cut by bytes, so
// it may end in the middle of a character.
void LayUtf8(LineLayout* layout, StringLine& line, const Tabs& setup = kHard)
{
    const std::string& bytes = line.Bytes();
    layout->Reset();
    const std::size_t head = std::min<std::size_t>(bytes.size(), LineLayout::kColumns);
    std::memcpy(layout->HeadBuffer(), bytes.data(), head);
    layout->Lay(bytes.size(), setup.tab_size, setup.hard_tabs, true, line);
}

// Repeat for characters of more than one byte.
std::string Times(const std::string& s, std::size_t n)
{
    std::string all;
    for (std::size_t i = 0; i < n; ++i)
        all += s;
    return all;
}

using Kind = LineLayout::Kind;

// Each row: a line, its width in cells, columns with the byte, span start
// and kind they map to, and bytes with the column they start.
TEST(LineLayoutUtf8, MeasuresAndMapsCells)
{
    struct ColumnCheck {
        std::uint64_t column, index, start;
        Kind kind;
    };
    struct ByteCheck {
        std::uint64_t index, column;
    };
    // An empty list of columns or bytes leaves only the width and the consistency of the layout to
    // be checked.
    struct Row {
        const char* name;
        std::string text;
        std::uint64_t width;
        std::vector<ColumnCheck> columns;
        std::vector<ByteCheck> bytes;
        // A nonzero value turns on the extra lookup of the last cell at the end of the loop.
        std::uint32_t head_bytes = 0;  // 0: not checked
    };
    const std::string wide = "\xE4\xB8\xAD";  // 中
    // Valid characters take one or two cells and a combining mark takes none, so all three bytes
    // of "e" with its mark start at column 0. Bytes that form no valid sequence take a cell each:
    // the surrogate is 3 wide. After 100 two-byte letters the tab still expands from column 100 to
    // 104. After 130 it lies past the head, at byte 260, and is one cell although its column is
    // only 130.
    const std::vector<Row> rows = {
        {"a tab", "a\tb", 5, {{2, 1, 1, Kind::kTab}, {4, 2, 4, Kind::kNarrow}}, {{2, 4}}},
        {"two-byte letter", "caf\xC3\xA9", 4, {{3, 3, 3, Kind::kNarrow}}, {{4, 3}, {3, 3}}},
        {"wide characters", wide + "\xE6\x96\x87x", 5,
         {{0, 0, 0, Kind::kWide}, {1, 0, 0, Kind::kWide}, {2, 3, 2, Kind::kWide}, {4, 6, 4, Kind::kNarrow}},
         {{3, 2}, {4, 2}, {6, 4}}},
        {"a combining mark joins", "e\xCC\x81x", 2, {{1, 3, 1, Kind::kNarrow}}, {{1, 0}, {2, 0}}},
        {"an orphan mark", "\xCC\x81x", 2, {{0, 0, 0, Kind::kNarrow}, {1, 2, 1, Kind::kNarrow}}, {}},
        {"invalid bytes", "bad\xFF\xFE", 5, {{4, 4, 4, Kind::kNarrow}}, {{4, 4}}},
        {"a cut sequence", "\xE4\xB8x", 3, {{1, 1, 1, Kind::kNarrow}}, {}},
        {"overlong", "\xC0\xAF", 2, {}, {}},
        {"surrogate", "\xED\xA0\x80", 3, {}, {}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 4, {}, {}},
        {"C1 control", "\xC2\x85", 1, {}, {}},
        {"bidi override", "\xE2\x80\xAE", 1, {}, {}},
        {"a BOM is a cell", "\xEF\xBB\xBFx", 2, {{1, 3, 1, Kind::kNarrow}}, {}},
        {"a tab after a wide character", wide + "\tx", 5,
         {{2, 3, 2, Kind::kTab}, {3, 3, 2, Kind::kTab}, {4, 4, 4, Kind::kNarrow}}, {}},
        {"a wide character at the head's end", Repeat('a', 255) + wide + "x", 258,
         {{255, 255, 255, Kind::kWide}, {256, 255, 255, Kind::kWide}, {257, 258, 257, Kind::kNarrow}},
         {{256, 255}, {258, 257}}, 255},
        {"a tab in the head", Times("\xC3\xA9", 100) + "\tx", 105,
         {{101, 200, 100, Kind::kTab}, {104, 201, 104, Kind::kNarrow}}, {}},
        {"a tab past the head", Times("\xC3\xA9", 130) + "\tx", 132,
         {{130, 260, 130, Kind::kNarrow}, {131, 261, 131, Kind::kNarrow}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        StringLine line(row.text);
        LineLayout layout;
        LayUtf8(&layout, line);
        EXPECT_TRUE(layout.Consistent());
        EXPECT_EQ(layout.Width(), row.width);
        for (const ColumnCheck& c : row.columns) {
            SCOPED_TRACE("column " + std::to_string(c.column));
            const LineLayout::Span span = layout.Map(c.column, line);
            EXPECT_EQ(span.index, c.index);
            EXPECT_EQ(span.start, c.start);
            EXPECT_EQ(span.kind, c.kind);
        }
        for (const ByteCheck& b : row.bytes)
            EXPECT_EQ(layout.ColumnOf(b.index, line), b.column) << "byte " << b.index;
        // With 255 letters, a wide character and "x" the width is 258, and the last column, 257,
        // must lead to byte 258 of 259.
        if (row.head_bytes > 0) {
            // A unit after the head's end: its column comes from the tail.
            EXPECT_EQ(layout.Map(layout.Width() - 1, line).index, row.text.size() - 1);
        }
    }
}

// For ASCII text a byte is a character and a cell, so both modes have to agree on every number,
// mapping and rendered byte. The control bytes 0x01 and 0x7F are included because they too must
// stay one cell each.
TEST(LineLayoutUtf8, AsciiLinesLayOutAsInEightBitMode)
{
    const std::vector<std::string> lines = {
        "", "a\tb", "\tfoo  ", "    ", "ab \t", Repeat('a', 249) + "\tb", Repeat('a', 253) + "\tb",
        Repeat('\t', 64) + "x", Repeat('x', 300) + Repeat(' ', 20), Repeat(' ', 300) + "x",
        "a\r ", " \t ", "x\x01\x7F\ty"};
    for (const Tabs& setup : {kHard, kSoft}) {
        for (const std::string& text : lines) {
            SCOPED_TRACE(text);
            StringLine line(text);
            LineLayout bytes, cells;
            Lay(&bytes, line, setup);
            LayUtf8(&cells, line, setup);
            EXPECT_EQ(cells.Width(), bytes.Width());
            EXPECT_EQ(cells.TrailingBytes(), bytes.TrailingBytes());
            EXPECT_EQ(cells.TrailingColumns(), bytes.TrailingColumns());
            EXPECT_EQ(cells.Indentation(line), bytes.Indentation(line));
            EXPECT_EQ(cells.PrefixBytes(), bytes.PrefixBytes());
            EXPECT_EQ(cells.PrefixColumns(), bytes.PrefixColumns());
            // Goes one column past the width, so both modes are also compared at the end of the
            // line and in the virtual space behind it. The loop over bytes below likewise includes
            // the length itself.
            for (std::uint64_t c = 0; c <= bytes.Width() + 1; ++c) {
                const LineLayout::Span a = bytes.Map(c), b = cells.Map(c, line);
                EXPECT_EQ(b.index, a.index) << c;
                EXPECT_EQ(b.start, a.start) << c;
                EXPECT_EQ(b.width, a.width) << c;
            }
            for (std::uint64_t i = 0; i <= text.size(); ++i)
                EXPECT_EQ(cells.ColumnOf(i, line), bytes.ColumnOf(i)) << i;
            for (const char* glyphs : {static_cast<const char*>(nullptr), "^~."}) {
                std::uint8_t a[400], b[400];
                const std::uint64_t n = bytes.Render(0, a, sizeof a, glyphs, line);
                // An ASSERT, because the strings below are built from both buffers with this one
                // length. The buffers hold 400 bytes and the widest line has 320 columns, so
                // nothing is cut.
                ASSERT_EQ(cells.Render(0, b, sizeof b, glyphs, line), n);
                EXPECT_EQ(std::string(a, a + n), std::string(b, b + n));
            }
        }
    }
}

}  // namespace
}  // namespace tsl
