// Editing, movement and clipboard commands through the headless view: each
// row gives the text, the cursor state and caret shape, a run of queued
// commands, and the bytes and cursor state after them (undo merging shows
// in rows that end with Undo or Redo).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command_table.h"
#include "editor/edit_text.h"
#include "editor/edit_view.h"
#include "editor/key_codes.h"
#include "editor/pasted_text.h"
#include "tests/editor/command_rows.h"
#include "tests/editor/cursor_support.h"
#include "tests/editor/edit_text_support.h"
#include "tests/support/page_drought.h"

namespace tsl {
namespace {

using test::Caret;
using test::CommandRow;
using test::Commands;
using test::Sel;

// Runs the editor's queued commands through a headless view and compares the bytes, cursor,
// selection and command list they leave. Tables go to CheckCommandRows; the fixture tests set text
// and cursor with Start, queue a command, mouse event or paste, and let the worker finish with
// RunUntilIdle before they read State, Bytes or view->ran. Reading earlier would show the state
// before the command; only the dialog and scroll calls are checked straight after Queue. Lines and
// columns count from zero, and Sel takes the cursor first, then the anchor. The shared sample has
// three lines of seven columns separated by line feeds.
const std::string kText = "abc def\nghi jkl\nmno pqr";

// Typing and deleting join into one undo step until a cursor move, a line deletion or an edit that
// changes nothing comes between. Undo restores the step's starting cursor too: after "abc",
// MoveLeft and "d" the text is "abdc", and one Undo leaves "abc" with the cursor at column 2.
TEST(EditCommands, UndoMerging)
{
    // The rows about unchanged edits rest on blanks at a line's end not being stored. From "x"
    // with the cursor at column 1, "a" gives "xa", the blank changes no byte but moves the cursor
    // to 3, and "b" gives "xa b". Undo takes back only "b", so the cursor returns to 3, not 1. In
    // the virtual space row the second Backspace merely steps from column 5 to 4, and "b" starts a
    // new step there.
    test::CheckCommandRows({
        {"typing then one undo", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"Insert", {"b"}}, {"Insert", {"c"}}, {"Undo"}}, "", Caret(0, 0)},
        {"typing, a move, typing: the last run goes", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"Insert", {"b"}}, {"Insert", {"c"}}, {"MoveLeft"},
          {"Insert", {"d"}}, {"Undo"}},
         "abc", Caret(0, 2)},
        {"two undos take both runs", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"Insert", {"b"}}, {"Insert", {"c"}}, {"MoveLeft"},
          {"Insert", {"d"}}, {"Undo"}, {"Undo"}},
         "", Caret(0, 0)},
        {"a run of deletes is one step", "abcdef", Caret(0, 1),
         {{"Delete"}, {"Delete"}, {"Delete"}, {"Undo"}}, "abcdef", Caret(0, 1)},
        {"a run of backspaces is one step", "abcdef", Caret(0, 5),
         {{"Backspace"}, {"Backspace"}, {"Backspace"}, {"Undo"}}, "abcdef", Caret(0, 5)},
        {"typing and backspaces merge", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"Insert", {"b"}}, {"Backspace"}, {"Insert", {"c"}}, {"Undo"}}, "",
         Caret(0, 0)},
        {"a delete of a line is a step of its own", kText, Caret(1, 1),
         {{"Insert", {"x"}}, {"DeleteLine"}, {"Undo"}}, "abc def\ngxhi jkl\nmno pqr", Caret(1, 2)},
        {"an edit that changed nothing does not merge the next", "x", Caret(0, 1),
         {{"Insert", {"a"}}, {"Insert", {" "}}, {"Insert", {"b"}}, {"Undo"}}, "xa", Caret(0, 3)},
        {"a backspace in virtual space does not merge the next", "xy", Caret(0, 5),
         {{"Insert", {"a"}}, {"Backspace"}, {"Backspace"}, {"Insert", {"b"}}, {"Undo"}}, "xy",
         Caret(0, 4)},
        {"undo then redo", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"Insert", {"b"}}, {"Undo"}, {"Redo"}}, "ab", Caret(0, 2)},
        {"undo, typing: redo does nothing", "", Caret(0, 0),
         {{"Insert", {"a"}}, {"MoveLeft"}, {"Insert", {"b"}}, {"Undo"}, {"Insert", {"c"}},
          {"Redo"}},
         "ca", Caret(0, 1)},
        {"undo restores a selection", kText, Sel(0, 1, 0, 5, kSelectStream),
         {{"Delete"}, {"Undo"}}, kText, Sel(0, 1, 0, 5, kSelectStream)},
        {"undo with nothing to undo moves nothing", kText, Caret(1, 2), {{"Undo"}}, kText,
         Caret(1, 2)},
    });
}

