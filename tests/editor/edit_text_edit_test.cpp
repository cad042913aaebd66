// Edit text changes: every row gives the text before, the operation, the
// text after and the column it reports; each change is also undone back to
// the original bytes and redone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "foundation/clipboard.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using test::At;
using test::Between;
using test::Bytes;
using test::Cursor;
using test::CheckEdits;
using test::EditRow;
using test::kHard;
using test::kKeep;
using test::kSoft;
using test::MakeText;
using test::Op;
using U = std::uint64_t;

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// Runs an operation that reports a column and hands the column on as the
// row's result.
template <class F>
bool ReportsColumn(U* result, F f)
{
    // Starting at 0 gives the row a defined result even if the operation returns without writing a
    // column. The value is copied out whether the operation succeeded or not.
    Column column{0};
    const bool ok = f(&column);
    *result = column.Get();
    return ok;
}

// The lambda keeps its own copies of the position and the text, because it runs long after the row
// was built. Passing the size means that a zero byte would not end the text here. The second
// parameter stays unnamed since this operation reports no column.
Op Insert(U l, U c, std::string s)
{
    return [=](EditText& t, U*) { return t.InsertText(At(l, c), s.data(), s.size()); };
}
Op Overwrite(U l, U c, char ch)
{
    return [=](EditText& t, U*) { return t.OverwriteChar(At(l, c), ch); };
}
Op Range(U l1, U c1, U l2, U c2)
{
    return [=](EditText& t, U*) { return t.DeleteRange(Between(l1, c1, l2, c2)); };
}
// The end column is exclusive: on "abcd  " Columns(0, 1, 2) removes only the b.
Op Columns(U l, U c1, U c2)
{
    return [=](EditText& t, U*) { return t.DeleteColumns(Line{l}, Column{c1}, Column{c2}); };
}
// Both lines are included, so Lines(1, 1) removes exactly one line.
Op Lines(U l1, U l2)
{
    return [=](EditText& t, U*) { return t.DeleteLines(Line{l1}, Line{l2}); };
}
Op Char(U l, U c)
{
    return [=](EditText& t, U*) { return t.DeleteChar(At(l, c)); };
}
// The inner lambda may capture by reference because ReportsColumn calls it at once; the outer one
// has to copy, as it runs later.
Op Back(U l, U c)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(r, [&](Column* n) { return t.Backspace(At(l, c), n); });
    };
}
// Unlike Back, this puts a space where the character was, so the text to the right keeps its
// columns: "abc" at column 2 becomes "a c" and reports 1.
Op BackToSpace(U l, U c)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(r, [&](Column* n) { return t.BackspaceToSpace(At(l, c), n); });
    };
}
Op Split(U l, U c)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(r, [&](Column* n) { return t.SplitLine(At(l, c), n); });
    };
}
// The limit is the number of columns of leading blanks that the next line may lose. With "    def"
// a limit of 3 leaves one blank, 0 leaves all four, and 100 takes the four blanks but no text.
Op Join(U l, U c, U limit)
{
    return [=](EditText& t, U*) { return t.JoinLine(At(l, c), Column{limit}); };
}
Op Tab(U l, U c)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(r, [&](Column* n) { return t.InsertTab(At(l, c), n); });
    };
}
Op BackTab(U l, U c)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(r, [&](Column* n) { return t.BackTab(At(l, c), n); });
    };
}
// Here the text goes in as a C string, so it ends at its first zero byte, unlike in Insert.
Op InsertOnLines(U l1, U c, U l2, std::string s)
{
    return [=](EditText& t, U*) {
        return t.InsertTextOnLines(Line{l1}, Column{c}, Line{l2}, s.c_str());
    };
}
Op OverwriteOnLines(U l1, U c, U l2, char ch)
{
    return [=](EditText& t, U*) {
        return t.OverwriteCharOnLines(Line{l1}, Column{c}, Line{l2}, ch);
    };
}
Op ColumnsOnLines(U l1, U c1, U l2, U c2)
{
    return [=](EditText& t, U*) { return t.DeleteColumnsOnLines(Between(l1, c1, l2, c2)); };
}
// Despite the name this blanks the character at column c, not the one before it: at column 0,
// "abc" becomes " bc".
Op BackspaceOnLines(U l1, U c, U l2)
{
    return [=](EditText& t, U*) { return t.BackspaceOnLines(Line{l1}, Column{c}, Line{l2}); };
}
Op TabOnLines(U l1, U c, U l2)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(
            r, [&](Column* n) { return t.InsertTabOnLines(Line{l1}, Column{c}, Line{l2}, n); });
    };
}
// One column is reported for the whole block, although each line may move back by a different
// amount; it is the smallest one reached.
Op BackTabOnLines(U l1, U c, U l2)
{
    return [=](EditText& t, U* r) {
        return ReportsColumn(
            r, [&](Column* n) { return t.BackTabOnLines(Line{l1}, Column{c}, Line{l2}, n); });
    };
}
Op Indent(U l1, U l2)
{
    return [=](EditText& t, U*) { return t.IndentLines(Line{l1}, Line{l2}); };
}
Op Unindent(U l1, U l2)
{
    return [=](EditText& t, U*) { return t.UnindentLines(Line{l1}, Line{l2}); };
}

