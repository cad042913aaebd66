// Movement and selection reading on small texts: each row gives the text,
// the cursor state before, the command with its arguments, and the state
// after (and whether the view follows).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/edit_text.h"
#include "editor/movement.h"
#include "editor/selection.h"
#include "tests/editor/cursor_support.h"
#include "tests/editor/edit_text_support.h"

namespace tsl {

namespace {

using test::Caret;
using test::MakeText;
using test::Sel;
using test::Sn;

// Lines 2 to 5 and columns 3 to 20 are visible; a page is 4 lines.
constexpr ViewFrame kFrame{test::P(2, 3), test::P(5, 20), 4, Column{1000}};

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

// Rows are filled by position, so one that sets a later field must also spell out the ones before
// it: a row with arguments repeats follow and kText to reach args.
struct MoveRow {
    const char* command;
    CursorState from;
    CursorState to;
    bool follow = false;
    std::string text = kText;
    // Read only for argument moves, where the first entry is the line and the second the column.
    // Must stay empty for a plain movement, and entries past the second are ignored.
    std::vector<const char*> args = {};
    bool runs = true;  // false: the command refuses its arguments
};

// Looks the command up among the fixed movements first and falls back to the argument moves, so
// one table can mix both kinds. A failed ASSERT leaves this function, and the rows after it are
// not run.
void CheckMoves(const std::vector<MoveRow>& rows)
{
    for (const MoveRow& row : rows) {
        // The rows share the same expectations below, so the trace is what tells which of them
        // failed.
        SCOPED_TRACE(std::string(row.command) + " from line " + std::to_string(row.from.cursor.line.Get()) +
                     " column " + std::to_string(row.from.cursor.column.Get()));
        Ref<EditText> text = MakeText(row.text);
        ASSERT_TRUE(text);
        MoveResult result;
        // Seeds the result with the starting state, so that a refused argument move can be seen to
        // leave it alone. The fixed movements overwrite the whole result.
        result.state = row.from;
        if (const Movement* m = FindMovement(row.command)) {
            // RunMovement takes no arguments; without this check a row that gave some would have
            // them silently dropped.
            ASSERT_TRUE(row.args.empty());
            result = RunMovement(text.Get(), row.from, kFrame, *m);
        } else {
            const ArgumentMove* a = FindArgumentMove(row.command);
            ASSERT_NE(a, nullptr);
            // A missing argument is passed as null, which is distinct from an empty string: {"2"}
            // gives a null column, {"+1", ""} an empty one. Both leave the column as it was in a
            // relative move.
            const char* first = row.args.size() > 0 ? row.args[0] : nullptr;
            const char* second = row.args.size() > 1 ? row.args[1] : nullptr;
            EXPECT_EQ(RunArgumentMove(text.Get(), row.from, kFrame, *a, first, second, &result),
                      row.runs);
            // A refusing row ends here, so its `to` and `follow` are never compared; that is why
            // such rows can give {} as the target.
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
        {"MoveUp", Caret(1, 5), Caret(0, 5)},
        {"MoveUp", Caret(0, 5), Caret(0, 5)},
        {"MoveDown", Caret(0, 12), Caret(1, 12)},  // virtual space on a shorter line
        {"MoveDown", Caret(7, 2), Caret(7, 2)},    // the last line stays
        {"MovePageUp", Caret(6, 1), Caret(2, 1), true},
        {"MovePageUp", Caret(1, 1), Caret(0, 1), true},
        {"MovePageDown", Caret(1, 1), Caret(5, 1), true},
        {"MovePageDown", Caret(6, 1), Caret(7, 1), true},
        {"MoveTop", Caret(5, 3), Caret(0, 3)},
        {"MoveBottom", Caret(1, 3), Caret(7, 3)},
        {"MovePageTop", Caret(7, 1), Caret(2, 1)},
        {"MovePageBottom", Caret(0, 1), Caret(5, 1)},
        {"MoveDown", Caret(40, 1), Caret(7, 1)},  // a cursor past the text comes back
        // Column runs: the last line of the run, at most 10 lines; one line
        // when the next differs.
        {"MoveColumnDown", Caret(1, 2), Caret(3, 2), true, kRuns},
        {"MoveColumnDown", Caret(3, 2), Caret(4, 2), true, kRuns},
        {"MoveColumnDown", Caret(4, 2), Caret(4, 2), true, kRuns},
        {"MoveColumnUp", Caret(3, 2), Caret(1, 2), true, kRuns},
        {"MoveColumnUp", Caret(1, 2), Caret(0, 2), true, kRuns},
        {"MoveColumnUp", Caret(0, 2), Caret(0, 2), true, kRuns},
        {"MoveColumnDown", Caret(0, 1), Caret(10, 1), true, Repeated("a b\n", 15)},
        {"MoveColumnUp", Caret(14, 1), Caret(4, 1), true, Repeated("a b\n", 15)},
    });
}

// Left and right move freely past the end of the line, bounded by column 0 and the frame's limit
// of 1000, while word moves use the text: word left from column 900 lands on the line's end at 13.
// A word move also stops at both edges of a blank, as 13, 10, 9, 4 shows.
TEST(Movement, ColumnRules)
{
    CheckMoves({
        {"MoveLeft", Caret(0, 0), Caret(0, 0)},
        {"MoveLeft", Caret(0, 20), Caret(0, 19)},
        {"MoveRight", Caret(0, 13), Caret(0, 14)},  // into virtual space
        {"MoveRight", Caret(0, 1000), Caret(0, 1000)},  // the view's column limit
        {"MoveEnd", Caret(0, 20), Caret(0, 13)},
        {"MoveEnd", Caret(6, 0), Caret(6, 7)},  // tabs counted
        {"MoveHome", Caret(1, 7), Caret(1, 0)},
        {"MoveWordLeft", Caret(0, 13), Caret(0, 10)},
        {"MoveWordLeft", Caret(0, 10), Caret(0, 9)},
        {"MoveWordLeft", Caret(0, 9), Caret(0, 4)},  // bar_2 is one word
        {"MoveWordLeft", Caret(0, 900), Caret(0, 13)},  // far in virtual space
        {"MoveWordLeft", Caret(0, 0), Caret(0, 0)},
        {"MoveWordRight", Caret(0, 4), Caret(0, 9)},
        {"MoveWordRight", Caret(0, 3), Caret(0, 4)},
        {"MoveWordRight", Caret(0, 13), Caret(0, 13)},
        {"MovePageLeft", Caret(0, 8), Caret(0, 3)},
        {"MovePageRight", Caret(0, 8), Caret(0, 20)},
        {"MovePageHome", Caret(0, 8), Caret(2, 0)},
        {"MovePageEnd", Caret(0, 8), Caret(5, 0)},
        {"MoveTopHome", Caret(6, 8), Caret(0, 0)},
        {"MoveBottomEnd", Caret(0, 0), Caret(7, 7)},
    });
}

// UTF-8 rows: each key from the position the one before reached; the
// 8-bit twin shows the columns the same bytes give there.
TEST(Movement, Utf8Units)
{
    // One starting position and one pair of rules, with the positions reached by repeating that
    // move. A rule of 0 leaves its axis where it is.
    struct Row {
        const char* name;
        std::string text;
        Position from;
        std::int64_t row_rule, column_rule;
        std::vector<Position> utf8, bytes;  // bytes empty: no 8-bit twin
    };
    // Two characters of three bytes and two columns each, then x. The line is 5 columns wide as
    // UTF-8 and 7 in 8-bit mode, where a byte takes one column.
    const std::string zhong_wen = "\xE4\xB8\xAD\xE6\x96\x87x";  // 中文x
    // The combining mark after e takes no column, so x sits at 1 in UTF-8. In "naïve café" the
    // first word ends at 5 in UTF-8 but at 6 by bytes, as ï is two bytes. The em dash splits foo
    // and bar only in UTF-8; by bytes the whole line is one word, 3 + 3 + 3 = 9 columns, and the
    // second move stays at its end.
    const std::vector<Row> rows = {
        {"right over wide characters", zhong_wen, test::P(0, 0), 0, kColumnCharRight,
         {test::P(0, 2), test::P(0, 4), test::P(0, 5), test::P(0, 6)},
         {test::P(0, 1), test::P(0, 2), test::P(0, 3), test::P(0, 4)}},
        {"left over wide characters", zhong_wen, test::P(0, 5), 0, kColumnCharLeft,
         {test::P(0, 4), test::P(0, 2), test::P(0, 0)}, {test::P(0, 4), test::P(0, 3), test::P(0, 2)}},
        {"right over a letter with its mark", "e\xCC\x81x", test::P(0, 0), 0, kColumnCharRight,
         {test::P(0, 1), test::P(0, 2)}, {test::P(0, 1), test::P(0, 2)}},
        {"down keeps a column inside a wide character", "ab\n" + zhong_wen + "\nab",
         test::P(0, 1), 1, 0, {test::P(1, 1), test::P(2, 1)}, {test::P(1, 1), test::P(2, 1)}},
        {"word right over letters beyond ASCII", "na\xC3\xAFve caf\xC3\xA9", test::P(0, 0), 0,
         kColumnWordRight, {test::P(0, 5), test::P(0, 6)}, {test::P(0, 6), test::P(0, 7)}},
        {"an em dash is not a word character", "foo\xE2\x80\x94" "bar", test::P(0, 0), 0,
         kColumnWordRight, {test::P(0, 3), test::P(0, 4)}, {test::P(0, 9), test::P(0, 9)}},
        {"invalid bytes are word characters", "ab\xFF" "cd", test::P(0, 0), 0, kColumnWordRight,
         {test::P(0, 5)}, {test::P(0, 5)}},
        {"word left over a wide character", "ab \xE4\xB8\xAD\xE6\x96\x87", test::P(0, 7), 0,
         kColumnWordLeft, {test::P(0, 3), test::P(0, 2), test::P(0, 0)}, {}},
        {"a column run compares whole characters", "\xC3\xA9\n\xC3\xA9\ne\nx", test::P(0, 0),
         kRowColumnRunDown, 0, {test::P(1, 0)}, {}},
        {"8-bit: a run compares bytes", "\xC3\xA9\n\xC3\xA8\n", test::P(0, 0), kRowColumnRunDown,
         0, {test::P(1, 0)}, {test::P(1, 0)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const bool utf8 : {true, false}) {
            const std::vector<Position>& want = utf8 ? row.utf8 : row.bytes;
            // An empty list means the mode has no expectations, not that the cursor should stay
            // put.
            if (want.empty())
                continue;
            SCOPED_TRACE(utf8 ? "utf8" : "8bit");
            Ref<EditText> text = MakeText(row.text, utf8 ? test::kUtf8 : test::kHard);
            CursorState state = CursorState::At(row.from);
            for (const Position& to : want) {
                // The state is carried into the next step, so one wrong position usually makes the
                // later ones in the row fail too; look at the first failure.
                state = Move(text.Get(), state, kFrame, row.row_rule, row.column_rule, kMovePlain).state;
                EXPECT_EQ(state, CursorState::At(to));
            }
        }
    }
    // The commands use the character rules; in 8-bit mode they are -1 and +1.
    for (const bool utf8 : {true, false}) {
        Ref<EditText> line = MakeText(zhong_wen, utf8 ? test::kUtf8 : test::kHard);
        // From column 0 the selection must cover the whole wide character, 2 columns in UTF-8 and
        // 1 by bytes, with its anchor left at 0. This goes through the named command, where the
        // rows above pass the rules to Move directly.
        const MoveResult right = RunMovement(line.Get(), Caret(0, 0), kFrame, *FindMovement("MoveSelectRight"));
        EXPECT_EQ(right.state, Sel(0, utf8 ? 2 : 1, 0, 0, kSelectStream));
        const MoveResult left = RunMovement(line.Get(), Caret(0, 4), kFrame, *FindMovement("MoveLeft"));
        EXPECT_EQ(left.state, Caret(0, utf8 ? 2 : 3));
    }
    // The cursor stored inside a wide character is drawn at its start.
    Ref<EditText> text = MakeText("ab\n" + zhong_wen, test::kUtf8);
    // Column 1 is the second half of the first wide character, hence 0; in "ab" it is a
    // character's own start. The state itself keeps column 1, which lets a further move down
    // return to it, as the "down keeps a column" row expects.
    EXPECT_EQ(text->CharStart(test::P(1, 1)), test::P(1, 0));
    EXPECT_EQ(text->CharStart(test::P(0, 1)), test::P(0, 1));
}

// Sel takes the cursor first, then the anchor, then the mode. The command's own mode, stream or
// column, matters only when no selection exists yet.
TEST(Movement, SelectionRule)
{
    // MoveAltSelectDown shows both sides: from a caret it starts a column selection, but on a
    // stream selection it moves the cursor and leaves the mode a stream. The anchor does not move
    // while a selection is extended.
    CheckMoves({
        // A selecting move starts a selection anchored where the cursor was.
        {"MoveSelectRight", Caret(0, 1), Sel(0, 2, 0, 1, kSelectStream)},
        {"MoveSelectDown", Caret(0, 1), Sel(1, 1, 0, 1, kSelectStream)},
        {"MoveSelectPageDown", Caret(0, 1), Sel(4, 1, 0, 1, kSelectStream), true},
        {"MoveAltSelectDown", Caret(0, 1), Sel(1, 1, 0, 1, kSelectColumn)},
        {"MoveAltSelectColumnDown", Caret(1, 2), Sel(3, 2, 1, 2, kSelectColumn), true, kRuns},
        // An existing selection is extended whatever its mode.
        {"MoveSelectRight", Sel(0, 3, 0, 0, kSelectStream), Sel(0, 4, 0, 0, kSelectStream)},
        {"MoveAltSelectDown", Sel(0, 3, 0, 0, kSelectStream), Sel(1, 3, 0, 0, kSelectStream)},
        {"MoveSelectEnd", Sel(1, 3, 0, 0, kSelectLine), Sel(1, 9, 0, 0, kSelectLine)},
        {"MoveSelectWordRight", Sel(0, 4, 0, 4, kSelectWord), Sel(0, 9, 0, 4, kSelectWord)},
        // A plain move drops it.
        {"MoveRight", Sel(0, 3, 0, 0, kSelectStream), Caret(0, 4)},
        {"MoveDown", Sel(2, 3, 0, 0, kSelectColumn), Caret(3, 3)},
        {"MoveSelectTopHome", Caret(3, 3), Sel(0, 0, 3, 3, kSelectStream)},
        {"MoveAltSelectBottomEnd", Caret(3, 3), Sel(7, 7, 3, 3, kSelectColumn)},
    });
}

TEST(Movement, ArgumentMoves)
{
    // With MoveAbs a missing column takes the target line's indentation: "3" gives column 4 from
    // four blanks, and "6" also gives 4, from one tab. An explicit "0" still means column 0.
    CheckMoves({
        {"MoveRel", Caret(1, 1), Caret(3, 1), false, kText, {"2"}},
        {"MoveRel", Caret(3, 5), Caret(2, 8), false, kText, {"-1", "3"}},
        {"MoveRel", Caret(3, 5), Caret(0, 0), false, kText, {"-100", "-100"}},
        {"MoveRelLock", Caret(1, 1), Caret(2, 1), true, kText, {"+1", ""}},
        {"MoveSelectRel", Caret(1, 1), Sel(2, 1, 1, 1, kSelectStream), false, kText, {"1", "0"}},
        {"MoveAltSelectRelLock", Caret(1, 1), Sel(2, 3, 1, 1, kSelectColumn), true, kText, {"1", "2"}},
        // Deltas never read as the rule values they equal.
        {"MoveRel", Caret(1, 1), Caret(7, 1), false, kText, {"9223372036854775805"}},  // not last visible
        {"MoveRel", Caret(1, 9), Caret(1, 0), false, kText, {"0", "-9223372036854775806"}},
        {"MoveRel", Caret(1, 9), Caret(1, 0), false, kText, {"0", "-9223372036854775808"}},
        {"MoveRel", Caret(1, 9), Caret(7, 9), false, kText, {"99999999999999999999999999"}},
        {"MoveRel", Caret(1, 9), Caret(1, 1000), false, kText, {"0", "99999999999999999999"}},
        // Numbers are read strictly; nothing happens without a line.
        {"MoveRel", Caret(1, 1), {}, false, kText, {}, false},
        {"MoveRel", Caret(1, 1), {}, false, kText, {""}, false},
        {"MoveRel", Caret(1, 1), {}, false, kText, {"1x"}, false},
        {"MoveRel", Caret(1, 1), {}, false, kText, {" 1"}, false},
        {"MoveRel", Caret(1, 1), {}, false, kText, {"1", "2.5"}, false},
        {"MoveAbs", Caret(1, 1), {}, false, kText, {"-"}, false},
        // Absolute lines clamp to the text, columns to the view's limit; no
        // column means the line's indentation.
        {"MoveAbs", Caret(0, 0), Caret(3, 4), false, kText, {"3"}},
        {"MoveAbs", Caret(0, 0), Caret(6, 4), false, kText, {"6"}},
        {"MoveAbs", Caret(0, 0), Caret(7, 2), false, kText, {"100", "2"}},
        {"MoveAbs", Caret(3, 3), Caret(0, 1), false, kText, {"-5", "1"}},
        {"MoveAbs", Caret(3, 3), Caret(0, 0), false, kText, {"-9223372036854775808", "-3"}},
        {"MoveAbs", Caret(3, 3), Caret(1, 1000), false, kText, {"1", "99999999999"}},
        {"MoveAbsLock", Caret(0, 0), Caret(2, 4), true, kText, {"2"}},
        {"MoveSelectAbs", Caret(0, 1), Sel(2, 0, 0, 1, kSelectStream), false, kText, {"2", "0"}},
        {"MoveSelectAbsLock", Sel(0, 1, 0, 0, kSelectStream), Sel(2, 0, 0, 0, kSelectStream),
         true, kText, {"2", "0"}},
        {"MoveAltSelectAbs", Caret(0, 1), Sel(2, 5, 0, 1, kSelectColumn), false, kText, {"2", "5"}},
        {"MoveAbs", Sel(0, 1, 0, 0, kSelectStream), Caret(2, 5), false, kText, {"2", "5"}},
    });
}

// Walks 22 movement names in three forms, so a new movement has to be added to this list to be
// covered.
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
        // The three prefixes use different letter cases on purpose, so the lookups also prove that
        // case is ignored.
        const Movement* plain = FindMovement((std::string("move") + m).c_str());
        const Movement* select = FindMovement((std::string("MOVESELECT") + m).c_str());
        const Movement* alt = FindMovement((std::string("MoveAltSelect") + m).c_str());
        ASSERT_TRUE(plain && select && alt);
        EXPECT_NE(plain, select);
        // The lock bit is masked out because some plain movements carry it; no other flag may be
        // set.
        EXPECT_EQ(plain->flags & ~kMoveLock, kMovePlain);
        // The selecting forms inherit the lock bit, so the view follows MoveSelectPageDown just as
        // it follows MovePageDown.
        EXPECT_EQ(select->flags, (plain->flags & kMoveLock) | kMoveSelect);
        EXPECT_EQ(alt->flags, (plain->flags & kMoveLock) | kMoveColumnSelect);
        for (const Movement* form : {select, alt}) {
            EXPECT_EQ(form->row, plain->row);
            EXPECT_EQ(form->page, plain->page);
            EXPECT_EQ(form->column, plain->column);
        }
    }
    // Argument moves must stay out of this table: CheckMoves relies on the null to go on to
    // FindArgumentMove. The next line shows that a name has to match to its end, not just begin
    // with a known one.
    EXPECT_EQ(FindMovement("MoveRel"), nullptr);
    EXPECT_EQ(FindMovement("MoveUpX"), nullptr);
    EXPECT_NE(FindArgumentMove("moveselectabslock"), nullptr);
}

// GetSelection turns cursor and anchor into an ordered range, whichever of the two comes first. A
// stream is ordered by position, so the start may have the larger column; a column block orders
// lines and columns separately.
TEST(Selection, GetSelection)
{
    struct Row {
        const char* name;
        CursorState state;
        Selection selection;
    };
    const std::string text = "foo_bar2 baz\na b\n\n    indented\nlast";
    // Word mode widens both ends to whole words. Dragging from 9 back to 2 keeps the word under
    // the anchor, giving 0 to 12, whereas dragging from 2 to 9 stops at 9, since the cursor has
    // not entered the second word. Past the end of "last", the range runs from the text's end at 4
    // to the cursor at 9.
    const std::vector<Row> rows = {
        {"no selection", Caret(1, 2), Sn(kSelectNone, 1, 2, 1, 2)},
        {"stream on its anchor", Sel(1, 2, 1, 2, kSelectStream), Sn(kSelectNone, 1, 2, 1, 2)},
        {"stream backwards over lines", Sel(1, 2, 3, 5, kSelectStream),
         Sn(kSelectStream, 1, 2, 3, 5)},
        {"stream forwards over lines", Sel(3, 5, 1, 2, kSelectStream),
         Sn(kSelectStream, 1, 2, 3, 5)},
        {"stream on one line", Sel(0, 1, 0, 7, kSelectStream), Sn(kSelectStream, 0, 1, 0, 7)},
        {"stream over lines, later column first", Sel(3, 1, 1, 9, kSelectStream),
         Sn(kSelectStream, 1, 9, 3, 1)},
        {"column without width is lines", Sel(3, 4, 1, 4, kSelectColumn),
         Sn(kSelectLine, 1, 4, 3, 4)},
        {"column corners", Sel(1, 8, 3, 2, kSelectColumn), Sn(kSelectColumn, 1, 2, 3, 8)},
        {"column corners swapped", Sel(3, 2, 1, 8, kSelectColumn), Sn(kSelectColumn, 1, 2, 3, 8)},
        {"lines take the cursor column", Sel(1, 5, 3, 9, kSelectLine), Sn(kSelectLine, 1, 5, 3, 5)},
        {"lines on one line", Sel(2, 5, 2, 0, kSelectLine), Sn(kSelectLine, 2, 5, 2, 5)},
        {"word: a click inside", Sel(0, 4, 0, 4, kSelectWord), Sn(kSelectStream, 0, 0, 0, 8)},
        {"word: a click on its first character", Sel(0, 9, 0, 9, kSelectWord),
         Sn(kSelectStream, 0, 9, 0, 12)},
        {"word: a click on a single blank", Sel(1, 1, 1, 1, kSelectWord),
         Sn(kSelectStream, 1, 1, 1, 2)},
        {"word: dragged left from a first character", Sel(0, 2, 0, 9, kSelectWord),
         Sn(kSelectStream, 0, 0, 0, 12)},
        {"word: dragged right", Sel(0, 10, 0, 2, kSelectWord), Sn(kSelectStream, 0, 0, 0, 12)},
        {"word: dragged right to a word's start", Sel(0, 9, 0, 2, kSelectWord),
         Sn(kSelectStream, 0, 0, 0, 9)},
        {"word: over lines", Sel(3, 6, 0, 5, kSelectWord), Sn(kSelectStream, 0, 0, 3, 12)},
        {"word: an empty line is no selection", Sel(2, 0, 2, 0, kSelectWord),
         Sn(kSelectNone, 2, 0, 2, 0)},
        {"word: past the end of a line", Sel(4, 9, 4, 9, kSelectWord),
         Sn(kSelectStream, 4, 4, 4, 9)},
    };
    Ref<EditText> t = MakeText(text);
    ASSERT_TRUE(t);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(GetSelection(t.Get(), row.state), row.selection);
    }
    // Without a text a word selection reads as a stream.
    EXPECT_EQ(GetSelection(nullptr, Sel(0, 4, 0, 2, kSelectWord)),
              Sn(kSelectStream, 0, 2, 0, 4));
}

// Select all puts the cursor at the start of the text and the anchor at its end, so the anchor
// carries the end position being tested.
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