TEST(EditCommands, EditsThroughTheView)
{
    test::CheckCommandRows({
        {"insert moves the cursor after a tab", kText, Caret(0, 1), {{"Insert", {"\tz"}}},
         "a\tzbc def\nghi jkl\nmno pqr", Caret(0, 5)},
        {"overwrite mode", kText, Caret(0, 1), {{"Overwrite", {"XY"}}},
         "aXY def\nghi jkl\nmno pqr", Caret(0, 3)},
        {"overwrite in a column block takes the first line", kText,
         Sel(1, 4, 0, 2, kSelectColumn), {{"Overwrite", {"P\nQ"}}}, "abP def\nghP jkl\nmno pqr",
         Sel(1, 4, 0, 3, kSelectColumn)},
        {"backspace in overwrite mode", kText, Caret(0, 2), {{"Backspace"}},
         "a c def\nghi jkl\nmno pqr", Caret(0, 1), kCaretOverwrite},
        {"insert on the lines of a column block", kText, Sel(1, 4, 0, 2, kSelectColumn),
         {{"Insert", {"p\nq"}}}, "abpc def\nghpi jkl\nmno pqr", Sel(1, 5, 0, 3, kSelectColumn)},
        {"new line", "  x", Caret(0, 1), {{"NewLine"}, {"Insert", {"y"}}}, "  x\r\n  y",
         Caret(1, 3)},
        {"split line", "    foo bar", Caret(0, 8), {{"SplitLine"}}, "    foo\r\n\tbar",
         Caret(1, 4)},
        {"unindent without a selection", "    abc", Caret(0, 4), {{"Unindent"}}, "abc",
         Caret(0, 0)},
        {"indent a stream selection as lines", kText, Sel(2, 0, 0, 2, kSelectStream),
         {{"Indent"}}, "\tabc def\n\tghi jkl\nmno pqr", Sel(1, 0, 0, 0, kSelectLine)},
        {"delete in virtual space leaves the text unmodified", kText, Caret(2, 12),
         {{"Delete"}, {"DeleteEndOfLine"}, {"DeleteWord"}}, kText, Caret(2, 12)},
        {"select all and delete", "ab\ncd  ", Caret(1, 1), {{"SelectAll"}, {"Delete"}}, "",
         Caret(0, 0), kCaretInsert, test::kKeep},
        {"copy then paste lines", kText, Caret(1, 2), {{"Copy"}, {"MoveDown"}, {"Paste"}},
         "abc def\nghi jkl\nghi jkl\nmno pqr", Sel(2, 0, 2, 0, kSelectLine)},
        {"cut a word selection then paste it back", kText, Sel(0, 5, 0, 5, kSelectWord),
         {{"Cut"}, {"MoveHome"}, {"Paste"}}, "defabc\nghi jkl\nmno pqr",
         Sel(0, 0, 0, 3, kSelectStream)},
        {"copy append of lines", kText, Caret(0, 0),
         {{"Copy"}, {"MoveDown"}, {"MoveDown"}, {"CopyAppend"}, {"MoveTop"}, {"Paste"}},
         "abc def\nmno pqr\nabc def\nghi jkl\nmno pqr", Sel(0, 0, 1, 0, kSelectLine)},
        {"clip then paste", kText, Caret(0, 3), {{"Clip", {"XY"}}, {"Paste"}},
         "abcXY def\nghi jkl\nmno pqr", Sel(0, 3, 0, 5, kSelectStream)},
        {"a cursor left past the text by another view edits the last line", kText, Caret(9, 2),
         {{"Delete"}, {"MoveLeft"}, {"Insert", {"x"}}}, "abc def\nghi jkl\nmxn pqr", Caret(2, 2)},
        {"clip without an argument keeps the clipboard", kText, Caret(0, 3),
         {{"Clip", {"Q"}}, {"Clip"}, {"Paste"}}, "abcQ def\nghi jkl\nmno pqr",
         Sel(0, 3, 0, 4, kSelectStream)},
    });
}