// The rows use a tab size of 4. Filling an empty line up to column 10 takes two tabs (8 columns)
// and two spaces, while a line that already has text is filled with spaces. In "a\tb" the tab
// covers columns 1 to 3, so typing at column 2 splits it: one space stays before the y and two
// after it, while typing at column 1 leaves the tab whole.
TEST(EditTextEdit, InsertAndOverwrite)
{
    // Blanks count as trailing only when nothing but blanks follows them, so "x " typed at the end
    // of a line would lose its space but keeps it before "bc". Under kHard a tab at the end is not
    // such a blank; under kSoft it is. Existing trailing blanks go as well when the line is typed
    // into, unless the setup keeps them.
    CheckEdits({
        {"typing past the end of an empty line", kHard, "", Insert(0, 10, "x"), "\t\t  x"},
        {"typing past the end of a line", kHard, "ab", Insert(0, 10, "x"), "ab        x"},
        {"typing past the end, soft tabs", kSoft, "", Insert(0, 10, "x"), Repeat(' ', 10) + "x"},
        {"typing inside a tab", kHard, "a\tb", Insert(0, 2, "y"), "a y  b"},
        {"typing at the start of a tab", kHard, "a\tb", Insert(0, 1, "y"), "ay\tb"},
        {"typing inside a leading tab", kHard, "\tb", Insert(0, 2, "y"), "  y  b"},
        {"typing inside a tab that ends the line", kHard, "ab\t", Insert(0, 3, "y"), "ab y"},
        {"a space at the end changes nothing", kHard, "abc", Insert(0, 3, " "), "abc"},
        {"a space past the end changes nothing", kHard, "abc", Insert(0, 7, " "), "abc"},
        {"a space stays when trailing space is kept", kKeep, "abc", Insert(0, 3, " "), "abc "},
        {"trailing blanks of typed text are dropped", kHard, "abc", Insert(0, 3, "x  "), "abcx"},
        {"blanks inside the line stay", kHard, "abc", Insert(0, 1, "x "), "ax bc"},
        {"the line loses its trailing blanks first", kHard, "abc  ", Insert(0, 1, "x"), "axbc"},
        {"a soft tab at the end is a blank", kSoft, "ab", Insert(0, 2, "\t"), "ab"},
        {"a hard tab at the end stays", kHard, "ab", Insert(0, 2, "\t"), "ab\t"},
        {"typing on the line after the last", kHard, "a", Insert(1, 0, "b"), "a\r\nb"},
        {"the new line follows the text's line feeds", kHard, "a\nb", Insert(2, 2, "c"),
         "a\nb\n  c"},
        {"a blank on the line after the last", kHard, "a", Insert(1, 0, " "), "a"},
        {"text with a line break", kHard, "ab", Insert(0, 1, "x\r\ny"), "ax\r\nyb"},
        {"lone carriage returns stay bytes", kHard, "a\rb\r\nc", Insert(0, 3, "x"),
         "a\rbx\r\nc"},
        {"line feed text", kHard, "a\nb", Insert(1, 1, "x"), "a\nbx"},
        {"overwrite a character", kHard, "abc", Overwrite(0, 1, 'x'), "axc"},
        {"overwrite a tab", kHard, "a\tb", Overwrite(0, 1, 'x'), "axb"},
        {"overwrite past the end", kHard, "ab", Overwrite(0, 4, 'x'), "ab  x"},
        {"overwrite the last character with a space", kHard, "abc", Overwrite(0, 2, ' '), "ab"},
    });
}

TEST(EditTextEdit, StrippingKeepsALoneCarriageReturnACharacter)
{
    // A carriage return followed by blanks and a line feed is a character of
    // its line; stripping the blanks would make it part of the line end, so
    // one blank stays after it.
    CheckEdits({
        {"one blank", kHard, "x\r \ny", Insert(0, 0, "a"), "ax\r \ny"},
        {"several blanks", kHard, "x\r   \ny", Insert(0, 0, "a"), "ax\r \ny"},
        {"a soft tab", kSoft, "x\r\t\ny", Insert(0, 0, "a"), "ax\r\t\ny"},
        {"typed blanks after a carriage return", kHard, "x\ny", Insert(0, 1, "\r  "),
         "x\r \ny"},
        {"deleting up to the blanks", kHard, "x\ra \ny", Columns(0, 2, 3), "x\r \ny"},
        {"at the end of the text nothing follows", kHard, "x\r ", Insert(0, 0, "a"), "ax\r"},
        {"a carriage return ending the line already", kHard, "x \r\ny", Insert(0, 0, "a"),
         "ax\r\ny"},
    });
}

