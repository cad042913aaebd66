// Edit text search and replace: matching on display text (tabs as spaces,
// trailing pattern spaces against virtual space), case and whole-word
// options, both directions, lines longer than one search window, and
// ReplaceAll with its reported column and count.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using test::CheckEdits;
using test::kHard;
using test::MakeText;
using test::Op;
using U = std::uint64_t;

constexpr std::uint32_t kCase = kSearchIgnoreCase;
constexpr std::uint32_t kWord = kSearchWholeWords;
constexpr std::uint32_t kBack = kSearchReverse;
// As a starting column this means the end of the line. It is not cut back to the line's length:
// searching "ax" backward from it still finds "x " at columns 1 to 3, one column into virtual
// space.
constexpr U kEnd = EditText::kEndColumn.Get();
constexpr U kNone = ~U{0};

struct SearchRow {
    std::string name;
    std::string text;
    // Where the search starts. Forward, a match may begin at this column or after it; backward, a
    // match must end at this column or before it.
    U line, column;
    std::string pattern;
    std::uint32_t options;
    // A match lies on a single line, so one line number serves both ends. The end column is
    // exclusive and can exceed the line's length when trailing pattern spaces match virtual space.
    U found_line, start, end;  // found_line kNone: not found
};

void CheckSearches(const std::vector<SearchRow>& rows)
{
    for (const SearchRow& row : rows) {
        SCOPED_TRACE(row.name);
        Ref<EditText> text = MakeText(row.text);
        // A range that no row expects, so a search that reports success without filling in the
        // match fails the comparison below.
        Range match = test::Between(99, 99, 99, 99);
        bool found =
            text->Search(test::At(row.line, row.column), row.pattern.c_str(), row.options, &match);
        // A failed ASSERT returns from this helper, so the rows after a wrong found or not-found
        // answer are not run; a wrong range lets them go on.
        ASSERT_EQ(found, row.found_line != kNone);
        if (found) {
            EXPECT_EQ(match, test::Between(row.found_line, row.start, row.found_line, row.end));
        }
    }
}

TEST(EditTextSearch, Matching)
{
    // Columns here are display columns with a tab size of 4. In "a\tb" the tab covers columns 1 to
    // 3 and b stands at 4, so "a   b" matches 0 to 5. For "ax" and "x  ", x is at column 1 and
    // both spaces are virtual, giving 1 to 4. A start past the last line finds nothing forward,
    // but backward it counts as the end of the last line. A pattern of 299 characters is still
    // searched for, while one of 300 is never found.
    CheckSearches({
        {"ignore case", "a foo", 0, 0, "FOO", kCase, 0, 2, 5},
        {"case counts without the option", "FOO foo", 0, 0, "foo", 0, 0, 4, 7},
        {"no match of another case", "FOO", 0, 0, "foo", 0, kNone, 0, 0},
        {"only ASCII letters fold", "\xC9", 0, 0, "\xE9", kCase, kNone, 0, 0},
        {"whole word after a longer word", "concatenate cat", 0, 0, "cat", kWord, 0, 12, 15},
        {"no whole word before an underscore", "cat_s", 0, 0, "cat", kWord, kNone, 0, 0},
        {"whole word before a period", "cat.", 0, 0, "cat", kWord, 0, 0, 3},
        {"whole word in parentheses", "(cat)", 0, 0, "cat", kWord, 0, 1, 4},
        {"high bytes are word characters", "\xE9"
                                           "cat",
         0, 0, "cat", kWord, kNone, 0, 0},
        {"trailing space matches virtual space", "ax", 0, 0, "x ", 0, 0, 1, 3},
        {"two trailing spaces", "ax", 0, 0, "x  ", 0, 0, 1, 4},
        {"trailing spaces of the line are virtual too", "ax   ", 0, 0, "x  ", 0, 0, 1, 4},
        {"a tab is not found", "a\tb", 0, 0, "\t", 0, kNone, 0, 0},
        {"tabs read as spaces", "a\tb", 0, 0, "a   b", 0, 0, 0, 5},
        {"from a column", "abab", 0, 1, "ab", 0, 0, 2, 4},
        {"on a later line", "xx\r\nyab", 0, 0, "ab", 0, 1, 1, 3},
        {"from past the end of a line", "ab\r\nab", 0, 5, "ab", 0, 1, 0, 2},
        {"a carriage return is a character", "a\rb", 0, 0, "\rb", 0, 0, 1, 3},
        {"from past the last line", "ab x", 5, 0, "x", 0, kNone, 0, 0},
        {"back from the end", "abab", 0, kEnd, "ab", kBack, 0, 2, 4},
        {"back: ends at or before the column", "abab", 0, 3, "ab", kBack, 0, 0, 2},
        {"back: ending at the column", "abab", 0, 4, "ab", kBack, 0, 2, 4},
        {"back to an earlier line", "ab\r\nxx", 1, 2, "ab", kBack, 0, 0, 2},
        {"back with whole words", "cat concat", 0, kEnd, "cat", kBack | kWord, 0, 0, 3},
        {"back into virtual space", "ax", 0, kEnd, "x ", kBack, 0, 1, 3},
        {"back from past the last line", "ab x", 5, 0, "x", kBack, 0, 3, 4},
        {"an empty pattern", "ab", 0, 0, "", 0, kNone, 0, 0},
        {"a pattern too long", std::string(400, 'a'), 0, 0, std::string(300, 'a'), 0, kNone, 0,
         0},
        {"the longest pattern", std::string(400, 'a'), 0, 0, std::string(299, 'a'), 0, 0, 0,
         299},
    });
}