TEST(EditCommands, MovesAndSelections)
{
    // MoveEnd stops at column 7, the end of "ghi jkl", and MoveRight goes on to 8, since the
    // cursor may stand past the text. SelectAll puts the cursor at the start and the anchor at the
    // end, here (1,4) because the trailing blanks count. An argument such as "1e3" is refused as a
    // whole.
    test::CheckCommandRows({
        {"plain moves", kText, Caret(0, 0), {{"MoveDown"}, {"MoveEnd"}, {"MoveRight"}}, kText,
         Caret(1, 8)},
        {"selecting moves extend", kText, Caret(0, 1),
         {{"MoveSelectRight"}, {"MoveSelectDown"}}, kText, Sel(1, 2, 0, 1, kSelectStream)},
        {"a plain move drops the selection", kText, Caret(0, 1),
         {{"MoveSelectRight"}, {"MoveLeft"}}, kText, Caret(0, 1)},
        {"a sticky selection extends with plain keys' selecting forms", kText, Caret(0, 1),
         {{"SelectStreamSticky"}, {"MoveSelectRight"}, {"MoveSelectRight"}}, kText,
         Sel(0, 3, 0, 1, kSelectStream)},
        {"select line then unselect", kText, Caret(1, 2), {{"SelectLine"}, {"Unselect"}}, kText,
         Caret(1, 2)},
        {"select column then move", kText, Caret(0, 1), {{"SelectColumn"}, {"MoveSelectDown"}},
         kText, Sel(1, 1, 0, 1, kSelectColumn)},
        {"go to a line", kText, Caret(0, 0), {{"MoveAbsLock", {"2"}}}, kText, Caret(2, 0)},
        {"page down by the view's page", test::Lines(50), Caret(3, 0), {{"MovePageDown"}},
         test::Lines(50), Caret(23, 0)},
        {"select all keeps the last line's blanks", "ab\ncd  ", Caret(1, 1), {{"SelectAll"}},
         "ab\ncd  ", Sel(0, 0, 1, 4, kSelectStream)},
        {"arguments that are not numbers do nothing", kText, Caret(1, 1),
         {{"MoveRel", {"x"}}, {"MoveAbs", {"1e3"}}}, kText, Caret(1, 1)},
    });
}

// The view state is read and written by the tests through the headless
// view; mouse events are the front end's calls.
class MouseTest : public test::CommandFixture {};

// An idle click is queued as a distance from the cursor: from (0,1) to (2,5) is 2 lines and 4
// columns. A macro therefore repeats the step from wherever the cursor stands at replay instead of
// jumping to a fixed place.
TEST_F(MouseTest, ClicksBecomeMovesThatMacrosReplay)
{
    Start(kText, Caret(0, 1));
    edit->MouseEvent({test::P(2, 5), 0});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(view->ran.back(), "MoveRel|2|4");
    EXPECT_EQ(State(), Caret(2, 5));

    // Shift+click extends; a plain click drops the selection.
    edit->MouseEvent({test::P(0, 2), kKeyShift});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(view->ran.back(), "MoveSelectRel|-2|-3");
    EXPECT_EQ(State(), Sel(0, 2, 2, 5, kSelectStream));
    edit->MouseEvent({test::P(1, 1), 0});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(State(), Caret(1, 1));
}