// With a tab size of 4, 63 tabs reach column 252. A 64th would reach 256 and so count as a single
// column, so the remaining 300 - 252 = 48 columns have to be spaces.
TEST(EditTextEdit, FillingPastTheExpandedColumns)
{
    // Only tabs that stay within the 256-column layout are used for filling,
    // so the typed character lands on the column it was typed at.
    CheckEdits({{"typing at column 300", kHard, "", Insert(0, 300, "x"),
                 Repeat('\t', 63) + Repeat(' ', 48) + "x"}});
    // The same insertion is read back by column, which would show a fill that has the expected
    // bytes but is laid out differently.
    Ref<EditText> text = MakeText("");
    ASSERT_TRUE(text->InsertText(At(0, 300), "x"));
    EXPECT_EQ(text->CharAt(At(0, 300)), 'x');
    // 300 columns of fill plus the x.
    EXPECT_EQ(text->LineLength(Line{0}), Column{301});
}

TEST(EditTextEdit, InsertPastTheTextFails)
{
    Ref<EditText> text = MakeText("a");
    EXPECT_FALSE(text->InsertText(At(2, 0), "x"));
    EXPECT_EQ(Bytes(text.Get()), "a");
}

// Columns are what is deleted, not bytes. In "ab\tc" the tab covers columns 2 and 3; deleting
// columns 1 to 3 takes the b and half of the tab, and the other half comes back as one space,
// giving "a c". A range that starts past the end of a line and runs into the next line first fills
// the gap, so the joined text lands on the column where the range began.
TEST(EditTextEdit, Delete)
{
    // Old trailing blanks are left alone while text remains between them and the deletion: "abcd
    // " without its b is "acd  ". Deleting c and d makes the blanks follow the cut directly, and
    // then they go too. For the backspace rows the last value is the new cursor column: after a
    // tab it is the column where the tab began, and past the end of the line it is one less with
    // the text unchanged.
    CheckEdits({
        {"range within a line", kHard, "abcdef", Range(0, 1, 0, 3), "adef"},
        {"inside one tab", kHard, "a\tb", Columns(0, 2, 3), "a  b"},
        {"from inside a tab to the end", kHard, "a\tb", Columns(0, 2, 5), "a"},
        {"the same, trailing space kept", kKeep, "a\tb", Columns(0, 2, 5), "a "},
        {"blanks left at the end go", kHard, "ab  cd", Columns(0, 4, 6), "ab"},
        {"old trailing blanks after the text stay", kHard, "abcd  ", Columns(0, 1, 2), "acd  "},
        {"deleting up to trailing blanks strips them", kHard, "abcd  ", Columns(0, 2, 4), "ab"},
        {"an end inside a tab gives back its columns", kHard, "ab\tc", Columns(0, 1, 3), "a c"},
        {"joining from virtual space", kHard, "ab\r\ncd", Range(0, 4, 1, 0), "ab  cd"},
        {"joining an empty line from virtual space", kHard, "\r\ncd", Range(0, 9, 1, 0),
         "\t\t cd"},
        {"across lines", kHard, "abc\r\ndef\r\nghi", Range(0, 1, 2, 1), "ahi"},
        {"an end past the text", kHard, "abc\r\ndef", Range(0, 1, 5, 0), "a"},
        {"nothing in virtual space", kHard, "ab", Columns(0, 4, 6), "ab"},
        {"an empty range", kHard, "ab", Columns(0, 1, 1), "ab"},
        {"a character", kHard, "abc", Char(0, 1), "ac"},
        {"a tab", kHard, "a\tb", Char(0, 1), "ab"},
        {"inside a tab, to its end", kHard, "a\tb", Char(0, 2), "a b"},
        {"the last character leaves no blank", kHard, "a b", Char(0, 2), "a"},
        {"backspace a character", kHard, "abc", Back(0, 2), "ac", 1},
        {"backspace after a tab", kHard, "a\tb", Back(0, 4), "ab", 1},
        {"backspace inside a tab", kHard, "a\tb", Back(0, 3), "a b", 1},
        {"backspace in virtual space", kHard, "ab", Back(0, 5), "ab", 4},
        {"backspace at column 0", kHard, "ab", Back(0, 0), "ab", 0},
        {"overwrite backspace", kHard, "abc", BackToSpace(0, 2), "a c", 1},
        {"overwrite backspace of the last character", kHard, "abc", BackToSpace(0, 3), "ab", 2},
        {"the same, trailing space kept", kKeep, "abc", BackToSpace(0, 3), "ab ", 2},
        {"overwrite backspace in a tab", kHard, "a\tb", BackToSpace(0, 3), "a\tb", 2},
        {"overwrite backspace of a space", kHard, "a b", BackToSpace(0, 2), "a b", 1},
        {"lines in the middle", kHard, "a\r\nb\r\nc", Lines(1, 1), "a\r\nc"},
        {"the last line stays, empty", kHard, "a\r\nb\r\nc", Lines(2, 2), "a\r\nb\r\n"},
        {"every line", kHard, "a\r\nb\r\nc", Lines(0, 2), ""},
        {"last line without a line feed", kHard, "a\nb", Lines(1, 1), "a\n"},
        {"a last line past the end", kHard, "a\r\nb", Lines(1, 7), "a\r\n"},
        {"lines past the text", kHard, "a", Lines(3, 4), "a"},
    });
}

