// Movement and selection reading on small texts: each row gives the text,
// the cursor state before, the command with its arguments, and the state
// after (and whether the view follows).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "editor/movement.h"
#include "editor/selection.h"
#include "tests/editor/edit_text_support.h"

namespace tsl {

std::ostream& operator<<(std::ostream& os, const CursorState& s)
{
    return os << "(" << s.line << "," << s.column << " anchor " << s.anchor_line << ","
              << s.anchor_column << " mode " << s.mode << ")";
}
std::ostream& operator<<(std::ostream& os, const Selection& s)
{
    return os << "mode " << s.mode << " (" << s.first_line << "," << s.first_column << ")-("
              << s.last_line << "," << s.last_column << ")";
}

namespace {

using test::MakeText;

// Lines 2 to 5 and columns 3 to 20 are visible; a page is 4 lines.
constexpr ViewFrame kFrame{2, 3, 5, 20, 4, 1000};

const std::string kText =
    "foo bar_2 baz\n"  // 0
    "    alpha\n"      // 1
    "    beta\n"       // 2
    "    gamma\n"      // 3
    "x\n"              // 4
    "\n"               // 5
    "\tTab\n"          // 6
    "    end";         // 7

// Column runs: a blank column 2 on lines 1 to 3.
const std::string kRuns = "abcd\n    a\n    b\n    c\ndone";

std::string Repeated(const std::string& s, int n)
{
    std::string all;
    for (int i = 0; i < n; ++i)
        all += s;
    return all;
}

CursorState At(std::uint64_t l, std::uint64_t c) { return CursorState::At(l, c); }
CursorState Sel(std::uint64_t l, std::uint64_t c, std::uint64_t al, std::uint64_t ac,
                std::uint32_t mode)
{
    return {l, c, al, ac, mode};
}

struct MoveRow {
    const char* command;
    CursorState from;
    CursorState to;
    bool follow = false;
    std::string text = kText;
    std::vector<const char*> args = {};
    bool runs = true;  // false: the command refuses its arguments
};

void CheckMoves(const std::vector<MoveRow>& rows)
{
    for (const MoveRow& row : rows) {
        SCOPED_TRACE(std::string(row.command) + " from line " + std::to_string(row.from.line) +
                     " column " + std::to_string(row.from.column));
        Ref<EditText> text = MakeText(row.text);
        ASSERT_TRUE(text);
        MoveResult result;
        result.state = row.from;
        if (const Movement* m = FindMovement(row.command)) {
            ASSERT_TRUE(row.args.empty());
            result = RunMovement(text.Get(), row.from, kFrame, *m);
        } else {
            const ArgumentMove* a = FindArgumentMove(row.command);
            ASSERT_NE(a, nullptr);
            const char* first = row.args.size() > 0 ? row.args[0] : nullptr;
            const char* second = row.args.size() > 1 ? row.args[1] : nullptr;
            EXPECT_EQ(RunArgumentMove(text.Get(), row.from, kFrame, *a, first, second, &result),
                      row.runs);
            if (!row.runs) {
                EXPECT_EQ(result.state, row.from);
                continue;
            }
        }
        EXPECT_EQ(result.state, row.to);
        EXPECT_EQ(result.follow, row.follow);
    }
}

TEST(Movement, RowRules)
{
    CheckMoves({
        {"MoveUp", At(1, 5), At(0, 5)},
        {"MoveUp", At(0, 5), At(0, 5)},
        {"MoveDown", At(0, 12), At(1, 12)},  // virtual space on a shorter line
        {"MoveDown", At(7, 2), At(7, 2)},    // the last line stays
        {"MovePageUp", At(6, 1), At(2, 1), true},
        {"MovePageUp", At(1, 1), At(0, 1), true},
        {"MovePageDown", At(1, 1), At(5, 1), true},
        {"MovePageDown", At(6, 1), At(7, 1), true},
        {"MoveTop", At(5, 3), At(0, 3)},
        {"MoveBottom", At(1, 3), At(7, 3)},
        {"MovePageTop", At(7, 1), At(2, 1)},
        {"MovePageBottom", At(0, 1), At(5, 1)},
        {"MoveDown", At(40, 1), At(7, 1)},  // a cursor past the text comes back
        // Column runs: the last line of the run, at most 10 lines; one line
        // when the next differs.
        {"MoveColumnDown", At(1, 2), At(3, 2), true, kRuns},
        {"MoveColumnDown", At(3, 2), At(4, 2), true, kRuns},
        {"MoveColumnDown", At(4, 2), At(4, 2), true, kRuns},
        {"MoveColumnUp", At(3, 2), At(1, 2), true, kRuns},
        {"MoveColumnUp", At(1, 2), At(0, 2), true, kRuns},
        {"MoveColumnUp", At(0, 2), At(0, 2), true, kRuns},
        {"MoveColumnDown", At(0, 1), At(10, 1), true, Repeated("a b\n", 15)},
        {"MoveColumnUp", At(14, 1), At(4, 1), true, Repeated("a b\n", 15)},
    });
}

TEST(Movement, ColumnRules)
{
    CheckMoves({
        {"MoveLeft", At(0, 0), At(0, 0)},
        {"MoveLeft", At(0, 20), At(0, 19)},
        {"MoveRight", At(0, 13), At(0, 14)},  // into virtual space
        {"MoveRight", At(0, 1000), At(0, 1000)},  // the view's column limit
        {"MoveEnd", At(0, 20), At(0, 13)},
        {"MoveEnd", At(6, 0), At(6, 7)},  // tabs counted
        {"MoveHome", At(1, 7), At(1, 0)},
        {"MoveWordLeft", At(0, 13), At(0, 10)},
        {"MoveWordLeft", At(0, 10), At(0, 9)},
        {"MoveWordLeft", At(0, 9), At(0, 4)},  // bar_2 is one word
        {"MoveWordLeft", At(0, 900), At(0, 13)},  // far in virtual space
        {"MoveWordLeft", At(0, 0), At(0, 0)},
        {"MoveWordRight", At(0, 4), At(0, 9)},
        {"MoveWordRight", At(0, 3), At(0, 4)},
        {"MoveWordRight", At(0, 13), At(0, 13)},
        {"MovePageLeft", At(0, 8), At(0, 3)},
        {"MovePageRight", At(0, 8), At(0, 20)},
        {"MovePageHome", At(0, 8), At(2, 0)},
        {"MovePageEnd", At(0, 8), At(5, 0)},
        {"MoveTopHome", At(6, 8), At(0, 0)},
        {"MoveBottomEnd", At(0, 0), At(7, 7)},
    });
}

TEST(Movement, SelectionRule)
{
    CheckMoves({
        // A selecting move starts a selection anchored where the cursor was.
        {"MoveSelectRight", At(0, 1), Sel(0, 2, 0, 1, kSelectStream)},
        {"MoveSelectDown", At(0, 1), Sel(1, 1, 0, 1, kSelectStream)},
        {"MoveSelectPageDown", At(0, 1), Sel(4, 1, 0, 1, kSelectStream), true},
        {"MoveAltSelectDown", At(0, 1), Sel(1, 1, 0, 1, kSelectColumn)},
        {"MoveAltSelectColumnDown", At(1, 2), Sel(3, 2, 1, 2, kSelectColumn), true, kRuns},
        // An existing selection is extended whatever its mode.
        {"MoveSelectRight", Sel(0, 3, 0, 0, kSelectStream), Sel(0, 4, 0, 0, kSelectStream)},
        {"MoveAltSelectDown", Sel(0, 3, 0, 0, kSelectStream), Sel(1, 3, 0, 0, kSelectStream)},
        {"MoveSelectEnd", Sel(1, 3, 0, 0, kSelectLine), Sel(1, 9, 0, 0, kSelectLine)},
        {"MoveSelectWordRight", Sel(0, 4, 0, 4, kSelectWord), Sel(0, 9, 0, 4, kSelectWord)},
        // A plain move drops it.
        {"MoveRight", Sel(0, 3, 0, 0, kSelectStream), At(0, 4)},
        {"MoveDown", Sel(2, 3, 0, 0, kSelectColumn), At(3, 3)},
        {"MoveSelectTopHome", At(3, 3), Sel(0, 0, 3, 3, kSelectStream)},
        {"MoveAltSelectBottomEnd", At(3, 3), Sel(7, 7, 3, 3, kSelectColumn)},
    });
}

TEST(Movement, ArgumentMoves)
{
    CheckMoves({
        {"MoveRel", At(1, 1), At(3, 1), false, kText, {"2"}},
        {"MoveRel", At(3, 5), At(2, 8), false, kText, {"-1", "3"}},
        {"MoveRel", At(3, 5), At(0, 0), false, kText, {"-100", "-100"}},
        {"MoveRelLock", At(1, 1), At(2, 1), true, kText, {"+1", ""}},
        {"MoveSelectRel", At(1, 1), Sel(2, 1, 1, 1, kSelectStream), false, kText, {"1", "0"}},
        {"MoveAltSelectRelLock", At(1, 1), Sel(2, 3, 1, 1, kSelectColumn), true, kText, {"1", "2"}},
        // Deltas never read as the rule values they equal.
        {"MoveRel", At(1, 1), At(7, 1), false, kText, {"9223372036854775805"}},  // not last visible
        {"MoveRel", At(1, 9), At(1, 0), false, kText, {"0", "-9223372036854775806"}},
        {"MoveRel", At(1, 9), At(1, 0), false, kText, {"0", "-9223372036854775808"}},
        {"MoveRel", At(1, 9), At(7, 9), false, kText, {"99999999999999999999999999"}},
        {"MoveRel", At(1, 9), At(1, 1000), false, kText, {"0", "99999999999999999999"}},
        // Numbers are read strictly; nothing happens without a line.
        {"MoveRel", At(1, 1), {}, false, kText, {}, false},
        {"MoveRel", At(1, 1), {}, false, kText, {""}, false},
        {"MoveRel", At(1, 1), {}, false, kText, {"1x"}, false},
        {"MoveRel", At(1, 1), {}, false, kText, {" 1"}, false},
        {"MoveRel", At(1, 1), {}, false, kText, {"1", "2.5"}, false},
        {"MoveAbs", At(1, 1), {}, false, kText, {"-"}, false},
        // Absolute lines clamp to the text, columns to the view's limit; no
        // column means the line's indentation.
        {"MoveAbs", At(0, 0), At(3, 4), false, kText, {"3"}},
        {"MoveAbs", At(0, 0), At(6, 4), false, kText, {"6"}},
        {"MoveAbs", At(0, 0), At(7, 2), false, kText, {"100", "2"}},
        {"MoveAbs", At(3, 3), At(0, 1), false, kText, {"-5", "1"}},
        {"MoveAbs", At(3, 3), At(0, 0), false, kText, {"-9223372036854775808", "-3"}},
        {"MoveAbs", At(3, 3), At(1, 1000), false, kText, {"1", "99999999999"}},
        {"MoveAbsLock", At(0, 0), At(2, 4), true, kText, {"2"}},
        {"MoveSelectAbs", At(0, 1), Sel(2, 0, 0, 1, kSelectStream), false, kText, {"2", "0"}},
        {"MoveSelectAbsLock", Sel(0, 1, 0, 0, kSelectStream), Sel(2, 0, 0, 0, kSelectStream),
         true, kText, {"2", "0"}},
        {"MoveAltSelectAbs", At(0, 1), Sel(2, 5, 0, 1, kSelectColumn), false, kText, {"2", "5"}},
        {"MoveAbs", Sel(0, 1, 0, 0, kSelectStream), At(2, 5), false, kText, {"2", "5"}},
    });
}

TEST(Movement, TablesNameEveryMovementOnce)
{
    // Each form of each movement is found by its name in any letter case,
    // and the three forms differ only in their selection flags.
    const char* const movements[] = {
        "Up", "Down", "Left", "Right", "WordLeft", "WordRight", "Home", "End",
        "PageUp", "PageDown", "Top", "Bottom", "ColumnUp", "ColumnDown", "PageLeft",
        "PageRight", "PageTop", "PageBottom", "PageHome", "PageEnd", "TopHome", "BottomEnd"};
    for (const char* m : movements) {
        SCOPED_TRACE(m);
        const Movement* plain = FindMovement((std::string("move") + m).c_str());
        const Movement* select = FindMovement((std::string("MOVESELECT") + m).c_str());
        const Movement* alt = FindMovement((std::string("MoveAltSelect") + m).c_str());
        ASSERT_TRUE(plain && select && alt);
        EXPECT_NE(plain, select);
        EXPECT_EQ(plain->flags & ~kMoveLock, kMovePlain);
        EXPECT_EQ(select->flags, (plain->flags & kMoveLock) | kMoveSelect);
        EXPECT_EQ(alt->flags, (plain->flags & kMoveLock) | kMoveColumnSelect);
        for (const Movement* form : {select, alt}) {
            EXPECT_EQ(form->row, plain->row);
            EXPECT_EQ(form->page, plain->page);
            EXPECT_EQ(form->column, plain->column);
        }
    }
    EXPECT_EQ(FindMovement("MoveRel"), nullptr);
    EXPECT_EQ(FindMovement("MoveUpX"), nullptr);
    EXPECT_NE(FindArgumentMove("moveselectabslock"), nullptr);
}

TEST(Selection, GetSelection)
{
    struct Row {
        const char* name;
        CursorState state;
        Selection selection;
    };
    const std::string text = "foo_bar2 baz\na b\n\n    indented\nlast";
    const std::vector<Row> rows = {
        {"no selection", At(1, 2), {kSelectNone, 1, 2, 1, 2}},
        {"stream on its anchor", Sel(1, 2, 1, 2, kSelectStream), {kSelectNone, 1, 2, 1, 2}},
        {"stream backwards over lines", Sel(1, 2, 3, 5, kSelectStream),
         {kSelectStream, 1, 2, 3, 5}},
        {"stream forwards over lines", Sel(3, 5, 1, 2, kSelectStream),
         {kSelectStream, 1, 2, 3, 5}},
        {"stream on one line", Sel(0, 1, 0, 7, kSelectStream), {kSelectStream, 0, 1, 0, 7}},
        {"stream over lines, later column first", Sel(3, 1, 1, 9, kSelectStream),
         {kSelectStream, 1, 9, 3, 1}},
        {"column without width is lines", Sel(3, 4, 1, 4, kSelectColumn),
         {kSelectLine, 1, 4, 3, 4}},
        {"column corners", Sel(1, 8, 3, 2, kSelectColumn), {kSelectColumn, 1, 2, 3, 8}},
        {"column corners swapped", Sel(3, 2, 1, 8, kSelectColumn), {kSelectColumn, 1, 2, 3, 8}},
        {"lines take the cursor column", Sel(1, 5, 3, 9, kSelectLine), {kSelectLine, 1, 5, 3, 5}},
        {"lines on one line", Sel(2, 5, 2, 0, kSelectLine), {kSelectLine, 2, 5, 2, 5}},
        {"word: a click inside", Sel(0, 4, 0, 4, kSelectWord), {kSelectStream, 0, 0, 0, 8}},
        {"word: a click on its first character", Sel(0, 9, 0, 9, kSelectWord),
         {kSelectStream, 0, 9, 0, 12}},
        {"word: a click on a single blank", Sel(1, 1, 1, 1, kSelectWord),
         {kSelectStream, 1, 1, 1, 2}},
        {"word: dragged left from a first character", Sel(0, 2, 0, 9, kSelectWord),
         {kSelectStream, 0, 0, 0, 12}},
        {"word: dragged right", Sel(0, 10, 0, 2, kSelectWord), {kSelectStream, 0, 0, 0, 12}},
        {"word: dragged right to a word's start", Sel(0, 9, 0, 2, kSelectWord),
         {kSelectStream, 0, 0, 0, 9}},
        {"word: over lines", Sel(3, 6, 0, 5, kSelectWord), {kSelectStream, 0, 0, 3, 12}},
        {"word: an empty line is no selection", Sel(2, 0, 2, 0, kSelectWord),
         {kSelectNone, 2, 0, 2, 0}},
        {"word: past the end of a line", Sel(4, 9, 4, 9, kSelectWord),
         {kSelectStream, 4, 4, 4, 9}},
    };
    Ref<EditText> t = MakeText(text);
    ASSERT_TRUE(t);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetSelection(t.Get(), row.state), row.selection);
    }
    // Without a text a word selection reads as a stream.
    EXPECT_EQ(GetSelection(nullptr, Sel(0, 4, 0, 2, kSelectWord)),
              (Selection{kSelectStream, 0, 2, 0, 4}));
}

TEST(Selection, SelectAllReachesTheTrueEnd)
{
    struct Row {
        std::string text;
        test::TextSetup setup;
        CursorState all;
    };
    const std::vector<Row> rows = {
        {"ab\ncd", test::kHard, Sel(0, 0, 1, 2, kSelectStream)},
        {"ab\ncd  ", test::kHard, Sel(0, 0, 1, 4, kSelectStream)},  // blanks kept
        {"ab\n", test::kHard, Sel(0, 0, 1, 0, kSelectStream)},
        {"", test::kHard, Sel(0, 0, 0, 0, kSelectStream)},
        {"x\n\tab", test::kHard, Sel(0, 0, 1, 6, kSelectStream)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        Ref<EditText> t = MakeText(row.text, row.setup);
        ASSERT_TRUE(t);
        EXPECT_EQ(SelectAllState(t.Get()), row.all);
    }
}

}  // namespace
}  // namespace tsl
