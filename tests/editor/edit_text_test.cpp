// Edit text: line layout (tabs, the 256-column rule, trailing blanks,
// indentation), display text, column mapping, line feeds, words, settings and
// change reporting.
#include "editor/edit_text.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/editor/edit_text_support.h"

namespace tsl {
namespace {

using test::Bytes;
using test::kHard;
using test::kKeep;
using test::kSoft;
using test::At;
using test::Cursor;
using test::LineText;
using test::MakeText;
using test::TextSetup;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Runs a table where each row loads one text with its own settings and checks length and
// indentation of a single line. Length is in display columns, not bytes: "a\tb" puts the tab at
// column 1, which fills columns 1 to 3, and b at column 4, so the length is 5.
TEST(EditTextLayout, LengthAndIndentation)
{
    struct Row {
        const char* name;
        TextSetup setup;
        std::string text;
        // Both expected values are columns. For "  \t x" the two spaces lead to a tab that ends at
        // column 4, the next space makes the indentation 5, and x makes the length 6.
        std::uint64_t line, length, indentation;
    };
    // 300 digits without a tab, so the line runs past the first 256 bytes while bytes and columns
    // stay equal.
    std::string digits;
    for (int i = 0; i < 30; ++i)
        digits += "0123456789";
    // The 256-column rows sit on both sides of the limit. After 249 letters a tab ends at 252 and
    // b makes 253; after 253 letters it would reach 256, so it counts as one column and b makes
    // 255. With 64 tabs, 63 of them fill 252 columns, the last adds one, and x makes 254.
    const std::vector<Row> rows = {
        {"tab in the middle", kHard, "a\tb", 0, 5, 0},
        {"space indentation", kHard, "    foo", 0, 7, 4},
        {"tab indentation", kHard, "\tfoo", 0, 7, 4},
        {"mixed indentation", kHard, "  \t x", 0, 6, 5},
        {"empty", kHard, "", 0, 0, 0},
        {"blank line stripped", kHard, "    ", 0, 0, 0},
        {"blank line kept", kKeep, "    ", 0, 4, 0},
        {"hard tabs are not trailing blanks", kHard, "\t\t", 0, 8, 8},
        {"soft tabs are trailing blanks", kSoft, "\t\t", 0, 0, 0},
        {"a hard tab ends the trailing blanks", kHard, "ab \t", 0, 4, 0},
        {"soft: trailing blanks reach into the prefix", kSoft, "ab \t", 0, 2, 0},
        {"spaces after a hard tab", kHard, "ab\t  ", 0, 4, 0},
        {"the 64th tab is one column", kHard, Repeat('\t', 64) + "x", 0, 254, 253},
        {"tab reaching column 256 is one column", kHard, Repeat('a', 253) + "\tb", 0, 255, 0},
        {"tab ending before 256 expands", kHard, Repeat('a', 249) + "\tb", 0, 253, 0},
        {"tab beyond the first 256 bytes", kHard, Repeat('a', 300) + "\tb", 0, 302, 0},
        {"trailing blanks of a long line", kHard, Repeat('x', 300) + Repeat(' ', 20), 0, 300, 0},
        {"long indentation", kHard, Repeat(' ', 300) + "x", 0, 301, 300},
        {"tab size 8", TextSetup{true, 8, true}, "\tx", 0, 9, 8},
        {"carriage return before a line feed", kHard, "a\r\nb", 0, 1, 0},
        {"lone carriage return is a character", kHard, "a\rb", 0, 3, 0},
        {"long line", kHard, digits, 0, 300, 0},
        {"past the last line", kHard, "a", 1, 0, 0},
    };
    for (const Row& row : rows) {
        // Names the row in a failure message, since the rows share the same two expectations.
        SCOPED_TRACE(row.name);
        Ref<EditText> text = MakeText(row.text, row.setup);
        ASSERT_TRUE(text);
        EXPECT_EQ(text->LineLength(Line{row.line}), Column{row.length});
        EXPECT_EQ(text->Indentation(Line{row.line}), Column{row.indentation});
    }
}

// A plain model of the layout with hard tabs: lines, the expanded prefix
// (tabs ending before column 256), the one-to-one tail and trailing spaces.
// Returns the line as shown with the glyphs "^~." and its stripped length.
std::vector<std::pair<std::string, std::uint64_t>> ModelLayout(const std::string& text,
                                                                unsigned tab_size)
{
    // One pass of the loop builds one line. A text that ends in a line feed still gets a last,
    // empty line, and an empty text gets one line, which is what LineCount is compared with.
    std::vector<std::pair<std::string, std::uint64_t>> lines;
    std::size_t from = 0;
    for (;;) {
        std::size_t feed = text.find('\n', from);
        std::string bytes = text.substr(from, feed == std::string::npos ? std::string::npos
                                                                          : feed - from);
        // A carriage return is dropped only when a line feed follows it directly. At the end of
        // the text, where feed is npos, it stays as a shown character.
        if (feed != std::string::npos && !bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        std::string shown;
        std::size_t prefix = 0;
        // Tabs at byte 256 or later are never expanded, so the search stops there even if the line
        // is longer.
        const std::size_t head = std::min<std::size_t>(bytes.size(), 256);
        for (std::size_t i = 0; i < head; ++i) {
            if (bytes[i] != '\t')
                continue;
            // shown already holds the columns of the bytes before prefix, and the bytes from
            // prefix up to i hold no tab, so they add one column each.
            std::size_t column = shown.size() + (i - prefix);
            // This has to break, not continue: the first tab that would reach column 256 ends the
            // expanded prefix, and later tabs belong to the one-to-one tail too. With tab size 4,
            // a tab at column 251 gives 255 and expands, while one at 252 gives 256 and stops.
            if (column + tab_size >= 256)
                break;
            // The plain bytes go in first because the next line needs shown.size() to be the tab's
            // own column. For "a\tb" that is 1, so spaces is 4 - 1 = 3 and the tab shows as "^~~".
            shown += bytes.substr(prefix, i - prefix);
            std::size_t spaces = tab_size - shown.size() % tab_size;
            shown += '^';
            shown += std::string(spaces - 1, '~');
            prefix = i + 1;
        }
        std::string tail = bytes.substr(prefix);
        // Blanks are counted in the tail alone, and before its tabs are replaced, so a hard tab on
        // either side ends the run: "ab\t  " has two blanks, "ab \t" has none.
        std::size_t blanks = 0;
        while (blanks < tail.size() && tail[tail.size() - 1 - blanks] == ' ')
            ++blanks;
        // blanks is at most tail.size(), so the subtraction cannot wrap. Spaces before the
        // trailing run keep their own character; those inside it become dots.
        for (std::size_t i = 0; i < tail.size(); ++i)
            if (tail[i] == '\t')
                tail[i] = '^';
            else if (i >= tail.size() - blanks)
                tail[i] = '.';
        shown += tail;
        // The shown text keeps its trailing blanks, while the second value leaves them out. A
        // trailing blank is one column wide, so subtracting the count is enough: "ab  " gives
        // "ab.." and 2.
        lines.push_back({shown, shown.size() - blanks});
        if (feed == std::string::npos)
            return lines;
        from = feed + 1;
    }
}

TEST(EditTextLayout, LinesMatchAPlainModel)
{
    // Random texts of short and long pieces, lines read in order and then in
    // a scattered order; lines longer than the read-ahead window included.
    const std::vector<std::string> pieces = {
        "a", "bc", " ", "  ", "\t", "\t\t", "\r", "\r\n", "\n", "\n", "word ", "\r\n\r\n",
        Repeat('x', 250), Repeat('y', 20000), Repeat(' ', 300), Repeat('\t', 70)};
    // The fixed seed makes each run produce the same texts, so a failing round can be repeated.
    // The shift keeps the upper 31 bits, as the low bits of such a generator repeat after short
    // periods.
    std::uint64_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return seed >> 33;
    };
    for (int round = 0; round < 60; ++round) {
        // Every fifth text holds a line longer than the read-ahead window.
        std::string bytes = round % 5 == 0 ? "ab\t\r\n" + Repeat('y', 20000) + "\t  " : "";
        // Between 1 and 40 draws. A skipped long piece still uses up its draw, so a text may end
        // up shorter than the count suggests, or even empty.
        const int count = 1 + static_cast<int>(next() % 40);
        for (int i = 0; i < count; ++i) {
            const std::string& piece = pieces[next() % pieces.size()];
            // The long pieces are rarer.
            if (piece.size() > 1000 && next() % 4 != 0)
                continue;
            bytes += piece;
        }
        const unsigned tab_size = round % 3 == 0 ? 8 : 4;
        Ref<EditText> text = MakeText(bytes, TextSetup{true, tab_size, true});
        const auto model = ModelLayout(bytes, tab_size);
        // This must stop the test on a mismatch, because the loops below use the model's line
        // numbers to read from the text.
        ASSERT_EQ(text->LineCount(), Line{model.size()}) << "round " << round;
        std::vector<std::uint64_t> order;
        for (std::uint64_t line = 0; line < model.size(); ++line)
            order.push_back(line);
        std::vector<std::uint64_t> scattered = order;
        // Swapping entries keeps the list a permutation, so each line is read once in order and
        // once more after jumping from some other place in the text.
        for (std::uint64_t i = 0; i < scattered.size(); ++i)
            std::swap(scattered[i], scattered[next() % scattered.size()]);
        order.insert(order.end(), scattered.begin(), scattered.end());
        for (std::uint64_t line : order) {
            SCOPED_TRACE("round " + std::to_string(round) + " line " + std::to_string(line));
            // Ten bytes more than the expected line, so that a result that is too long appears as
            // a mismatch instead of being cut to the right size.
            std::string shown(model[line].first.size() + 10, '#');
            shown.resize(
                text->DisplayText(Line{line}, Column{0}, shown.data(), shown.size(), "^~."));
            ASSERT_EQ(shown, model[line].first);
            ASSERT_EQ(text->LineLength(Line{line}), Column{model[line].second});
            // Checked after every line read, which ties an inconsistent cache to the read that
            // left it so.
            ASSERT_TRUE(text->CachesConsistent());
            // A line this long has columns 20000 to 20004, so the read below must return its full
            // five characters. It starts deep inside the line, where the reads above started at
            // column 0.
            if (shown.size() > 20005) {
                char piece[6] = {};
                ASSERT_EQ(text->DisplayText(Line{line}, Column{20000}, piece, 5, "^~."), 5u);
                EXPECT_EQ(std::string(piece, 5), model[line].first.substr(20000, 5));
            }
        }
    }
}

// Checks which characters a window of columns yields. The three glyphs stand for the first column
// of a tab, its remaining columns, and a trailing space; without glyphs, tabs turn into spaces and
// trailing spaces are left out even when the settings keep them.
TEST(EditTextLayout, DisplayText)
{
    struct Row {
        const char* name;
        TextSetup setup;
        std::string text;
        // first and count are columns, so a window may open inside a tab: in "a\tb", columns 2 and
        // 3 are both tab filler and give "~~".
        std::uint64_t line, first, count;
        const char* glyphs;
        std::string shown;
    };
    std::string digits;
    for (int i = 0; i < 30; ++i)
        digits += "0123456789";
    // A window that runs past the line is cut at its end: from column 295 of the 300 digits, a
    // count of 10 gives the five characters "56789". A start at the end of the line, or a line
    // past the last, gives nothing.
    const std::vector<Row> rows = {
        {"tab with glyphs", kHard, "a\tb", 0, 0, 10, "^~~", "a^~~b"},
        {"tab as spaces", kHard, "a\tb", 0, 0, 10, nullptr, "a   b"},
        {"inside a tab", kHard, "a\tb", 0, 2, 2, "^~.", "~~"},
        {"trailing spaces with glyphs", kHard, "ab  ", 0, 0, 10, "^~.", "ab.."},
        {"trailing spaces hidden", kHard, "ab  ", 0, 0, 10, nullptr, "ab"},
        {"hidden even when kept", kKeep, "ab  ", 0, 0, 10, nullptr, "ab"},
        {"soft trailing tab", kSoft, "ab \t", 0, 0, 10, "^~.", "ab.^"},
        {"spaces after a hard tab", kHard, "ab\t  ", 0, 0, 10, "^~.", "ab^~.."},
        {"tail tab with glyphs", kHard, Repeat('a', 253) + "\tb", 0, 252, 5, "^~.", "a^b"},
        {"tail tab as a space", kHard, Repeat('a', 253) + "\tb", 0, 252, 5, nullptr, "a b"},
        {"lone carriage return shown", kHard, "a\rb", 0, 0, 10, nullptr, "a\rb"},
        {"separator not shown", kHard, "a\r\nb", 0, 0, 10, nullptr, "a"},
        {"second line", kHard, "a\r\nb", 1, 0, 10, nullptr, "b"},
        {"carriage return ending the text", kHard, "a\r", 0, 0, 10, nullptr, "a\r"},
        {"beyond the first 256 bytes", kHard, digits, 0, 295, 10, nullptr, "56789"},
        {"count cuts", kHard, "abcdef", 0, 1, 3, nullptr, "bcd"},
        {"first at the end", kHard, "abc", 0, 3, 5, nullptr, ""},
        {"past the last line", kHard, "abc", 1, 0, 5, nullptr, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<EditText> text = MakeText(row.text, row.setup);
        ASSERT_TRUE(text);
        // Larger than the counts in the table, so the limit under test is the count passed in, not
        // the buffer.
        std::string shown(64, '#');
        shown.resize(
            text->DisplayText(Line{row.line}, Column{row.first}, shown.data(), row.count,
                              row.glyphs));
        EXPECT_EQ(shown, row.shown);
    }
}

// Tests the mapping both ways with one row type, reading offset as the result in the first table
// and as the input in the second. The two are not exact inverses, since several columns can share
// one byte.
TEST(EditTextLayout, ColumnsAndOffsets)
{
    struct Row {
        const char* name;
        std::string text;
        std::uint64_t line, column, offset;
    };
    // A column inside a tab maps to the tab's byte, and a column past the end maps to the line's
    // end, before its separator: column 7 of "ab" in "ab\r\ncd" gives offset 2.
    const std::vector<Row> to_offset = {
        {"before the tab", "a\tb", 0, 1, 1},
        {"inside the tab", "a\tb", 0, 2, 1},
        {"last tab column", "a\tb", 0, 3, 1},
        {"after the tab", "a\tb", 0, 4, 2},
        {"end of line", "a\tb", 0, 5, 3},
        {"virtual space", "a\tb", 0, 9, 3},
        {"second line", "ab\r\ncd", 1, 1, 5},
        {"virtual space before a separator", "ab\r\ncd", 0, 7, 2},
        {"one-to-one tail", Repeat('a', 253) + "\tb", 0, 254, 254},
    };
    for (const Row& row : to_offset) {
        SCOPED_TRACE(row.name);
        Ref<EditText> text = MakeText(row.text);
        Offset offset{0};
        ASSERT_TRUE(text->OffsetOf(At(row.line, row.column), &offset));
        EXPECT_EQ(offset, Offset{row.offset});
    }
    // Both bytes of a separator map to the column at the end of their line, so offsets 2 and 3 of
    // "ab\r\ncd" both give column 2.
    const std::vector<Row> to_column = {
        {"tab starts its columns", "a\tb", 0, 1, 1},
        {"byte after a tab", "a\tb", 0, 4, 2},
        {"end of text", "a\tb", 0, 5, 3},
        {"carriage return of the separator", "ab\r\ncd", 0, 2, 2},
        {"line feed of the separator", "ab\r\ncd", 0, 2, 3},
        {"start of the next line", "ab\r\ncd", 1, 0, 4},
        {"one-to-one tail", Repeat('a', 253) + "\tb", 0, 254, 254},
    };
    for (const Row& row : to_column) {
        SCOPED_TRACE(row.name);
        Ref<EditText> text = MakeText(row.text);
        EXPECT_EQ(text->PositionOf(Offset{row.offset}), At(row.line, row.column));
    }
    // Columns past the end are accepted, but a line past the last one is refused.
    Ref<EditText> text = MakeText("a");
    Offset offset;
    EXPECT_FALSE(text->OffsetOf(At(1, 0), &offset));
}

TEST(EditTextLayout, LineFeedsAndCharacters)
{
    Ref<EditText> text = MakeText("a\r\nb\nc\rd");
    EXPECT_EQ(text->LineCount(), Line{3});
    EXPECT_STREQ(text->LineFeedName(Line{0}), "rn");
    EXPECT_STREQ(text->LineFeedName(Line{1}), "n");
    EXPECT_EQ(text->LineFeedName(Line{2}), nullptr);
    EXPECT_EQ(text->LineFeedName(Line{3}), nullptr);
    EXPECT_EQ(LineText(text.Get(), 2), "c\rd");

    Ref<EditText> ending = MakeText("a\n");
    EXPECT_EQ(ending->LineCount(), Line{2});
    EXPECT_EQ(ending->LineLength(Line{1}), Column{0});

    // A position inside a tab, past the end of the line or past the last line reads as a space.
    Ref<EditText> tabbed = MakeText("a\tb");
    const std::vector<std::tuple<std::uint64_t, std::uint64_t, char>> chars = {
        {0, 0, 'a'}, {0, 2, ' '}, {0, 4, 'b'}, {0, 9, ' '}, {3, 0, ' '}};
    for (const auto& [line, column, c] : chars)
        EXPECT_EQ(tabbed->CharAt(At(line, column)), c) << line << "," << column;
}

// Moves stop at the end of a word as well as at its start: in "foo bar", left from 4 stops at 3,
// after foo, and right from 3 stops at 4, before bar.
TEST(EditTextLayout, Words)
{
    struct Row {
        std::string text;
        std::uint64_t column, left, right;
    };
    // The row with \xE9 shows that an underscore, a digit and that byte count as word characters.
    // In 600 equal letters a move covers 500 columns at most, yet from virtual space the way back
    // to the text is not limited: 5000 goes to 3. A move right from virtual space stays put.
    const std::vector<Row> rows = {
        {"foo bar", 7, 4, 7},
        {"foo bar", 4, 3, 7},
        {"foo bar", 3, 0, 4},
        {"foo bar", 0, 0, 3},
        {"foo   ", 10, 3, 10},  // from virtual space: just after foo
        // From far in virtual space the line's end still counts.
        {"foo bar", 1000, 7, 1000},
        {"foo.", 5000, 3, 5000},
        {"", 700, 0, 700},
        {"foo", 4, 3, 4},
        {"a_b1\xE9 x", 0, 0, 5},
        {"a_b1\xE9 x", 5, 0, 6},
        {"(cat)", 1, 0, 4},
        {"(cat)", 4, 1, 5},
        {"\tfoo", 4, 0, 7},
        {"\tfoo", 2, 0, 4},
        {Repeat('a', 600), 600, 100, 600},
        {Repeat('a', 600), 0, 0, 500},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.substr(0, 20) + " at " + std::to_string(row.column));
        Ref<EditText> text = MakeText(row.text);
        EXPECT_EQ(text->WordLeft(At(0, row.column)), Column{row.left});
        EXPECT_EQ(text->WordRight(At(0, row.column)), Column{row.right});
    }
}

// Checks the values that result from a settings view, including a missing one. Defaults are hard
// tabs, tab size 4, stripping and "\r\n"; an unknown line feed name or a tab size of 0 or 1000
// gives the default, not the value set before.
TEST(EditTextSettings, ApplySettings)
{
    struct Row {
        const char* name;
        std::vector<std::pair<const char*, const char*>> keys;  // none: no settings view
        bool has_view;
        std::string text;
        bool hard_tabs;
        std::uint32_t tab_size;
        bool strip;
        // Expected AutoLineFeed() after the settings are applied. It is true while the text has no
        // line feed to decide by, and false once the first line has decided or when the setting
        // turns it off.
        bool automatic;
        std::string new_line;
    };
    const std::vector<Row> rows = {
        {"no settings", {}, false, "", true, 4, true, true, "\r\n"},
        {"empty settings", {}, true, "", true, 4, true, true, "\r\n"},
        {"unix", {{"LineFeed", "unix"}}, true, "", true, 4, true, true, "\n"},
        {"LF in capitals", {{"LineFeed", "LF"}}, true, "", true, 4, true, true, "\n"},
        {"n", {{"LineFeed", "n"}}, true, "", true, 4, true, true, "\n"},
        {"backslash n", {{"LineFeed", "\\n"}}, true, "", true, 4, true, true, "\n"},
        {"dos", {{"LineFeed", "DOS"}}, true, "", true, 4, true, true, "\r\n"},
        {"crlf", {{"LineFeed", "crlf"}}, true, "", true, 4, true, true, "\r\n"},
        {"backslash r n", {{"LineFeed", "\\r\\n"}}, true, "", true, 4, true, true, "\r\n"},
        {"unknown name", {{"LineFeed", "mac"}}, true, "", true, 4, true, true, "\r\n"},
        {"first line decides", {{"LineFeed", "dos"}}, true, "a\nb", true, 4, true, false, "\n"},
        {"first line decides crlf", {{"LineFeed", "unix"}}, true, "a\r\nb\n", true, 4, true,
         false, "\r\n"},
        {"one line: the setting", {{"LineFeed", "unix"}}, true, "abc", true, 4, true, true, "\n"},
        {"automatic off",
         {{"LineFeed", "dos"}, {"AutoLineFeed", "no"}},
         true,
         "a\nb",
         true,
         4,
         true,
         false,
         "\r\n"},
        {"tab size 8", {{"TabSize", "8"}}, true, "", true, 8, true, true, "\r\n"},
        {"tab size 0", {{"TabSize", "0"}}, true, "", true, 4, true, true, "\r\n"},
        {"tab size too large", {{"TabSize", "1000"}}, true, "", true, 4, true, true, "\r\n"},
        {"soft tabs, kept space",
         {{"UseHardTabs", "no"}, {"StripTrailingSpace", "off"}},
         true,
         "",
         false,
         4,
         false,
         true,
         "\r\n"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<EditText> text = EditText::Create();
        ASSERT_TRUE(text);
        // Loaded by hand because MakeText would apply settings of its own. The bytes must be in
        // before ApplySettings, since the first line's separator can outrank the LineFeed setting.
        text->BeginLoad();
        text->Write(0, row.text.data(), row.text.size());
        text->EndLoad();
        // Settings that differ from the row's first, so every value is set.
        Ref<ConfigStore> other = ConfigStore::MakeMemory();
        other->SetString(nullptr, "UseHardTabs", nullptr, row.hard_tabs ? "no" : "yes");
        // No row expects 2, so a tab size left over from this first pass cannot pass for a correct
        // result.
        other->SetString(nullptr, "TabSize", nullptr, "2");
        other->SetString(nullptr, "LineFeed", nullptr, row.new_line == "\n" ? "dos" : "unix");
        other->SetString(nullptr, "AutoLineFeed", nullptr, "no");
        Ref<ConfigSection> other_view = MakeConfigSection(other.Get(), nullptr);
        text->ApplySettings(other_view.Get());

        Ref<ConfigStore> store = ConfigStore::MakeMemory();
        for (const auto& [key, value] : row.keys)
            store->SetString(nullptr, key, nullptr, value);
        Ref<ConfigSection> view = MakeConfigSection(store.Get(), nullptr);
        text->ApplySettings(row.has_view ? view.Get() : nullptr);
        EXPECT_EQ(text->UsesHardTabs(), row.hard_tabs);
        EXPECT_EQ(text->TabSize(), row.tab_size);
        EXPECT_EQ(text->StripsTrailingSpace(), row.strip);
        EXPECT_EQ(text->AutoLineFeed(), row.automatic);
        std::size_t length = 0;
        const std::uint8_t* bytes = text->NewLine(&length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), row.new_line);
    }
}

// The length is read before the change too, so a layout computed with the old tab size must not
// survive it: the tab and x take 4 + 1 columns, then 8 + 1.
TEST(EditTextSettings, TabSizeChangesTheLayout)
{
    Ref<EditText> text = MakeText("\tx");
    EXPECT_EQ(text->LineLength(Line{0}), Column{5});
    Ref<ConfigStore> store = ConfigStore::MakeMemory();
    store->SetString(nullptr, "TabSize", nullptr, "8");
    Ref<ConfigSection> view = MakeConfigSection(store.Get(), nullptr);
    text->ApplySettings(view.Get());
    EXPECT_EQ(text->LineLength(Line{0}), Column{9});
}

// Keeps the reported changes in order of arrival, so a test can compare the whole sequence, not
// just the final text.
class RecordingOwner : public TextOwner {
public:
    void LinesChanged(int kind, std::uint64_t offset, std::uint64_t count, std::uint64_t line,
                      std::uint64_t line_feeds) override
    {
        changes.push_back({kind, offset, count, line, line_feeds});
    }
    using Change = std::tuple<int, std::uint64_t, std::uint64_t, std::uint64_t, std::uint64_t>;
    std::vector<Change> changes;
};

TEST(EditTextOwner, ReportsEveryChangeIncludingUndo)
{
    Ref<EditText> text = MakeText("ab\r\ncd");
    RecordingOwner owner;
    // Attached after the text is loaded, so the list starts with the first edit.
    text->SetOwner(&owner);
    ASSERT_TRUE(text->AddCheckpoint(true, Cursor(0, 0)));
    // The reads between the edits lay lines out before the next change, so a layout that was not
    // refreshed would show as wrong text.
    EXPECT_EQ(text->LineLength(Line{1}), Column{2});
    ASSERT_TRUE(text->InsertText(At(1, 1), "x\ny"));
    EXPECT_EQ(text->LineCount(), Line{3});
    EXPECT_EQ(LineText(text.Get(), 1), "cx");
    ASSERT_TRUE(text->DeleteLines(Line{0}, Line{0}));
    EXPECT_EQ(LineText(text.Get(), 0), "cx");
    // Write at an offset inside the text inserts rather than overwrites: "cx" becomes "zcx".
    ASSERT_TRUE(text->Write(0, "z", 1));
    EXPECT_EQ(LineText(text.Get(), 0), "zcx");

    bool applied = false;
    CursorRecord state;
    // One Undo takes back the three edits made since the single checkpoint.
    ASSERT_TRUE(text->Undo(&applied, &state));
    EXPECT_TRUE(applied);
    EXPECT_EQ(Bytes(text.Get()), "ab\r\ncd");
    EXPECT_EQ(LineText(text.Get(), 1), "cd");

    using C = RecordingOwner::Change;
    const std::vector<C> expected = {
        C{TextOwner::kInserted, 5, 3, 1, 1},  // x\ny into line 1
        C{TextOwner::kRemoved, 0, 4, 0, 1},   // line 0 with its separator
        C{TextOwner::kInserted, 0, 1, 0, 0},  // z
        C{TextOwner::kRemoved, 0, 1, 0, 0},   // undo: z
        C{TextOwner::kInserted, 0, 4, 0, 1},  // undo: line 0 back
        C{TextOwner::kRemoved, 5, 3, 1, 1},   // undo: x\ny
    };
    EXPECT_EQ(owner.changes, expected);

    text->SetOwner(nullptr);
    ASSERT_TRUE(text->InsertText(At(0, 0), "q"));
    EXPECT_EQ(owner.changes.size(), expected.size());
}

// Steps: "hello", "--hello", "--helloXY", then bytes 2 to 4 of the text itself go to the front as
// "hel--helloXY", and deleting the byte at 3 leaves "hel-helloXY". One Undo then reverts the four
// operations.
TEST(EditTextStream, ByteOperationsAreLogged)
{
    Ref<EditText> text = MakeText("hello");
    Ref<EditText> other = MakeText("XY");
    ASSERT_TRUE(text->AddCheckpoint(true, Cursor(0, 0)));
    ASSERT_TRUE(text->InsertFill(0, '-', 2, true));
    ASSERT_TRUE(text->InsertCopy(text->Size(), other.Get(), 0, 2, true));
    ASSERT_TRUE(text->InsertCopy(0, text.Get(), 2, 3, true));  // from itself
    ASSERT_TRUE(text->Delete(3, 1));
    EXPECT_EQ(Bytes(text.Get()), "hel-helloXY");
    EXPECT_EQ(text->ByteAt(0), 'h');
    EXPECT_TRUE(text->IsModified());
    // Asking for the stream name must lead back to the same object, while a name the text does not
    // answer to gives null.
    Ref<EditText> as_text = QueryAs<EditText>(text.Get(), kTextStreamName);
    EXPECT_EQ(as_text.Get(), text.Get());
    EXPECT_EQ(text->Query("SOURCE"), nullptr);

    bool applied = false;
    CursorRecord state;
    ASSERT_TRUE(text->Undo(&applied, &state));
    EXPECT_EQ(Bytes(text.Get()), "hello");
    // Undoing back to the loaded bytes also clears the modified state.
    EXPECT_FALSE(text->IsModified());

    // A cleared text still has one empty line, the same as a text loaded from no bytes, and counts
    // as unmodified.
    text->Clear();
    EXPECT_EQ(text->Size(), 0u);
    EXPECT_EQ(text->LineCount(), Line{1});
    EXPECT_FALSE(text->IsModified());
}

}  // namespace
}  // namespace tsl