// Splitting carries the indentation of the old line to the new one and reports its width. It is
// written afresh, so four spaces become a tab under kHard and stay spaces under kSoft. Blanks left
// before the split are dropped, even under kKeep.
TEST(EditTextEdit, SplitAndJoin)
{
    // Splitting "    foo" at column 2 reports 2, because only the blanks before the split count as
    // indentation; the two after it move along with foo, so the new line still starts with four.
    // Splitting "a\tb" at column 2 turns the two tab columns to the right of the split into
    // spaces.
    CheckEdits({
        {"Enter in the middle of an indented line", kHard, "    foo bar", Split(0, 8),
         "    foo\r\n\tbar", 4},
        {"Enter at the end of an indented line", kHard, "    foo bar", Split(0, 11),
         "    foo bar\r\n", 4},
        {"Enter past the end", kHard, "    foo bar", Split(0, 20), "    foo bar\r\n", 4},
        {"soft tabs indent with spaces", kSoft, "    foo bar", Split(0, 8),
         "    foo\r\n    bar", 4},
        {"no indentation", kHard, "abcd", Split(0, 2), "ab\r\ncd", 0},
        {"inside the indentation", kHard, "    foo", Split(0, 2), "\r\n    foo", 2},
        {"a blank line", kHard, "   ", Split(0, 2), "\r\n", 2},
        {"trailing blanks stay behind", kHard, "foo   ", Split(0, 6), "foo\r\n", 0},
        {"kept trailing blanks do not follow", kKeep, "foo   ", Split(0, 6), "foo\r\n", 0},
        {"a space before the split goes", kKeep, "foo bar", Split(0, 4), "foo\r\nbar", 0},
        {"line feed text", kHard, "  a\nb", Split(0, 3), "  a\n\nb", 2},
        {"inside a tab", kHard, "a\tb", Split(0, 2), "a\r\n  b", 0},
        {"join up to the limit", kHard, "abc\r\n    def", Join(0, 3, 3), "abc def"},
        {"limit 0 keeps the indentation", kHard, "abc\r\n    def", Join(0, 3, 0),
         "abc    def"},
        {"a large limit drops it", kHard, "abc\r\n    def", Join(0, 3, 100), "abcdef"},
        {"join from virtual space", kHard, "abc\r\n    def", Join(0, 5, 5), "abc  def"},
        {"a limit inside a tab", kHard, "ab\r\n\tcd", Join(0, 2, 2), "ab  cd"},
        {"nothing on the last line", kHard, "abc", Join(0, 3, 3), "abc"},
        {"join drops trailing blanks", kHard, "ab  \r\ncd", Join(0, 2, 0), "abcd"},
        {"join a blank line", kHard, "ab\r\n   ", Join(0, 2, 2), "ab"},
        {"join a line of hard tabs", kHard, "ab\r\n\t\t", Join(0, 2, 8), "ab"},
    });
}