TEST(EditTextSearch, LongLines)
{
    // A 2000-column line; a window holds 600 columns, so with a pattern of 6
    // the candidates of the first window end at column 592.
    std::vector<SearchRow> rows;
    // The starts sit on both sides of the window seams. If a window takes 593 candidates, 0 to
    // 592, the next one runs from 593 to 1185 and a third begins at 1186. 1994 is the last column
    // where six characters still fit in 2000.
    for (U at : {0u, 591u, 592u, 593u, 594u, 1185u, 1186u, 1994u}) {
        std::string line(2000, '.');
        // Six characters replace six, so the line keeps its 2000 columns and the expected columns
        // equal the offsets in the string.
        line.replace(at, 6, "needle");
        const std::string where = " at " + std::to_string(at);
        rows.push_back({"forward" + where, line, 0, 0, "needle", 0, 0, at, at + 6});
        rows.push_back({"backward" + where, line, 0, kEnd, "needle", kBack, 0, at, at + 6});
        rows.push_back({"whole word" + where, line, 0, 0, "needle", kWord, 0, at, at + 6});
        // At column 0 there is no left neighbour to turn into a letter.
        if (at > 0) {
            std::string glued = line;
            // A letter directly before the match must rule it out as a whole word, even when the
            // match is the first candidate of a window. For a match at 593 that letter is at 592,
            // among the previous window's candidates.
            glued[at - 1] = 'a';
            rows.push_back({"glued" + where, glued, 0, 0, "needle", kWord, kNone, 0, 0});
            rows.push_back({"glued backward" + where, glued, 0, kEnd, "needle", kWord | kBack,
                            kNone, 0, 0});
        }
    }
    // Lines longer than the read-ahead window, with the match after them or
    // deep inside one.
    const std::string longest(40000, 'y');
    rows.push_back({"after a very long line", "a\r\n" + longest + "\r\nb needle", 0, 0, "needle", 0,
                    2, 2, 8});
    std::string deep = longest;
    deep.replace(39000, 6, "needle");
    rows.push_back({"deep in a very long line", "a\r\n" + deep + "\r\nneedle", 0, 1, "needle", 0,
                    1, 39000, 39006});
    rows.push_back({"deep in a very long line, backward", "needle\r\n" + deep, 1, kEnd, "needle",
                    kBack, 1, 39000, 39006});
    // Tabs before the match shift its columns.
    rows.push_back({"after tabs", "\t\t" + std::string(1000, '.') + "needle", 0, 0, "needle", 0,
                    0, 1008, 1014});
    CheckSearches(rows);
}