// Control and a double click mean the same, a word selection. A drag or Shift alone extends the
// selection, but Shift with a double click, Control or Alt moves plainly first and then starts a
// column or line selection, so the former anchor plays no part.
TEST_F(MouseTest, DecisionTable)
{
    struct Row {
        const char* name;
        std::uint32_t flags;
        std::vector<std::string> queued;
    };
    const std::vector<Row> rows = {
        {"plain", 0, {"MoveRel|1|1"}},
        {"drag", kMouseDrag, {"MoveSelectRel|1|1"}},
        {"control", kKeyControl, {"MoveRel|1|1", "SelectWord"}},
        {"double", kMouseDoubleClick, {"MoveRel|1|1", "SelectWord"}},
        {"alt", kKeyAlt, {"MoveRel|1|1", "SelectColumn"}},
        {"shift", kKeyShift, {"MoveSelectRel|1|1"}},
        {"shift double", kKeyShift | kMouseDoubleClick, {"MoveRel|1|1", "SelectColumn"}},
        {"shift control", kKeyShift | kKeyControl, {"MoveRel|1|1", "SelectLine"}},
        {"shift alt", kKeyShift | kKeyAlt, {"MoveRel|1|1", "SelectLine"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(kText, Caret(0, 1));
        edit->MouseEvent({test::P(1, 2), row.flags});
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(view->ran, row.queued);
    }
}

TEST_F(MouseTest, DoubleClickSelectsTheWordAndBusyClicksAreAbsolute)
{
    Start("foo_bar2 baz", Caret(0, 0));
    edit->MouseEvent({test::P(0, 9), kMouseDoubleClick});
    ASSERT_TRUE(view->RunUntilIdle());
    Range range;
    EXPECT_EQ(edit->GetSelection(&range), kSelectStream);
    EXPECT_EQ(range, (Range{test::P(0, 9), test::P(0, 12)}));

    // While a command runs the click is queued with absolute numbers.
    view->ScriptCommand("SaveFile", [this](const CommandContext&) {
        // The click arrives inside a running command, with the cursor still at column 9. A queued
        // distance of -6 would miss if the cursor moved before its turn, so the target itself is
        // queued.
        edit->MouseEvent({test::P(0, 3), kMouseDoubleClick});
    });
    ASSERT_TRUE(edit->Queue(FindCommand("SaveFile")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(view->ran[view->ran.size() - 2], "MoveAbs|0|3");
    EXPECT_EQ(edit->GetSelection(&range), kSelectStream);
    EXPECT_EQ(range, (Range{test::P(0, 0), test::P(0, 8)}));
}

TEST_F(MouseTest, StickyShiftAndStickySelectionCountAsShift)
{
    Start(kText, Caret(0, 1));
    ASSERT_TRUE(edit->Queue(FindCommand("SelectStreamSticky")));
    ASSERT_TRUE(view->RunUntilIdle());
    edit->MouseEvent({test::P(1, 3), 0});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(State(), Sel(1, 3, 0, 1, kSelectStream));

    Start(kText, Caret(0, 1));
    ASSERT_TRUE(edit->Queue(FindCommand("SelectColumnSticky")));
    ASSERT_TRUE(view->RunUntilIdle());
    edit->MouseEvent({test::P(2, 4), kMouseDrag});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(State(), Sel(2, 4, 0, 1, kSelectColumn));

    Start(kText, Caret(0, 1));
    edit->Keys().AddSticky(kKeyShift);
    edit->MouseEvent({test::P(0, 4), 0});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(State(), Sel(0, 4, 0, 1, kSelectStream));
    // One click uses up the sticky Shift; if the bit stayed, the next plain click would extend the
    // selection as well.
    EXPECT_EQ(edit->Keys().Sticky() & kKeyShift, 0u);
}

// The word is selected with the cursor on the anchor; the view must still
// repaint its line, or the selection stays unseen until the next repaint.
TEST_F(MouseTest, AWordSelectedByAClickRepaintsItsLine)
{
    for (const std::uint32_t state : {kMouseDoubleClick, kKeyControl}) {
        SCOPED_TRACE(state);
        Start(kText, Caret(2, 0));
        view->repaints.clear();
        edit->MouseEvent({test::P(0, 5), state});
        ASSERT_TRUE(view->RunUntilIdle());
        ASSERT_EQ(view->Mode(), kSelectWord);
        bool repainted = false;
        for (const LineSpan& span : view->repaints)
            repainted = repainted || (span.first <= Line{0} && Line{0} <= span.last);
        EXPECT_TRUE(repainted);
    }
}

TEST_F(MouseTest, GotoLineLandsOnTheFirstNonBlank)
{
    Start("a\n\t  b\nc", Caret(0, 0));
    edit->GotoLine(Line{1});
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(State(), Caret(1, 6));
    // There is no wait here: the dialog must have been asked for by the time Queue returns. It
    // gets the current line counted from zero.
    ASSERT_TRUE(edit->Queue(FindCommand("QueryGoto")));
    EXPECT_EQ(view->calls.back(), "GotoLineDialog(1)");
}

TEST_F(MouseTest, ScrollCommandsNeverMoveTheCursor)
{
    Start(test::Lines(100), Caret(5, 2));
    view->SetPageLines(7);
    for (const char* name : {"ScrollUp", "ScrollDown", "ScrollLeft", "ScrollRight", "ScrollHome",
                             "ScrollEnd", "ScrollPageUp", "ScrollPageDown", "ScrollCursorTop",
                             "ScrollCursorCenter", "ScrollCursorBottom"})
        ASSERT_TRUE(edit->Queue(FindCommand(name)));
    // Home and End pass the extreme 64-bit values instead of a distance worked out from the text,
    // so a view that adds them to its position has to clamp without overflowing.
    const std::vector<std::string> expected = {
        "Scroll(-1,0)", "Scroll(1,0)", "Scroll(0,-10)", "Scroll(0,10)",
        "Scroll(" + std::to_string(INT64_MIN) + ",0)",
        "Scroll(" + std::to_string(INT64_MAX) + ",0)", "Scroll(-7,0)", "Scroll(7,0)",
        "ScrollCursorToTop", "ScrollCursorToCenter", "ScrollCursorToBottom"};
    EXPECT_EQ(view->calls, expected);
    EXPECT_EQ(State(), Caret(5, 2));
}

class PasteTest : public test::CommandFixture {};

TEST_F(PasteTest, PastedTextIsInsertedAsOneUndoStep)
{
    Start("ab", Caret(0, 1));
    ASSERT_TRUE(edit->Queue(FindCommand("Insert"), "q"));
    const std::string pasted = "X\r\nY\rZ\n\tw";
    ASSERT_TRUE(QueuePastedText(edit, pasted.data(), pasted.size()));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "aqX\r\nY\r\nZ\r\n\twb");
    EXPECT_EQ(State(), Caret(3, 5));
    // Neighbouring inserts would normally merge, yet this Undo must stop at the "q" typed just
    // before: a paste is kept apart from the typing around it.
    ASSERT_TRUE(edit->Queue(FindCommand("Undo")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "aqb");
    EXPECT_EQ(State(), Caret(0, 2));
}

TEST_F(PasteTest, LongPastesGoInChunksThatKeepLineBreaksWhole)
{
    Start("", Caret(0, 0));
    std::string pasted;
    // The forty lines of 39 bytes give chunk ends a chance to fall on a line break, and the 2000
    // bytes after them offer no break at which a chunk could end.
    for (int i = 0; i < 40; ++i)
        pasted += std::string(37, static_cast<char>('a' + i % 26)) + "\r\n";
    pasted += std::string(2000, 'z');
    ASSERT_TRUE(QueuePastedText(edit, pasted.data(), pasted.size()));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), pasted);
    for (const std::string& ran : view->ran) {
        EXPECT_LE(ran.size(), std::string("Insert|").size() + kPasteChunk + 2);
        EXPECT_NE(ran.back(), '\r') << "a line break was split";
    }
    ASSERT_TRUE(edit->Queue(FindCommand("Undo")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "");
}

TEST_F(PasteTest, IntoAColumnBlockOnlyTheFirstLine)
{
    Start("abc\ndef\nghi", Sel(1, 1, 0, 1, kSelectLine));
    const std::string pasted = "XY\nZ";
    ASSERT_TRUE(QueuePastedText(edit, pasted.data(), pasted.size()));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "aXYbc\ndXYef\nghi");
    EXPECT_EQ(State(), Sel(1, 3, 0, 3, kSelectLine));
}

TEST_F(PasteTest, PiecesOfOnePasteAreOneStepAndKeepTheirLineBreaks)
{
    Start("ab", Caret(0, 1));
    ASSERT_TRUE(edit->Queue(FindCommand("Insert"), "q"));
    // Line breaks are read across the pieces: the CR that ends "X\r" is not a break of its own
    // until the next byte is known, and the empty piece must not settle the CR after "Y", which
    // proves to be alone only when "Z" comes.
    PasteWriter writer(edit);
    ASSERT_TRUE(writer.Ok());
    // A carriage return + line feed split between two pieces is one break.
    for (const char* piece : {"X\r", "\nY\r", "", "Z"})
        ASSERT_TRUE(writer.Add(piece, std::string(piece).size()));
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "aqX\r\nY\r\nZb");
    ASSERT_TRUE(edit->Queue(FindCommand("Undo")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "aqb");
}

TEST_F(PasteTest, LineFeedDocumentsGetLineFeeds)
{
    // The separator already in the text decides, so the pasted CR LF shrinks to LF; keeping it
    // would leave mixed line ends.
    Start("a\nb", Caret(1, 1));
    const std::string pasted = "1\r\n2";
    ASSERT_TRUE(QueuePastedText(edit, pasted.data(), pasted.size()));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "a\nb1\n2");
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

class RefusedEditTest : public test::CommandFixture {};

TEST_F(RefusedEditTest, ARefusedEditFailsWithAMessageAndFlushesTypeAhead)
{
    Start(std::string(4 * 32768, 'a'), Caret(0, 40000));
    {
        // The shortage lasts only for this block. Both commands are queued before the worker runs,
        // so "y" is already waiting when the first edit is refused.
        test::PageDrought drought;
        ASSERT_TRUE(edit->Queue(FindCommand("Insert"), std::string(3000, 'x').c_str()));
        ASSERT_TRUE(edit->Queue(FindCommand("Insert"), "y"));
        ASSERT_TRUE(view->RunUntilIdle());
    }
    // The failure empties the queue, so "y" is missing from the list. Type-ahead meant to follow
    // the long insert is not applied to a text that lacks it.
    EXPECT_EQ(view->ran, (std::vector<std::string>{"Insert|" + std::string(3000, 'x')}));
    ASSERT_EQ(view->errors.size(), 1u);
    EXPECT_NE(view->errors[0].find("low memory"), std::string::npos) << view->errors[0];
    EXPECT_EQ(Bytes().find('y'), std::string::npos);
    // With memory back the next edit goes in.
    ASSERT_TRUE(edit->Queue(FindCommand("Insert"), "z"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_NE(Bytes().find('z'), std::string::npos);
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

class ModifiedTest : public test::CommandFixture {};

TEST_F(ModifiedTest, DeletionsInVirtualSpaceLeaveTheTextUnmodified)
{
    const std::string text = "abc  \nd";
    for (const char* command : {"Delete", "Backspace", "DeleteWord", "DeleteEndOfLine",
                                "BackspaceWord", "DeleteStartOfLine"}) {
        SCOPED_TRACE(command);
        Start(text, Caret(1, 9), test::kKeep);
        ASSERT_TRUE(edit->Queue(FindCommand(command)));
        ASSERT_TRUE(view->RunUntilIdle());
        if (std::string(command) == "DeleteStartOfLine") {
            // This one reaches back into the line's text.
            EXPECT_TRUE(view->Text()->IsModified());
            continue;
        }
        EXPECT_EQ(Bytes(), text);
        EXPECT_FALSE(view->Text()->IsModified());
    }
}

TEST_F(ModifiedTest, AReplayedReplaceAllKeepsItsOptions)
{
    const std::string search(299, 'a');
    const std::string replacement(299, 'b');
    const std::string line = search + " " + search;
    Start(line + "\n" + line, Caret(1, 300));
    ASSERT_TRUE(edit->Queue(FindCommand("QuickMacroRecord")));
    ASSERT_TRUE(edit->Queue(FindCommand("ReplaceAll"), search.c_str(), replacement.c_str(), "r"));
    // The command that began the recording also ends it and is not recorded itself: the count
    // below is 1, the ReplaceAll alone.
    ASSERT_TRUE(edit->Queue(FindCommand("QuickMacroRecord")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), replacement + " " + replacement + "\n" + replacement + " " + search);
    ASSERT_EQ(edit->QuickMacroCount(), 1u);

    // The replay on a fresh text goes backwards as well.
    ASSERT_TRUE(view->SetText(test::MakeText(line + "\n" + line)));
    Put(Caret(1, 300));
    edit->QueueCommand(FindCommand("QuickMacroPlay"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), replacement + " " + replacement + "\n" + replacement + " " + search);
}

}  // namespace
}  // namespace tsl