// A tab moves to the next multiple of the tab size, and a back tab returns to the previous one but
// stops early at text. From column 4 in "a   b" the previous stop is 0, yet the a ends at 1, so 1
// is reported. From column 7 after "abcdef" the stop would be 4, but the text ends at 6.
TEST(EditTextEdit, Tabs)
{
    // The b sits at column 253, three columns before the stop at 256. A tab may not reach that
    // column, so three spaces are inserted instead.
    const std::string before_b = Repeat('a', 253) + "b";
    // Indenting an empty line leaves a tab there under kHard, but nothing under kSoft, where the
    // inserted spaces are trailing blanks.
    CheckEdits({
        {"a hard tab", kHard, "ab", Tab(0, 1), "a\tb", 4},
        {"a soft tab", kSoft, "ab", Tab(0, 1), "a   b", 4},
        {"a soft tab at the end adds nothing", kSoft, "ab", Tab(0, 2), "ab", 4},
        {"a stop at 256 gives spaces", kHard, before_b, Tab(0, 253),
         Repeat('a', 253) + "   b", 256},
        {"a stop below 256 gives a tab", kHard, Repeat('a', 300), Tab(0, 250),
         Repeat('a', 250) + "\t" + Repeat('a', 50), 252},
        {"a tab in virtual space", kHard, "", Tab(0, 5), "\t \t", 8},
        {"tab size 8", test::TextSetup{true, 8, true}, "ab", Tab(0, 1), "a\tb", 8},
        {"back over spaces", kHard, "a   b", BackTab(0, 4), "ab", 1},
        {"back over a tab", kHard, "\tx", BackTab(0, 4), "x", 0},
        {"back from inside a tab", kHard, "\tx", BackTab(0, 2), "  x", 0},
        {"back in virtual space", kHard, "abc", BackTab(0, 9), "abc", 8},
        {"back to the end of the text", kKeep, "ab  ", BackTab(0, 4), "ab", 2},
        {"back to the previous stop", kHard, "x       y", BackTab(0, 8), "x   y", 4},
        {"back at column 0", kHard, "ab", BackTab(0, 0), "ab", 0},
        {"back from past the end stops at the text", kHard, "abcdef", BackTab(0, 7), "abcdef",
         6},
        {"unindent", kHard, "\tfoo\r\n    bar\r\n  baz\r\nqux", Unindent(0, 3),
         "foo\r\nbar\r\nbaz\r\nqux"},
        {"unindent one tab size", kHard, "        x", Unindent(0, 0), "    x"},
        {"unindent a tab after a space", kHard, " \tx", Unindent(0, 0), "x"},
        {"unindent a blank line", kHard, "      ", Unindent(0, 0), ""},
        {"indent", kHard, "a\r\n\r\nb", Indent(0, 2), "\ta\r\n\t\r\n\tb"},
        {"indent with soft tabs", kSoft, "a\r\n\r\nb", Indent(0, 2), "    a\r\n\r\n    b"},
    });
}

// Typing fills a line that is too short up to the column, so "ab" gets two spaces before an X at
// column 4. Deleting does not fill: "ab" has nothing in columns 2 to 4 and stays as it is.
TEST(EditTextEdit, ColumnOperationsOverShortLines)
{
    // In the back tab row the first line returns to column 1, where its a ends, and the second to
    // column 0, so 0 is reported.
    CheckEdits({
        {"insert fills short lines", kHard, "abcdef\r\nab", InsertOnLines(0, 4, 1, "X"),
         "abcdXef\r\nab  X"},
        {"insert on an empty middle line", kHard, "ab\r\n\r\ncd", InsertOnLines(0, 1, 2, "X"),
         "aXb\r\n X\r\ncXd"},
        {"delete columns", kHard, "abcdef\r\nab\r\nabcd", ColumnsOnLines(0, 2, 2, 4),
         "abef\r\nab\r\nab"},
        {"overwrite on lines", kHard, "abc\r\nx\r\nxyz", OverwriteOnLines(0, 1, 2, 'Q'),
         "aQc\r\nxQ\r\nxQz"},
        {"overwrite backspace on lines", kHard, "abc\r\nxyz", BackspaceOnLines(0, 0, 1),
         " bc\r\n yz"},
        {"tab on lines", kHard, "ab\r\ncd", TabOnLines(0, 1, 1), "a\tb\r\nc\td", 4},
        {"back tab on lines: the smallest column", kHard, "a   b\r\n    c",
         BackTabOnLines(0, 4, 1), "ab\r\nc", 0},
    });
}

// What a text shows, computed plainly from its bytes: each line with its
// tabs as spaces (a tab that would reach column 256 takes one column) and
// its length, without trailing blanks when they are stripped.
struct ModelLine {
    // Trailing blanks stay in here even when they are stripped; only the length leaves them out.
    std::string shown;
    U length;
};

