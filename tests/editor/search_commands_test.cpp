// Search and replace through the headless view: stepping forward and back
// with the skip-current-match rule, case and whole words, patterns with
// trailing spaces, Replace and ReplaceSearch stepping, ReplaceAll counts in
// both directions, the Find request and the option texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/command_table.h"
#include "editor/edit_view.h"
#include "editor/search_commands.h"
#include "editor/searching.h"
#include "foundation/progress.h"
#include "foundation/strings.h"
#include "foundation/text_encoding.h"
#include "tests/editor/command_rows.h"
#include "tests/editor/cursor_support.h"
#include "tests/support/recording_tracker.h"

namespace tsl {
namespace {

using test::Caret;
using test::CommandRow;
using test::Sel;

using Strings = std::vector<std::string>;

// Adds two helpers to the command fixture: one runs a command to its end, the other reads back the
// newest status text. Cursor states are written as two line and column pairs plus a selection
// mode. A match found forward lists its start first, one found backward lists its end first.
class SearchTest : public test::CommandFixture {
protected:
    // Queues the command, runs the queue and returns the state after it.
    CursorState Step(const test::Commands& c)
    {
        // EXPECT is used here because the ASSERT macros return without a value and so do not
        // compile in a function that returns a state.
        EXPECT_TRUE(test::QueueCommand(edit, c));
        EXPECT_TRUE(view->RunUntilIdle());
        return State();
    }
    // Searches the view's recorded calls from the newest to the oldest, so an earlier status
    // cannot hide a later one. The 14 is the length of "SetStatusText(" and the 15 also counts the
    // closing parenthesis: "SetStatusText(search failed)" has 28 characters, so 13 are kept,
    // "search failed".
    std::string LastStatus() const
    {
        for (auto it = view->calls.rbegin(); it != view->calls.rend(); ++it)
            if (it->rfind("SetStatusText(", 0) == 0)
                return it->substr(14, it->size() - 15);
        // An empty result can mean that no status was recorded or that the last one was empty; the
        // tests do not tell these apart.
        return "";
    }
};

TEST_F(SearchTest, SteppingForwardAndBack)
{
    struct Row {
        const char* name;
        std::string text;
        CursorState from;
        test::Commands command;
        std::vector<CursorState> steps;  // the state after each repetition
    };
    const std::vector<Row> rows = {
        {"forward, ignoring case by default", "foo bar foo\nFOO", Caret(0, 0),
         {"Search", {"foo"}},
         {Sel(0, 0, 0, 3, 1), Sel(0, 8, 0, 11, 1), Sel(1, 0, 1, 3, 1), Caret(1, 1)}},
        {"backward", "foo bar foo\nFOO", Caret(1, 3), {"SearchReverse", {"foo"}},
         {Sel(1, 3, 1, 0, 1), Sel(0, 11, 0, 8, 1), Sel(0, 3, 0, 0, 1), Caret(0, 2)}},
        {"case counts without i", "foo bar FOO", Caret(0, 0), {"Search", {"FOO", ""}},
         {Sel(0, 8, 0, 11, 1), Caret(0, 9)}},
        {"whole words", "concatenate cat_s (cat) cat.", Caret(0, 0), {"Search", {"cat", "w"}},
         {Sel(0, 19, 0, 22, 1), Sel(0, 24, 0, 27, 1), Caret(0, 25)}},
        {"trailing spaces match virtual space", "ax\nx y", Caret(0, 0), {"Search", {"x "}},
         {Sel(0, 1, 0, 3, 1), Sel(1, 0, 1, 2, 1), Caret(1, 1)}},
        {"tabs read as spaces", "a\tb", Caret(0, 0), {"Search", {"\t"}}, {Caret(0, 0)}},
        {"the reverse option reverses Search", "ab ab", Caret(0, 5), {"Search", {"ab", "r"}},
         {Sel(0, 5, 0, 3, 1), Sel(0, 2, 0, 0, 1), Caret(0, 1)}},
        {"reverse from column 0 does not wrap to the line's end", "xx\nab xx",
         Sel(1, 0, 0, 1, kSelectStream), {"SearchReverse", {"xx"}}, {Sel(0, 2, 0, 0, 1)}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(row.text, row.from);
        for (std::size_t i = 0; i < row.steps.size(); ++i) {
            SCOPED_TRACE("step " + std::to_string(i));
            // Repetitions use the stored search state.
            test::Commands c = row.command;
            if (i > 0)
                c.args.clear();
            EXPECT_EQ(Step(c), row.steps[i]);
        }
        // The last step of each row fails: the status says so.
        EXPECT_EQ(LastStatus(), row.steps.back().mode == kSelectNone ? "search failed" : "");
    }
}

TEST_F(SearchTest, AFailedSearchFlushesWhatWasTypedAhead)
{
    Start("abc", Caret(0, 0));
    // Both commands are queued before the queue runs, so the Insert is still waiting when the
    // search fails. Running them one by one through Step would leave nothing to flush.
    ASSERT_TRUE(test::QueueCommand(edit, {"Search", {"zz"}}));
    ASSERT_TRUE(test::QueueCommand(edit, {"Insert", {"q"}}));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), "abc");
    EXPECT_EQ(LastStatus(), "search failed");
    EXPECT_EQ(view->errors, Strings{});
}

TEST_F(SearchTest, ACancelledSearchSaysNothingAndMovesNothing)
{
    std::string text(3000, 'a');
    for (int i = 0; i < 12; ++i)
        text += "\n" + std::string(3000, 'a');
    Start(text, Sel(0, 5, 0, 2, kSelectStream));
    // The search is cancelled at once.
    test::RecordingTracker cancel(0);
    edit->Search().SetOptions(0);
    // The pattern occurs nowhere in the text, so a search that ran to its end would report "search
    // failed". That is what makes the empty status below a proof of the cancel.
    BoundedCopy(edit->Search().search, sizeof edit->Search().search, "zz");
    // SaveFile only serves as a carrier: its scripted body runs the real search inside the queue,
    // with the cancelling tracker in force for that call alone.
    view->ScriptCommand("SaveFile", [&](const CommandContext& context) {
        ScopedTracker scope(&cancel);
        commands::Search(context);
    });
    ASSERT_TRUE(edit->Queue(FindCommand("SaveFile")));
    ASSERT_TRUE(view->RunUntilIdle());
    // The selection survives a cancel, while a search that fails would have turned it into a
    // caret.
    EXPECT_EQ(State(), Sel(0, 5, 0, 2, kSelectStream));
    EXPECT_EQ(LastStatus(), "");
}

TEST_F(SearchTest, ReplaceAndReplaceSearch)
{
    Start("foo foo foo\nfoo", Caret(0, 0));
    EXPECT_EQ(Step({"Search", {"foo"}}), Sel(0, 0, 0, 3, 1));
    // Replaces the selected match, then searches on in the changed text: "foo" became the shorter
    // "xy", so the next match starts at column 3 instead of 4.
    EXPECT_EQ(Step({"ReplaceSearch", {"xy"}}), Sel(0, 3, 0, 6, 1));
    EXPECT_EQ(Bytes(), "xy foo foo\nfoo");
    EXPECT_EQ(Step({"ReplaceSearch"}), Sel(0, 6, 0, 9, 1));
    EXPECT_EQ(Step({"ReplaceSearch"}), Sel(1, 0, 1, 3, 1));
    // Replace does not search on. It selects the two columns it inserted, listed from their end to
    // their start.
    EXPECT_EQ(Step({"Replace"}), Sel(1, 2, 1, 0, 1));
    EXPECT_EQ(Bytes(), "xy xy xy\nxy");
}

TEST_F(SearchTest, ReplaceSearchReverseStepsBack)
{
    Start("foo foo foo", Caret(0, 11));
    EXPECT_EQ(Step({"SearchReverse", {"foo"}}), Sel(0, 11, 0, 8, 1));
    // Going backward, the shorter replacement lies to the right of what is still to be searched,
    // so the next matches keep their original columns, 4 to 7 and then 0 to 3.
    EXPECT_EQ(Step({"ReplaceSearchReverse", {"Q"}}), Sel(0, 7, 0, 4, 1));
    EXPECT_EQ(Step({"ReplaceSearchReverse"}), Sel(0, 3, 0, 0, 1));
    EXPECT_EQ(Bytes(), "foo Q Q");
    // With the reverse option the replacement is selected from its end.
    EXPECT_EQ(Step({"Replace", {"Z", "ir"}}), Sel(0, 0, 0, 1, 1));
    EXPECT_EQ(Bytes(), "Z Q Q");
    // Each replacement is an undo step of its own.
    EXPECT_EQ(Step({"Undo"}), Sel(0, 3, 0, 0, 1));
    EXPECT_EQ(Bytes(), "foo Q Q");
}

TEST_F(SearchTest, ReplaceSelectsWhatWasInserted)
{
    struct Row {
        const char* name;
        std::string text;
        CursorState selection;
        const char* replacement;
        std::string after;
        CursorState selected;
    };
    // Columns count what is displayed, not bytes: the tab put in at column 1 reaches to column 4.
    // A line break ends the selection at column 0 of the next line, and an empty replacement
    // leaves a selection of no width rather than a caret.
    const std::vector<Row> rows = {
        {"a tab", "xfoo y", Sel(0, 1, 0, 4, 1), "\t", "x\t y", Sel(0, 4, 0, 1, 1)},
        {"a line break", "a\nxfooy", Sel(1, 4, 1, 1, 1), "\n", "a\nx\ny", Sel(2, 0, 1, 1, 1)},
        {"longer", "xfoo y", Sel(0, 1, 0, 4, 1), "abcdef", "xabcdef y", Sel(0, 7, 0, 1, 1)},
        {"empty", "xfoo y", Sel(0, 1, 0, 4, 1), "", "x y", Sel(0, 1, 0, 1, 1)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(row.text, row.selection);
        EXPECT_EQ(Step({"Replace", {row.replacement}}), row.selected);
        EXPECT_EQ(Bytes(), row.after);
    }
}

TEST_F(SearchTest, ReplaceWithoutAStreamSelectionFailsSilently)
{
    // The third state is a stream selection, but it spans two lines, and it is refused like the
    // caret and the line selection.
    for (const CursorState& s : {Caret(0, 1), Sel(1, 1, 0, 1, kSelectLine),
                                 Sel(1, 2, 0, 1, kSelectStream)}) {
        Start("foo\nfoo", s);
        ASSERT_TRUE(test::QueueCommand(edit, {"ReplaceSearch", {"x"}}));
        // The queued Insert must be dropped with the failed replace; otherwise a "q" would show up
        // in the text.
        ASSERT_TRUE(test::QueueCommand(edit, {"Insert", {"q"}}));
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Bytes(), "foo\nfoo");
        EXPECT_EQ(view->errors, Strings{});
        EXPECT_EQ(State(), s);
    }
}

TEST_F(SearchTest, ReplaceAllCountsBothWays)
{
    struct Row {
        const char* name;
        CursorState from;
        const char* options;
        std::string after;
        std::string status;
        CursorState to;
    };
    const std::string text = "foo a foo\nfoo foo";
    // Forward takes the matches that start at or after the position, backward those that end at or
    // before it. A selection counts from its earlier end going forward and its later end going
    // backward, whichever is listed first. Replacing the match before Caret(1, 3) adds three
    // characters, which moves the caret to column 6.
    const std::vector<Row> rows = {
        {"forward from the middle", Caret(0, 3), "i", "foo a amount\namount amount",
         "3 change(s) made", Caret(0, 3)},
        {"backward from the middle", Caret(1, 3), "ir", "amount a amount\namount foo",
         "3 change(s) made", Caret(1, 6)},
        {"from a selection's start", Sel(1, 4, 0, 6, 1), "", "foo a amount\namount amount",
         "3 change(s) made", Caret(0, 6)},
        {"backward from a selection's end", Sel(0, 6, 1, 3, 1), "r",
         "amount a amount\namount foo", "3 change(s) made", Caret(1, 6)},
        {"nothing to replace", Caret(1, 17), "", text, "0 change(s) made", Caret(1, 17)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Start(text, row.from);
        EXPECT_EQ(Step({"ReplaceAll", {"foo", "amount", row.options}}), row.to);
        EXPECT_EQ(Bytes(), row.after);
        EXPECT_EQ(LastStatus(), row.status);
    }
}

TEST_F(SearchTest, FindQueuesByItsBitsAndKeepsOnlySearchBits)
{
    struct Row {
        std::uint32_t bits;
        Strings queued;
        std::uint32_t kept;
    };
    // Bits 0x01, 0x02 and 0x04 become the option letters i, w and r. Bit 0x08 queues a Replace
    // followed by a Search, and 0x18 a ReplaceAll; neither 0x08 nor 0x10 may remain in the stored
    // options.
    const std::vector<Row> rows = {
        {0x01, {"Search|foo|i"}, 0x01},
        {0x06, {"Search|foo|wr"}, 0x06},
        {0x08 | 0x02, {"Replace|bar|w", "Search|foo|w"}, 0x02},
        {0x18 | 0x05, {"ReplaceAll|foo|bar|ir"}, 0x05},
    };
    for (const Row& row : rows) {
        Start("text", Caret(0, 0));
        // The three commands are replaced by empty bodies, so the options and texts checked below
        // are those that Find itself stored.
        view->ScriptCommand("Search", [](const CommandContext&) {});
        view->ScriptCommand("Replace", [](const CommandContext&) {});
        view->ScriptCommand("ReplaceAll", [](const CommandContext&) {});
        edit->Find("foo", "bar", row.bits);
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(view->ran, row.queued);
        EXPECT_EQ(edit->Search().options, row.kept);
        EXPECT_STREQ(edit->Search().search, "foo");
        EXPECT_STREQ(edit->Search().replace, "bar");
    }
}

TEST_F(SearchTest, ReplaceAllFromFindKeepsItsOptionsWithLongTexts)
{
    // Both texts have the greatest length that is kept. If the option letter were lost behind
    // them, the replace would run forward from (1, 5) and change the last line instead of the
    // first.
    const std::string search(299, 'a');
    const std::string replacement(299, 'b');
    const std::string text = search + "\n" + search + "\n" + search;
    Start(text, Caret(1, 5));
    // Reverse: only the match before the cursor's position is replaced.
    edit->Find(search.c_str(), replacement.c_str(), 0x18 | 0x04);
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Bytes(), replacement + "\n" + search + "\n" + search);
    EXPECT_EQ(LastStatus(), "1 change(s) made");
    // Texts beyond the limit are cut.
    edit->Find(std::string(400, 'c').c_str(), "", 0);
    EXPECT_EQ(std::string(edit->Search().search), std::string(299, 'c'));
}

TEST_F(SearchTest, AUtf8FrontEndCutsLongTextsAtCharacters)
{
    Start("x", Caret(0, 0));
    // 中 on bytes 298 to 300: the cut at 299 bytes would split it.
    const std::string text = std::string(298, 'a') + "\xE4\xB8\xAD";
    for (const bool utf8 : {false, true}) {
        SetFrontEndUsesUtf8(utf8);
        edit->Find(text.c_str(), text.c_str(), 0);
        // Without UTF-8 the cut is by bytes and keeps the first byte of the character; with it the
        // whole character goes, leaving 298 bytes.
        const std::string kept = utf8 ? std::string(298, 'a') : text.substr(0, 299);
        EXPECT_EQ(std::string(edit->Search().search), kept) << utf8;
        EXPECT_EQ(std::string(edit->Search().replace), kept) << utf8;
    }
    // The checks in the loop are EXPECTs, so a mismatch does not return early and this reset is
    // still reached.
    SetFrontEndUsesUtf8(false);
}

TEST_F(SearchTest, ToggleIgnoreCaseAndQuerySearch)
{
    Start("x", Caret(0, 0));
    ASSERT_TRUE(test::QueueCommand(edit, {"ToggleSearchIgnoreCase"}));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(LastStatus(), "search/replace case sensitive");
    EXPECT_STREQ(edit->Search().option_text, "");
    // Option letters are read in either case, and they replace the stored options as a whole: "Wr"
    // gives 0x02 | 0x04.
    ASSERT_TRUE(test::QueueCommand(edit, {"Search", {"x", "Wr"}}));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(edit->Search().options, 0x06u);
    ASSERT_TRUE(test::QueueCommand(edit, {"ToggleSearchIgnoreCase"}));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(LastStatus(), "search/replace case insensitive");
    // The text is built from the bits in a fixed order, so the letters given as "Wr" come back as
    // "iwr".
    EXPECT_STREQ(edit->Search().option_text, "iwr");
    ASSERT_TRUE(test::QueueCommand(edit, {"QuerySearch"}));
    // The queue is not run here: the dialog is expected as soon as the command is queued. The 7 is
    // the three option bits together, and the empty field is the replacement.
    EXPECT_EQ(view->calls.back(), "FindDialog(x,,7)");
}

}  // namespace
}  // namespace tsl