TEST(EditTextSearch, RandomTextsMatchAPlainSearch)
{
    // Random lines of letters, blanks, tabs and line ends, with long lines
    // now and then; every search is checked against a plain scan of each
    // line's display text, padded with the virtual spaces a pattern may use.
    std::uint64_t seed = 99;
    // A fixed seed makes each run repeat the same rounds, so a failing round number can be
    // reproduced. Unsigned overflow is the intended modulus, and the shift drops the low bits,
    // which repeat soonest in such a generator. Adding, removing or reordering a call changes the
    // rounds that follow. n must not be zero.
    auto next = [&seed](U n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    // A "\r" piece may be followed by a "\n" piece and so form a line end, while on its own it
    // stays a character within the line. The 700 dots are longer than one 600-column window.
    const std::vector<std::string> pieces = {"a",  "A",  "b",    "ab",   "aB",  " ",
                                             "  ", "\t", "\r\n", "\n",   "\r",  "_",
                                             "\xE9", "Ab ", std::string(700, '.')};
    const std::vector<std::string> patterns = {"a", "ab", "b a", "a ", "A  ", "  ", "ba", "AB"};
    // The same word rule as in the fixed rows: letters, digits, the underscore and high bytes. The
    // unsigned parameter matters, because std::isalnum is undefined for negative values.
    auto word = [](unsigned char c) { return std::isalnum(c) || c == '_' || c >= 128; };
    for (int round = 0; round < 2000; ++round) {
        std::string bytes;
        for (U i = next(20); i > 0; --i) {
            const std::string& piece = pieces[next(pieces.size())];
            // The long piece is one of 15 and is then kept one time in five, about one pick in 75,
            // so most texts stay short.
            if (piece.size() < 100 || next(5) == 0)
                bytes += piece;
        }
        Ref<EditText> text = MakeText(bytes, {true, static_cast<unsigned>(1 + next(8)), true});
        const std::string pattern = patterns[next(patterns.size())];
        // Values 0 to 7 cover the combinations of the three options as long as their flags are the
        // bits 1, 2 and 4.
        const std::uint32_t options = static_cast<std::uint32_t>(next(8));
        const U lines = text->LineCount().Get();
        // The line may be one past the last and the column may lie beyond the end of the line, so
        // both kinds of start outside the text are drawn as well.
        const U line = next(lines + 1), column = next(4) == 0 ? kEnd : next(30);
        const bool reverse = options & kBack;
        const U n = pattern.size();
        // The number of pattern characters that must lie within the line: "A  " keeps 1 and leaves
        // 2 for virtual space. The loop stops at 1, so a pattern of blanks alone must still begin
        // on a real column.
        U kept = n;
        while (kept > 1 && pattern[kept - 1] == ' ')
            --kept;
        // Reads up to shown[start + n], one past the match, so the caller has to pad the line by
        // at least that much.
        auto matches = [&](const std::string& shown, U start) {
            for (U i = 0; i < n; ++i) {
                unsigned char a = shown[start + i], b = pattern[i];
                // Case folds only when both characters are ASCII; a high byte must be equal as it
                // stands.
                if ((options & kCase) && a < 128 && b < 128) {
                    a = static_cast<unsigned char>(std::tolower(a));
                    b = static_cast<unsigned char>(std::tolower(b));
                }
                if (a != b)
                    return false;
            }
            // The test for start > 0 comes first because start - 1 would wrap at column 0. On the
            // right no such test is needed, since the padding supplies a blank neighbour.
            return !(options & kWord) ||
                   (!(start > 0 && word(shown[start - 1])) && !word(shown[start + n]));
        };
        U l = line, c = column;
        // A start past the last line moves to the end of the last line. Forward that leaves no
        // candidate, so nothing is found; backward the whole last line is searched. The
        // subtraction relies on even an empty text having one line.
        if (l >= lines) {
            l = lines - 1;
            c = reverse ? kEnd : text->LineLength(Line{l}).Get();
        }
        U want_line = kNone, want_start = 0;
        for (U i = 0; want_line == kNone && (reverse ? i <= l : l + i < lines);
             ++i) {
            const U at = reverse ? l - i : l + i;
            // The starting column limits just the first line visited; further lines are searched
            // from their far end or from column 0.
            const U from = i == 0 ? c : (reverse ? kEnd : 0);
            const U length = text->LineLength(Line{at}).Get();
            // Filled with blanks beyond the line's length: n for virtual spaces and one more for
            // the right neighbour in the whole-word test. DisplayText is given only length columns
            // to write, which leaves the padding intact.
            std::string shown(length + n + 1, ' ');
            text->DisplayText(Line{at}, Column{0}, shown.data(), length, nullptr);
            if (!reverse) {
                // The test of length against kept must come first, or length - kept would wrap on
                // a short line. For "ax" and "x  " the last start is 2 - 1 = 1, and the match
                // reaches column 4.
                for (U s = from; length >= kept && s <= length - kept; ++s)
                    if (matches(shown, s)) {
                        want_line = at, want_start = s;
                        break;
                    }
            } else {
                // A backward match may end in virtual space, but no further than the trailing
                // pattern spaces reach: for "ax" and "x  " that is 2 + 2 = 4, even from kEnd.
                const U end = std::min(from, length + (n - kept));
                // s is lowered before it is used, so it starts one too high: end 4 and n 3 give 2,
                // and the first candidate is 1. This form also reaches column 0 without wrapping,
                // and runs no candidate when end is smaller than n.
                for (U s = end >= n ? end - n + 1 : 0; s-- > 0;)
                    if (matches(shown, s)) {
                        want_line = at, want_start = s;
                        break;
                    }
            }
        }
        SCOPED_TRACE("round " + std::to_string(round) + " pattern \"" + pattern + "\" options " +
                     std::to_string(options));
        Range match;
        const bool found = text->Search(test::At(line, column), pattern.c_str(), options, &match);
        ASSERT_EQ(found, want_line != kNone);
        if (found) {
            // The expected width is the full pattern length, including spaces matched past the end
            // of the line.
            EXPECT_EQ(match, test::Between(want_line, want_start, want_line, want_start + n));
        }
    }
}

TEST(EditTextSearch, StopsWhenCancelled)
{
    // Line 0 cannot match and is skipped; line 1 is looked at in vain.
    Ref<EditText> text = MakeText("a\r\nneedl\r\nneedle");
    test::RecordingTracker tracker;
    // Search takes no tracker argument; it reports to the one installed here for the rest of the
    // test.
    ScopedTracker scope(&tracker);
    Range match;
    ASSERT_TRUE(text->Search({}, "needle", 0, &match));
    // One total was announced, equal to the three lines of the text.
    EXPECT_EQ(tracker.totals, std::vector<U>{3});
    tracker.cancel_after_steps = 1;
    // Drops what the first search recorded, so that the count below belongs to the cancelled one.
    tracker.positions.clear();
    EXPECT_FALSE(text->Search({}, "needle", 0, &match));
    EXPECT_EQ(tracker.positions.size(), 1u);
}

// Cancelled by the user while the command runs: the tracker turns failed
// at its n-th question and stays so.
class CancelledAtCall : public test::RecordingTracker {
public:
    explicit CancelledAtCall(int n) : n_(n) {}
    bool IsFailed() override
    {
        // Counts each question, so n = 1 fails the very first one. Once set, seen is not cleared
        // again.
        if (++calls_ >= n_)
            seen = true;
        return seen;
    }
    // Stays false when the command asks fewer than n questions, which tells the test that the
    // command ran to its end uncancelled.
    bool seen = false;

private:
    int n_;
    int calls_ = 0;
};

TEST(EditTextSearch, ReplaceAllReportsACancelWhereverItLands)
{
    // The cancel lands on each question in turn: in the changes, between
    // lines and while looking for the next line that can match.
    for (int n = 1; n <= 12; ++n) {
        SCOPED_TRACE("cancelled at question " + std::to_string(n));
        Ref<EditText> text = MakeText("cat\r\nx\r\nx\r\ncat cat\r\nx\r\ncat");
        CancelledAtCall tracker(n);
        ScopedTracker scope(&tracker);
        Column column{99};
        U count = 99;
        const bool ok = text->ReplaceAll({}, "cat", "dog", 0, &column, &count);
        // Checks both ways: a cancel seen at any point must make the command fail, and a run that
        // never met one must succeed.
        EXPECT_EQ(ok, !tracker.seen) << count << " replaced";
    }
}

Op ReplaceAll(U line, U column, std::string search, std::string replace, std::uint32_t options,
              U new_column, U count)
{
    // Captures by value because the operation runs later, inside CheckEdit, when these parameters
    // are gone. It leaves the result pointer alone, so CheckEdit skips its own result check and
    // the column and count are compared here.
    return [=](EditText& t, U*) {
        // Neither 99 is expected by a row, so both outputs must be written, even when nothing was
        // found.
        Column c{99};
        U n = 99;
        bool ok = t.ReplaceAll(test::At(line, column), search.c_str(), replace.c_str(), options,
                               &c, &n);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda has to
        // return a bool.
        EXPECT_EQ(c, Column{new_column});
        EXPECT_EQ(n, count);
        return ok;
    };
}

TEST(EditTextSearch, ReplaceAll)
{
    // The reported column is the start, moved by the changes before it on its line. Backward from
    // 9 in "cat cat x", two replacements by "feline" add 3 each, giving 15, and two by "a" take
    // away 2 each, giving 5. Replaced text is not searched again, so "a" to "aa" ends after two.
    // In "a\tb" the pattern takes "a" and two of the tab's three columns; the third remains as a
    // space, giving "x b". CheckEdit also requires one Undo to take back all replacements.
    CheckEdits({
        {"every match", kHard, "a cat and a cat", ReplaceAll(0, 0, "cat", "dog", 0, 0, 2),
         "a dog and a dog"},
        {"only after the start", kHard, "cat cat\r\ncat", ReplaceAll(0, 2, "cat", "dog", 0, 2, 2),
         "cat dog\r\ndog"},
        {"backward, only before the start", kHard, "cat cat\r\ncat",
         ReplaceAll(1, 1, "cat", "dog", kBack, 1, 2), "dog dog\r\ncat"},
        {"backward keeps the start in place", kHard, "cat cat x",
         ReplaceAll(0, 9, "cat", "feline", kBack, 15, 2), "feline feline x"},
        {"backward, shorter replacement", kHard, "cat cat x",
         ReplaceAll(0, 9, "cat", "a", kBack, 5, 2), "a a x"},
        {"a replacement holding the pattern", kHard, "a a", ReplaceAll(0, 0, "a", "aa", 0, 0, 2),
         "aa aa"},
        {"whole words", kHard, "cat concatenate cat",
         ReplaceAll(0, 0, "cat", "dog", kWord, 0, 2), "dog concatenate dog"},
        {"ignore case", kHard, "Cat CAT", ReplaceAll(0, 0, "cat", "dog", kCase, 0, 2), "dog dog"},
        {"an empty replacement", kHard, "abcabc", ReplaceAll(0, 0, "b", "", 0, 0, 2), "acac"},
        {"nothing found", kHard, "abc", ReplaceAll(0, 0, "x", "y", 0, 0, 0), "abc"},
        {"trailing pattern space at the ends of lines", kHard, "ax\r\nbx",
         ReplaceAll(0, 0, "x ", "y", 0, 0, 2), "ay\r\nby"},
        {"tabs read as spaces", kHard, "a\tb", ReplaceAll(0, 0, "a  ", "x", 0, 0, 1), "x b"},
        {"a replacement with a line break", kHard, "a,b,c",
         ReplaceAll(0, 0, ",", "\r\n", 0, 0, 2), "a\r\nb\r\nc"},
    });
}

// UTF-8 rows: each runs in a UTF-8 text and, for the unchanged result, in
// an 8-bit one (columns there are bytes).
TEST(EditTextSearch, Utf8Matching)
{
    struct Found {
        // Columns on the line of the match: display columns for the UTF-8 text, bytes for the
        // 8-bit one.
        U start, end;  // kNone: not found
    };
    struct Row {
        const char* name;
        std::string text, pattern;
        std::uint32_t options;
        U column;
        Found utf8, bytes;
    };
    // The two expectations differ where a character's bytes and columns differ. The wide character
    // takes 2 columns but 3 bytes, so the second one is at 3 to 5 in UTF-8 and at 4 to 7 in bytes;
    // starting at column 1, inside the first, must not find that first one. A base letter with its
    // combining mark is one unit in UTF-8, so "e" alone does not match it. The dash ends a word in
    // UTF-8, while in 8-bit mode its first byte is a word character.
    const std::vector<Row> rows = {
        {"a two-byte letter", "caf\xC3\xA9", "\xC3\xA9", 0, 0, {3, 4}, {3, 5}},
        {"ignore case beyond ASCII", "CAF\xC3\x89", "caf\xC3\xA9", kCase, 0, {0, 4}, {kNone, 0}},
        {"Cyrillic", "\xD0\x9F\xD0\xA0\xD0\x98\xD0\x92\xD0\x95\xD0\xA2",
         "\xD0\xBF\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", kCase, 0, {0, 6}, {kNone, 0}},
        {"no full case folding", "STRASSE", "stra\xC3\x9F" "e", kCase, 0, {kNone, 0}, {kNone, 0}},
        {"not inside a base with its mark", "e\xCC\x81", "e", 0, 0, {kNone, 0}, {0, 1}},
        {"a plain e", "e", "e", 0, 0, {0, 1}, {0, 1}},
        {"whole word before a comma", "na\xC3\xAFve,", "na\xC3\xAFve", kWord, 0, {0, 5}, {0, 6}},
        {"not a whole word before a letter", "na\xC3\xAFvety", "na\xC3\xAFve", kWord, 0,
         {kNone, 0}, {kNone, 0}},
        {"an em dash ends a word", "cat\xE2\x80\x94" "dog", "cat", kWord, 0, {0, 3}, {kNone, 0}},
        {"a letter beyond ASCII goes on", "cat\xC3\xBC", "cat", kWord, 0, {kNone, 0}, {kNone, 0}},
        {"an invalid byte after a tab", "a\tb\xFF", "\xFF", 0, 0, {5, 6}, {5, 6}},
        {"from inside a wide character", "\xE4\xB8\xADx\xE4\xB8\xAD", "\xE4\xB8\xAD", 0, 1,
         {3, 5}, {4, 7}},
        {"backward", "\xE4\xB8\xADx\xE4\xB8\xAD", "\xE4\xB8\xAD", kBack, kEnd, {3, 5},
         {4, 7}},
        {"trailing spaces in virtual space", "\xC3\xA9x", "x  ", 0, 0, {1, 4}, {2, 5}},
        {"a key with case variants beyond ASCII", "x\n\xD0\x81", "\xD1\x91", kCase, 0, {0, 1},
         {kNone, 0}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool utf8 : {true, false}) {
            SCOPED_TRACE(utf8 ? "utf8" : "8bit");
            const Found& want = utf8 ? row.utf8 : row.bytes;
            Ref<EditText> text = MakeText(row.text, utf8 ? test::kUtf8 : kHard);
            Range match = test::Between(99, 99, 99, 99);
            const bool found =
                text->Search(test::At(0, row.column), row.pattern.c_str(), row.options, &match);
            ASSERT_EQ(found, want.start != kNone);
            if (found) {
                const U line = row.text.find('\n') == std::string::npos ? 0 : 1;
                EXPECT_EQ(match, test::Between(line, want.start, line, want.end));
            }
        }
    }
}

TEST(EditTextSearch, Utf8ReplaceAll)
{
    const test::TextSetup utf8 = test::kUtf8;
    // In UTF-8 the accented letter is one column, so two replacements by "ab" move the start from
    // 4 to 6. In 8-bit mode it is two columns, as wide as "ab", so the start stays at 6.
    CheckEdits({
        {"wide characters around", utf8, "\xE4\xB8\xADx\xE4\xB8\xADx",
         ReplaceAll(0, 0, "x", "yy", 0, 0, 2), "\xE4\xB8\xADyy\xE4\xB8\xADyy"},
        {"backward keeps the start by columns", utf8, "\xC3\xA9 \xC3\xA9 x",
         ReplaceAll(0, 4, "\xC3\xA9", "ab", kBack, 6, 2), "ab ab x"},
        {"the same bytes in 8-bit mode", kHard, "\xC3\xA9 \xC3\xA9 x",
         ReplaceAll(0, 6, "\xC3\xA9", "ab", kBack, 6, 2), "ab ab x"},
    });
}

}  // namespace
}  // namespace tsl