std::vector<ModelLine> Model(const std::string& text, const test::TextSetup& setup)
{
    std::vector<ModelLine> lines;
    std::size_t from = 0;
    // The loop ends at the piece that has no line feed. An empty text therefore gives one empty
    // line, and a text ending in a line feed gives an empty last line.
    for (;;) {
        const std::size_t feed = text.find('\n', from);
        std::string bytes =
            text.substr(from, feed == std::string::npos ? std::string::npos : feed - from);
        // A carriage return belongs to the line end only directly before a line feed; at the end
        // of the text it stays a character.
        if (feed != std::string::npos && !bytes.empty() && bytes.back() == '\r')
            bytes.pop_back();
        std::string shown;
        // Bytes before this index are already expanded into shown; it always points just past the
        // last expanded tab.
        std::size_t prefix = 0;
        for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 256); ++i) {
            if (bytes[i] != '\t')
                continue;
            // The sum is the tab's column plus a full tab size, not its distance to the next stop.
            // With size 4 a tab at column 251 still expands (255), but one at 252 does not (256).
            // With size 7 a tab at 249 is already refused, though its stop would be 252. Breaking
            // out leaves this tab and all later ones to the tail, one column each.
            if (shown.size() + (i - prefix) + setup.tab_size >= 256)
                break;
            shown += bytes.substr(prefix, i - prefix);
            // At column 1 with size 4 this adds 3 spaces; at a stop, such as column 4, it adds a
            // full 4.
            shown.append(setup.tab_size - shown.size() % setup.tab_size, ' ');
            prefix = i + 1;
        }
        const std::size_t prefix_columns = shown.size();
        const std::string tail = bytes.substr(prefix);
        for (char c : tail)
            shown += c == '\t' ? ' ' : c;
        // The count looks at the bytes of the tail, not at what is shown, so a tab there ends it
        // even though it is displayed as a space.
        std::size_t blanks = 0;
        while (blanks < tail.size() && tail[tail.size() - 1 - blanks] == ' ')
            ++blanks;
        // Soft tabs are blanks too: the count goes on into the prefix.
        if (!setup.hard_tabs && blanks == tail.size()) {
            // For "a\t " with soft tabs of 4, the tail gives one blank and the walk goes from
            // column 4 back to 1, adding three. The length is 5 - 4 = 1; with hard tabs it would
            // be 5 - 1 = 4.
            std::size_t column = prefix_columns;
            while (column > 0 && shown[column - 1] == ' ')
                --column;
            blanks += prefix_columns - column;
        }
        lines.push_back({shown, setup.strip ? shown.size() - blanks : shown.size()});
        if (feed == std::string::npos)
            return lines;
        from = feed + 1;
    }
}

// Counts the changes the text reports, to know which operations made an
// undo step.
class ChangeCounter : public TextOwner {
public:
    // One operation may report several times; the test only asks whether the count is above zero.
    void LinesChanged(int, U, U, U, U) override { ++changes; }
    int changes = 0;
};

TEST(EditTextEdit, RandomChangesUndoAndMatchAPlainModel)
{
    // Short random texts under random settings, a few random changes each;
    // after every change the lines match the model, then the changes are
    // undone one by one back to the original bytes and redone.
    test::PrivateClipboard clipboard;
    // A fixed seed makes each run take the same path, so the round named in a failure can be
    // repeated. An added or removed call of next changes everything after it.
    std::uint64_t seed = 2024;
    // The multiplication wraps at 64 bits, which is well defined for unsigned values. The low bits
    // of such a generator repeat quickly, so they are shifted away before the remainder is taken.
    // The result is 0 to n - 1, and n must not be 0.
    auto next = [&seed](U n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    // The three long pieces bring lines up to and beyond column 256, where tabs stop expanding.
    const std::vector<std::string> pieces = {
        "a", "xy", " ", "  ", "\t", "\t\t", "\r\n", "\n", "\r", "foo ", "  x",
        Repeat('x', 250), Repeat('\t', 70), Repeat(' ', 260)};
    // None of these is empty, since the overwrite case takes the first character.
    const std::vector<std::string> texts = {"x", " ", "\t", "ab", "a b", "\r\n", "z\r\nq",
                                            " \r\n", "\n", "y  "};
    for (int round = 0; round < 1500; ++round) {
        const test::TextSetup setup{next(2) == 0, static_cast<unsigned>(1 + next(8)),
                                    next(2) == 0};
        std::string bytes;
        for (U i = next(10); i > 0; --i)
            bytes += pieces[next(pieces.size())];
        Ref<EditText> text = MakeText(bytes, setup);
        ASSERT_TRUE(text);
        ChangeCounter counter;
        text->SetOwner(&counter);
        // The first entry is the original text; each later one is the text after one undo step.
        std::vector<std::string> states = {bytes};
        std::string done;
        for (U step = 1 + next(5); step > 0; --step) {
            // A checkpoint before each operation keeps it a separate undo step, which the undo
            // loop below relies on.
            ASSERT_TRUE(text->AddCheckpoint(true, {0, At(step, 0), At(0, 0)}));
            counter.changes = 0;
            const U lines = text->LineCount().Get();
            // The line can be one past the last. With 3 lines, l = 3 gives l2 = 2, so ranges that
            // run backwards are tried as well.
            const U l = next(lines + 1), l2 = std::min(lines - 1, l + next(3));
            // A third of the columns fall in 240 to 269, around the 256-column limit; the others
            // are 0 to 13.
            const U c = next(3) == 0 ? 240 + next(30) : next(14), c2 = c + next(8);
            const std::string& s = texts[next(texts.size())];
            Column column;
            U count;
            Position end;
            std::uint32_t kind;
            const Position at = At(l, c);
            const Line first{l}, last{l2};
            // The qualified name is needed because plain Range means the helper function above.
            const tsl::Range range = Between(l, c, l2, c2);
            // An operation may fail on its random arguments (a line past the
            // text); the model check below is what counts.
            bool ok = true;
            // The values are 0 to 21, with 21 taken by the default branch. A new case needs a
            // larger bound here.
            const int op = static_cast<int>(next(22));
            switch (op) {
            case 0: ok = text->InsertText(at, s.c_str()); break;
            case 1: ok = text->InsertTab(at, &column); break;
            case 2: ok = text->BackTab(at, &column); break;
            case 3: ok = text->Backspace(at, &column); break;
            case 4: ok = text->BackspaceToSpace(at, &column); break;
            case 5: ok = text->DeleteChar(at); break;
            case 6: ok = text->DeleteRange(range); break;
            case 7: ok = text->DeleteLines(first, last); break;
            case 8: ok = text->SplitLine(at, &column); break;
            case 9: ok = text->JoinLine(at, Column{next(10)}); break;
            case 10: ok = text->OverwriteChar(at, s[0]); break;
            case 11: ok = text->UnindentLines(first, last); break;
            case 12: ok = text->IndentLines(first, last); break;
            case 13: ok = text->InsertTextOnLines(first, Column{c}, last, s.c_str()); break;
            case 14: ok = text->DeleteColumnsOnLines(range); break;
            case 15:
                ok = text->ReplaceAll(at, next(2) ? "a" : " ", s.c_str(),
                                      next(2) ? kSearchReverse : 0, &column, &count);
                break;
            // What is cut can be pasted by a later step, even in a later round, because the
            // clipboard is declared outside the loop.
            case 16: ok = text->CutStream(false, range); break;
            case 17: ok = text->CutColumns(false, range); break;
            case 18: ok = text->CutLines(false, first, last); break;
            case 19: ok = text->Paste(at, &end, &kind); break;
            case 20: ok = text->BackspaceOnLines(first, Column{c}, last); break;
            default: ok = text->BackTabOnLines(first, Column{c}, last, &column); break;
            }
            // The log is extended before the checks, so the trace of a failure includes the
            // operation that caused it.
            done += std::string(ok ? " op " : " failed op ") + std::to_string(op) + " at " +
                    std::to_string(l) + "," +
                    std::to_string(c) + "-" + std::to_string(l2) + "," + std::to_string(c2);
            const std::string now = Bytes(text.Get());
            SCOPED_TRACE("round " + std::to_string(round) + ":" + done);
            ASSERT_TRUE(text->CachesConsistent());
            // An operation that changed nothing made no undo step.
            if (counter.changes > 0)
                states.push_back(now);
            // The model is built from the bytes as they are now. It shows that layout and lengths
            // agree with them, not that the operation made the right change; the row tests do
            // that.
            const std::vector<ModelLine> model = Model(now, setup);
            ASSERT_EQ(text->LineCount(), Line{model.size()});
            for (U line = 0; line < model.size(); ++line) {
                // The filler makes a byte that was counted but not written show up as '#' in the
                // comparison.
                std::string shown(4096, '#');
                shown.resize(
                    text->DisplayText(Line{line}, Column{0}, shown.data(), shown.size(), "   "));
                ASSERT_EQ(shown, model[line].shown) << "line " << line;
                ASSERT_EQ(text->LineLength(Line{line}), Column{model[line].length})
                    << "line " << line;
                // Checked again for each line, since the two reads above may themselves have
                // updated the caches.
                ASSERT_TRUE(text->CachesConsistent()) << "line " << line;
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + ":" + done);
        bool applied;
        CursorRecord state;
        for (std::size_t i = states.size() - 1; i > 0; --i) {
            // This checkpoint must neither add a step of its own nor discard what can be redone:
            // the undo still has to reach the previous state, and the redo loop has to find them
            // all.
            ASSERT_TRUE(text->AddCheckpoint(true, Cursor(0, 0)));
            ASSERT_TRUE(text->Undo(&applied, &state));
            ASSERT_EQ(Bytes(text.Get()), states[i - 1]) << "undo " << i;
            ASSERT_TRUE(text->CachesConsistent());
        }
        for (std::size_t i = 1; i < states.size(); ++i) {
            ASSERT_TRUE(text->Redo(&applied, &state));
            ASSERT_EQ(Bytes(text.Get()), states[i]) << "redo " << i;
        }
    }
}

TEST(EditTextEdit, PerLineOperationsStopWhenCancelled)
{
    Ref<EditText> text = MakeText("a\r\nb\r\nc\r\nd\r\ne");
    test::RecordingTracker tracker;
    tracker.cancel_after_steps = 2;
    ScopedTracker scope(&tracker);
    EXPECT_FALSE(text->IndentLines(Line{0}, Line{4}));
    // Cancelling does not roll back: the two lines already indented stay so, and the call returns
    // false.
    EXPECT_EQ(Bytes(text.Get()), "\ta\r\n\tb\r\nc\r\nd\r\ne");
    // The total is announced for all five lines before the work starts, while only two steps are
    // reported.
    EXPECT_EQ(tracker.totals, std::vector<std::uint64_t>{5});
    EXPECT_EQ(tracker.positions, (std::vector<std::uint64_t>{1, 2}));
    // The progress entry is closed once even though the operation stopped early.
    EXPECT_EQ(tracker.pops, 1);
}

TEST(EditTextEdit, PerLineOperationsStopAtTheLastLine)
{
    // A last line far past the text means the text's last line: the
    // operation ends there, with a progress total of the lines it has.
    struct Row {
        const char* name;
        std::function<bool(EditText&, Line last)> op;
    };
    const Line far = Line::Max();
    const std::vector<Row> rows = {
        {"insert", [](EditText& t, Line l) { return t.InsertTextOnLines(Line{0}, Column{1}, l, "x"); }},
        {"overwrite", [](EditText& t, Line l) { return t.OverwriteCharOnLines(Line{0}, Column{0}, l, 'x'); }},
        {"delete columns", [](EditText& t, Line l) {
             return t.DeleteColumnsOnLines({At(0, 0), {l, Column{1}}});
         }},
        {"backspace", [](EditText& t, Line l) { return t.BackspaceOnLines(Line{0}, Column{0}, l); }},
        {"tab", [](EditText& t, Line l) {
             Column c;
             return t.InsertTabOnLines(Line{0}, Column{0}, l, &c);
         }},
        {"indent", [](EditText& t, Line l) { return t.IndentLines(Line{0}, l); }},
        {"back tab", [](EditText& t, Line l) {
             Column c;
             // Column 4 is the end of the first line's tab, so there is something to remove; at
             // column 0 a back tab changes nothing.
             return t.BackTabOnLines(Line{0}, Column{4}, l, &c);
         }},
        {"unindent", [](EditText& t, Line l) { return t.UnindentLines(Line{0}, l); }},
    };
    test::PrivateClipboard clipboard;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The same operation with the exact last line gives the expected text, so a difference can
        // only come from how the far line is handled.
        Ref<EditText> expected = MakeText("\tab\r\n  cd");
        ASSERT_TRUE(row.op(*expected, Line{1}));
        Ref<EditText> text = MakeText("\tab\r\n  cd");
        test::RecordingTracker tracker;
        tracker.cancel_after_steps = 10;  // ends a run that does not stop by itself
        {
            ScopedTracker scope(&tracker);
            EXPECT_TRUE(row.op(*text, far));
        }
        EXPECT_EQ(Bytes(text.Get()), Bytes(expected.Get()));
        EXPECT_EQ(tracker.totals.back(), 2u);
    }

    // Copied columns keep the rows past the text (as blanks), so a block
    // down to the largest line is more than any clipboard holds: it fails at
    // once instead of counting its rows as none.
    Ref<EditText> text = MakeText("\tab\r\n  cd");
    test::RecordingTracker tracker;
    tracker.cancel_after_steps = 10;
    {
        ScopedTracker scope(&tracker);
        EXPECT_FALSE(text->CopyColumns(false, {At(0, 0), {far, Column{1}}}));
    }
    // The failure is reported once, and no step is taken before it.
    EXPECT_EQ(tracker.low_memory.size(), 1u);
    EXPECT_TRUE(tracker.positions.empty());
}

TEST(EditTextEdit, TabStopsNearTheLargestColumnDoNotWrap)
{
    struct Row {
        std::uint64_t column, stop;
    };
    // The rows show that max - 3 is a multiple of the tab size, 4. The stop after it would be max
    // + 1, which does not fit, so it is held at max instead of wrapping round to a small column.
    const U max = Column::Max().Get();
    const std::vector<Row> rows = {
        {0, 4}, {5, 8}, {max - 4, max - 3}, {max - 3, max}, {max - 1, max}, {max, max}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.column);
        Ref<EditText> text = MakeText("ab");
        Column stop{0};
        EXPECT_TRUE(text->InsertTab(At(0, row.column), &stop));
        EXPECT_EQ(stop, Column{row.stop});
        Column on_lines{0};
        // This runs on the text the first call may have changed. The stop depends only on the
        // column and the tab size, so the same value is expected.
        EXPECT_TRUE(text->InsertTabOnLines(Line{0}, Column{row.column}, Line{0}, &on_lines));
        EXPECT_EQ(on_lines, Column{row.stop});
    }
}

}  // namespace
}  // namespace tsl
