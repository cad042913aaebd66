// EditView through the headless view: queue order, failure and Abort,
// sticky selections, quick macros, encoding limits and the settings.
#include "editor/edit_view.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config_store.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_view.h"

namespace tsl {
namespace {

using test::TestView;
using Strings = std::vector<std::string>;

// An unknown name is reported here with its spelling, but the null pointer is still returned to
// the caller.
const CommandRecord* Named(const char* name)
{
    const CommandRecord* record = FindCommand(name);
    EXPECT_NE(record, nullptr) << name;
    return record;
}

// A view whose tests end with Shutdown (the view and its EditView hold each
// other until then).
struct ViewFixture : ::testing::Test {
    void SetUp() override { Make(nullptr); }
    void TearDown() override
    {
        // The token is checked on both sides of Shutdown, because ending the view must hand it
        // back to this thread if it was given up meanwhile.
        EXPECT_TRUE(CallerHoldsToken()) << "the test thread holds the token";
        if (view)
            view->Shutdown();
        EXPECT_TRUE(CallerHoldsToken()) << "and still does after the EditView went";
    }
    // Can be called again inside a test to start over with other settings. The old view is shut
    // down first, and handlers scripted on it are gone, so a test has to script its own again. A
    // failed assertion here leaves only this method, not the test, which is why the callers' code
    // checks view before using it at the end.
    void Make(Configuration* config)
    {
        if (view)
            view->Shutdown();
        view = TestView::Create(config);
        ASSERT_TRUE(view);
        edit = view->edit_view.Get();
        // Gives these commands empty handlers, so they leave a trace in ran and do nothing else. A
        // test that needs more replaces the handler under the same name.
        for (const char* name : {"Insert", "Delete", "Unselect", "SelectStreamSticky", "SelectColumnSticky"})
            view->ScriptCommand(name, [](const CommandContext&) {});
    }
    // Waits, with the token given up, until `done` holds.
    bool Await(const std::function<bool()>& done)
    {
        // Gives up after 20000 waits of a millisecond, at least 20 seconds, so a condition that
        // never comes true fails the test instead of hanging it.
        for (int i = 0; i < 20000; ++i) {
            if (done())
                return true;
            // The queued commands need the token to run. Without this wait the condition could not
            // change while the loop is checking it.
            Wait(1);
        }
        return false;
    }
    Strings Ran() const { return view->ran; }

    Ref<TestView> view;
    // Borrowed from the current view; it must be fetched again after another Make and not used
    // after Shutdown.
    EditView* edit = nullptr;
};

using EditViewTest = ViewFixture;

// A long command: steps through a level until cancelled, waiting a
// millisecond (token given up) at each step.
struct LongCommand {
    int steps = 0;
    int total = 100000;
    // The failure flag is checked before every step and the token is given up only in Wait. A test
    // that sees steps above zero therefore knows the command is inside a wait or finished, and a
    // failure set at that moment stops it before the next count. The level is popped on the
    // cancelled path too.
    void operator()(const CommandContext&)
    {
        int level = progress::PushLevel(static_cast<std::uint64_t>(total));
        for (int i = 0; i < total && !progress::IsFailed(); ++i) {
            ++steps;
            progress::SetLevelPosition(level, static_cast<std::uint64_t>(i));
            Wait(1);
        }
        progress::PopLevel(level);
    }
};

TEST_F(EditViewTest, TypeAheadBehindASlowCommandRunsInOrder)
{
    LongCommand slow;
    slow.total = 50;
    // Passed by reference so that the test and the handler share one object; with a copy,
    // slow.steps would stay at 0 here and the wait below would time out.
    view->ScriptCommand("SaveFile", std::ref(slow));
    ASSERT_TRUE(edit->Queue(Named("SaveFile")));
    ASSERT_TRUE(Await([&] { return slow.steps > 0; }));
    // The slow command is between two steps: type ahead.
    for (const char* c : {"a", "b", "c"})
        ASSERT_TRUE(edit->Queue(Named("Insert"), c));
    EXPECT_GT(edit->PendingCount(), 0u);
    EXPECT_TRUE(edit->IsRunning());
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(slow.steps, 50);
    EXPECT_EQ(Ran(), (Strings{"SaveFile", "Insert|a", "Insert|b", "Insert|c"}));
    // The last progress report must be for level 0, which shows that the command's level was
    // closed again.
    EXPECT_EQ(view->progress_levels.back(), 0u);
}

// Fails a command in three ways, with a message, silently and for lack of memory, and expects the
// same flush each time. The difference lies in the errors shown: a plain cancel shows none.
TEST_F(EditViewTest, AFailingCommandFlushesEverythingBehindIt)
{
    struct Case {
        const char* name;
        std::function<void()> fail;
        Strings errors;
    };
    const Case cases[] = {
        {"error", [] { progress::ReportError("Delete", "no such thing"); }, {"Delete: no such thing"}},
        {"cancel", [] { progress::Fail(); }, {}},
        {"low memory", [] { progress::ReportLowMemory("editor\\test 1"); },
         {"editor\\test 1: Unable to complete operation due to low memory."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh view for each case, so ran and errors start empty and the failing handler of the
        // case before is gone.
        Make(nullptr);
        view->ScriptCommand("Delete", [&](const CommandContext&) { c.fail(); });
        // The null entry stands for the Delete command, so the queue holds Insert a, Delete,
        // Insert b and Insert c.
        for (const char* arg : std::initializer_list<const char*>{"a", nullptr, "b", "c"})
            ASSERT_TRUE(arg ? edit->Queue(Named("Insert"), arg) : edit->Queue(Named("Delete")));
        // This thread has held the token since the first Queue call, so nothing has run yet and
        // all four are still counted.
        EXPECT_EQ(edit->PendingCount(), 4u);
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Ran(), (Strings{"Insert|a", "Delete"}));
        EXPECT_EQ(view->errors, c.errors);
        EXPECT_EQ(edit->PendingCount(), 0u);
        EXPECT_EQ(edit->QueueSize(), 0u);
        EXPECT_EQ(view->progress_levels.back(), 0u);
        // The failure must be cleared along with the queue; if it stayed set, the next command
        // would be dropped as well.
        EXPECT_FALSE(view->tracker.IsFailed());
        // The next command runs normally.
        ASSERT_TRUE(edit->Queue(Named("Insert"), "d"));
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Ran().back(), "Insert|d");
    }
}

TEST_F(EditViewTest, AbortReachesALongCommandAtItsNextStep)
{
    LongCommand slow;
    view->ScriptCommand("SaveFile", std::ref(slow));
    ASSERT_TRUE(edit->Queue(Named("SaveFile")));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "x"));
    // Waits until the command is well under way, so Abort meets a running handler and not one
    // still in the queue.
    ASSERT_TRUE(Await([&] { return slow.steps >= 3; }));
    int seen = slow.steps;
    // Abort acts within this call instead of waiting its turn behind SaveFile. The handler is in
    // its wait at this moment, so its next check sees the failure and the step count stays at the
    // value just read.
    edit->QueueCommand(Named("Abort"));
    ASSERT_TRUE(view->RunUntilIdle());
    // The command stopped at its next check; Insert never ran.
    EXPECT_EQ(slow.steps, seen);
    EXPECT_EQ(Ran(), (Strings{"SaveFile", "Abort"}));
    EXPECT_EQ(view->cancels, 1);
    EXPECT_FALSE(view->tracker.IsFailed());
    EXPECT_EQ(edit->PendingCount(), 0u);
}

TEST_F(EditViewTest, AbortWithNothingRunningKeepsTheNextKey)
{
    edit->QueueCommand(Named("Abort"));
    // With no command to stop, Abort must not leave a failure behind, or the key typed next would
    // be lost.
    EXPECT_FALSE(view->tracker.IsFailed());
    ASSERT_TRUE(edit->Queue(Named("Insert"), "k"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), (Strings{"Abort", "Insert|k"}));
    // Abort between queueing and running drops what was typed ahead.
    ASSERT_TRUE(edit->Queue(Named("Insert"), "l"));
    // The l is queued but has not started, since this thread still holds the token. It therefore
    // never appears in the expected list, while the m queued afterwards does.
    edit->QueueCommand(Named("Abort"));
    EXPECT_EQ(edit->PendingCount(), 0u);
    ASSERT_TRUE(edit->Queue(Named("Insert"), "m"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), (Strings{"Abort", "Insert|k", "Abort", "Insert|m"}));
}

TEST_F(EditViewTest, HandlersNeverRunUnderAFailedTracker)
{
    // A failure that arrives while the command is taken from the queue.
    view->tracker.Fail();
    // The failure was set before anything was queued, yet both commands are dropped, not just the
    // first, and the tracker is usable again afterwards.
    ASSERT_TRUE(edit->Queue(Named("Insert"), "a"));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "b"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), Strings{});
    EXPECT_FALSE(view->tracker.IsFailed());
    EXPECT_EQ(edit->PendingCount(), 0u);
}

// Pressing the sticky command a second time ends the pending selection under both settings. With
// BriefKeys set to 1 an Unselect runs in its place; with 0 nothing is added to the queue.
TEST_F(EditViewTest, StickySelectTwiceWithAndWithoutBriefKeys)
{
    struct Case {
        const char* brief;
        Strings ran;
    };
    const Case cases[] = {
        {"0", {"SelectStreamSticky"}},
        {"1", {"SelectStreamSticky", "Unselect"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brief);
        Ref<ConfigStore> config = ConfigStore::MakeMemory();
        config->SetString(nullptr, "BriefKeys", nullptr, c.brief);
        Make(config.Get());
        EXPECT_EQ(edit->BriefKeys(), c.brief[0] == '1');
        edit->QueueCommand(Named("SelectStreamSticky"));
        // The pending state changes when the command is queued, before any handler has run, which
        // is why it can be checked between the two calls.
        EXPECT_TRUE(edit->StickySelectionPending());
        edit->QueueCommand(Named("SelectStreamSticky"));
        EXPECT_FALSE(edit->StickySelectionPending());
        ASSERT_TRUE(view->RunUntilIdle());
        EXPECT_EQ(Ran(), c.ran);
        // Selecting movements (flags 0) leave a pending sticky selection.
        edit->QueueCommand(Named("SelectColumnSticky"));
        edit->QueueCommand(Named("MoveSelectDown"));
        EXPECT_TRUE(edit->StickySelectionPending());
        // A plain movement ends the pending state, unlike the selecting one above.
        edit->QueueCommand(Named("MoveDown"));
        EXPECT_FALSE(edit->StickySelectionPending());
        // Drops the movements that were queued only for their effect on the pending state, so they
        // do not run.
        edit->FlushQueue();
    }
}

TEST_F(EditViewTest, ARecordedWildcardOpenReplaysThePattern)
{
    Strings matches = {"a.txt", "b.txt"};
    Strings opened;
    // Like the real OpenFile: each match goes to the front of the queue, in order.
    view->ScriptCommand("OpenFile", [&](const CommandContext& context) {
        // InsertCommand returns the place behind the command it inserted, and the next match goes
        // there. Passing 0 every time would put b.txt in front of a.txt.
        std::uint64_t at = 0;
        for (const std::string& name : matches) {
            const char* args[] = {name.c_str()};
            at = context.edit_view->InsertCommand(at, Named("OpenFileInternal"), args, 1);
        }
    });
    view->ScriptCommand("OpenFileInternal", [&](const CommandContext& context) { opened.push_back(context.Arg(1)); });
    // The same command starts and stops a recording; what is queued between the two calls makes up
    // the macro.
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(edit->Queue(Named("OpenFile"), "*.txt"));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "z"));
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_FALSE(edit->IsRecordingMacro());
    EXPECT_EQ(opened, (Strings{"a.txt", "b.txt"}));
    // Only the pattern and the typing were recorded.
    EXPECT_EQ(edit->QuickMacroCount(), 2u);

    // A new match shows that the replay expands the pattern again. Had the two opened names been
    // recorded, c.txt would be missing from the list below.
    matches.push_back("c.txt");
    view->ran.clear();
    edit->QueueCommand(Named("QuickMacroPlay"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), (Strings{"QuickMacroPlay", "OpenFile|*.txt", "OpenFileInternal|a.txt",
                              "OpenFileInternal|b.txt", "OpenFileInternal|c.txt", "Insert|z"}));
    EXPECT_EQ(view->CountCalls("Refresh"), 2u);
}

// Plays a macro while another is being recorded. The commands it puts in the queue are recorded,
// not the play command itself, so the new macro holds Insert a and Insert b and does not refer to
// itself.
TEST_F(EditViewTest, ReplayingWhileRecordingRecordsTheReplayedCommands)
{
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "a"));
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    ASSERT_EQ(edit->QuickMacroCount(), 1u);

    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    ASSERT_TRUE(edit->IsRecordingMacro());
    edit->QueueCommand(Named("QuickMacroPlay"));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "b"));
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(edit->QuickMacroCount(), 2u);

    // The log is emptied so that the comparison covers just the final replay.
    view->ran.clear();
    edit->QueueCommand(Named("QuickMacroPlay"));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), (Strings{"QuickMacroPlay", "Insert|a", "Insert|b"}));
}

// Cancels the copying of a long macro into the queue partway through. The queue must return to its
// former size, because a command cut in the middle would make the bytes behind it unreadable.
TEST_F(EditViewTest, AReplayCutShortTakesItsPartialBytesBack)
{
    constexpr int kCommands = 20000;  // far more than one transfer chunk
    edit->QueueCommand(Named("QuickMacroRecord"));
    for (int i = 0; i < kCommands; ++i)
        ASSERT_TRUE(edit->Queue(Named("Insert"), "q"));
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    ASSERT_EQ(edit->QuickMacroCount(), static_cast<std::uint64_t>(kCommands));
    view->ran.clear();

    // The copy into the queue is cancelled after its first chunk.
    ASSERT_TRUE(edit->Queue(Named("Insert"), "before"));
    std::uint64_t before = edit->QueueSize();
    {
        // Makes the view's tracker the current one for this thread, because the copy happens
        // inside QueueCommand and its progress has to reach the callback below.
        ScopedTracker current(&view->tracker);
        view->on_progress = [&](const TestView::ProgressReport& report) {
            // The position is above zero once part of the macro has been copied, so the failure
            // comes in the middle of the copy and not before it.
            if (report.total > 0 && report.position > 0)
                view->tracker.Fail();
        };
        edit->QueueCommand(Named("QuickMacroPlay"));
        // Removed at once, so later progress reports do not fail the commands that follow.
        view->on_progress = nullptr;
    }
    EXPECT_EQ(edit->QueueSize(), before);
    EXPECT_EQ(edit->PendingCount(), 1u);
    // The failure was set by hand outside a running command. Left in place, it would make the view
    // drop both Insert commands.
    view->tracker.ClearFailure();
    ASSERT_TRUE(edit->Queue(Named("Insert"), "after"));
    ASSERT_TRUE(view->RunUntilIdle());
    // QuickMacroPlay comes first, though it was queued second, because it acts inside QueueCommand
    // while the earlier Insert is still waiting.
    EXPECT_EQ(Ran(), (Strings{"QuickMacroPlay", "Insert|before", "Insert|after"}));
    EXPECT_EQ(view->errors, Strings{});
}

TEST_F(EditViewTest, EachQueuedCommandGetsAnUndoCheckpointWithTheCursor)
{
    ASSERT_TRUE(view->SetText(EditText::Create()));
    // Does what a real typing command does: inserts at the cursor, moves the cursor one column and
    // marks the command as an edit. The mark is what PreviousEdited reports to the command after
    // it.
    view->ScriptCommand("Insert", [&](const CommandContext& context) {
        ASSERT_EQ(context.text, view->Text());
        ASSERT_TRUE(context.text->InsertText(view->Cursor(), context.Arg(1)));
        view->Place(Position{view->Cursor().line, view->Cursor().column + 1}, view->Anchor(), view->Mode());
        context.edit_view->SetCurrentEdited();
    });
    std::vector<bool> previous_edited;
    view->ScriptCommand("Delete", [&](const CommandContext& context) {
        previous_edited.push_back(context.edit_view->PreviousEdited());
    });
    for (const char* c : {"x", "y", "z"})
        ASSERT_TRUE(edit->Queue(Named("Insert"), c));
    ASSERT_TRUE(edit->Queue(Named("Delete")));
    ASSERT_TRUE(edit->Queue(Named("Delete")));
    ASSERT_TRUE(view->RunUntilIdle());
    // The first Delete follows the Insert of z and sees true; the second follows a Delete that
    // changed nothing and sees false.
    EXPECT_EQ(previous_edited, (std::vector<bool>{true, false}));
    // One step per command, each restoring the cursor from before it.
    for (std::uint64_t column : {2u, 1u, 0u}) {
        bool applied = false;
        CursorRecord state;
        ASSERT_TRUE(view->Text()->Undo(&applied, &state));
        ASSERT_TRUE(applied);
        EXPECT_EQ(state.cursor, (Position{Line{0}, Column{column}}));
        EXPECT_EQ(view->Text()->LineLength(Line{0}), Column{column});
    }
}

TEST_F(EditViewTest, AFlushThatDropsTheRecordingRefreshesTheView)
{
    view->ScriptCommand("Delete", [](const CommandContext&) { progress::Fail(); });
    edit->QueueCommand(Named("QuickMacroRecord"));
    ASSERT_TRUE(view->RunUntilIdle());
    ASSERT_TRUE(edit->IsRecordingMacro());
    // Counted after the recording has started, so the refresh expected below is the one caused by
    // dropping it.
    std::size_t refreshes = view->CountCalls("Refresh");
    ASSERT_TRUE(edit->Queue(Named("Delete")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_FALSE(edit->IsRecordingMacro());
    EXPECT_EQ(view->CountCalls("Refresh"), refreshes + 1);
    // The dropped recording did not become the quick macro.
    EXPECT_EQ(edit->QuickMacro(), nullptr);
}

// Numbers count from 1, and 1 is Abort, which takes effect without RunUntilIdle. Zero and the
// number after the last are ignored without an error.
TEST_F(EditViewTest, RunCommandNumberQueuesOnlyNumbersOfTheTable)
{
    edit->RunCommandNumber(1);
    EXPECT_EQ(Ran(), Strings{"Abort"});
    EXPECT_EQ(view->cancels, 1);
    edit->RunCommandNumber(0);
    edit->RunCommandNumber(kCommandCount + 1);
    EXPECT_EQ(edit->PendingCount(), 0u);
    EXPECT_EQ(Ran(), Strings{"Abort"});
    edit->RunCommandNumber(CommandNumber(Named("Insert")));
    ASSERT_TRUE(view->RunUntilIdle());
    EXPECT_EQ(Ran(), (Strings{"Abort", "Insert"}));
}

TEST_F(EditViewTest, ArgumentsArriveWholeOrTheCommandIsRefused)
{
    std::vector<Strings> got;
    // Arguments start at index 1 and are followed by a null pointer, so a handler can go by the
    // count or stop at the null.
    view->ScriptCommand("ReplaceAll", [&](const CommandContext& context) {
        Strings args;
        for (std::size_t i = 1; i <= context.count; ++i)
            args.push_back(context.args[i]);
        EXPECT_EQ(context.args[context.count + 1], nullptr);
        got.push_back(args);
    });
    const std::string search(299, 's');
    const std::string replace(299, 'r');
    const std::string longest(kMaxArgumentLength, 'x');
    const std::string too_long(kMaxArgumentLength + 1, 'y');
    ASSERT_TRUE(edit->Queue(Named("ReplaceAll"), search.c_str(), replace.c_str(), "iwr"));
    // The empty argument in the middle has to arrive as an empty string; if it were skipped, the
    // third would move into its place.
    ASSERT_TRUE(edit->Queue(Named("ReplaceAll"), longest.c_str(), "", longest.c_str()));
    // One character over the limit refuses the whole command, as does a ninth argument below.
    // Neither leaves anything in the queue, which the count of 3 confirms.
    EXPECT_FALSE(edit->Queue(Named("ReplaceAll"), too_long.c_str()));
    const char* nine[9] = {"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    EXPECT_FALSE(edit->QueueArgs(Named("ReplaceAll"), nine, 9));
    ASSERT_TRUE(edit->QueueArgs(Named("ReplaceAll"), nine, 8));
    EXPECT_EQ(edit->PendingCount(), 3u);
    ASSERT_TRUE(view->RunUntilIdle());
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Strings{search, replace, "iwr"}));
    // Compared with a plain == so that a failure does not print the very long strings.
    EXPECT_TRUE(got[1] == (Strings{longest, "", longest}));
    EXPECT_EQ(got[2], (Strings{"1", "2", "3", "4", "5", "6", "7", "8"}));
    EXPECT_EQ(view->errors, Strings{});
}

// Writes the address of a copied record straight into the queue, past the checks in Queue. The
// copy has the same content as the real Insert, so only its address can show that it is not in the
// table.
TEST_F(EditViewTest, AReferenceOutsideTheTableIsNeverCalled)
{
    // Bytes that look like a command whose reference is not a table record.
    CommandRecord fake = *Named("Insert");
    std::uint8_t bytes[12] = {};
    auto address = reinterpret_cast<std::uintptr_t>(&fake);
    // Stores the address as eight bytes, lowest first.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(address) >> (8 * i));
    bytes[8] = 0xFF;
    bytes[9] = 0xFF;
    ASSERT_TRUE(edit->CommandQueue()->Write(0, bytes, 10));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "a"));
    ASSERT_TRUE(view->RunUntilIdle());
    // The valid Insert behind the damaged bytes is dropped as well, since there is no telling
    // where the next command starts.
    EXPECT_EQ(Ran(), Strings{});
    EXPECT_EQ(view->errors, Strings{"Command: The command queue is damaged."});
    EXPECT_EQ(edit->QueueSize(), 0u);
    EXPECT_EQ(edit->PendingCount(), 0u);
}

TEST_F(EditViewTest, DestroyingWhileACommandWaitsInAQuestionEnds)
{
    // The handler writes to this variable by reference from its own thread of control, so it has
    // to outlive the Shutdown below.
    Answer answer = Answer::kNone;
    view->block_in_ask = true;
    view->ScriptCommand("CloseFile", [&](const CommandContext& context) {
        answer = context.view->Ask(nullptr, "Save Changes?", Answer::kYes);
    });
    ASSERT_TRUE(edit->Queue(Named("CloseFile")));
    ASSERT_TRUE(edit->Queue(Named("Insert"), "never"));
    // Shutdown must find the command inside the question, so the test first waits until it is
    // there.
    ASSERT_TRUE(Await([&] { return view->waiting_in_ask; }));
    view->Shutdown();
    // The question must not end with Yes, although that is its default, nor with No: closing the
    // view does not answer for the user.
    EXPECT_NE(answer, Answer::kYes);
    EXPECT_NE(answer, Answer::kNo);
    EXPECT_EQ(Ran(), Strings{"CloseFile"});
    EXPECT_EQ(view->tracker.WaitCount(), 0u);
}

TEST_F(EditViewTest, SearchSettingsAreReadAndWrittenBack)
{
    Ref<ConfigStore> config = ConfigStore::MakeMemory();
    config->SetString(nullptr, "SearchOptions", nullptr, "Wrx");
    config->SetString(nullptr, "SearchString", nullptr, "needle");
    Make(config.Get());
    // The letters are accepted in either case and the unknown x is skipped, so Wrx gives whole
    // words and reverse.
    EXPECT_EQ(edit->Search().options, kSearchWholeWords | kSearchReverse);
    EXPECT_STREQ(edit->Search().search, "needle");
    EXPECT_STREQ(edit->Search().replace, "");
    edit->Search().SetOptions(kSearchIgnoreCase | kSearchReverse);
    std::snprintf(edit->Search().search, sizeof edit->Search().search, "%s", "hay");
    std::snprintf(edit->Search().replace, sizeof edit->Search().replace, "%s", "straw");
    // The changed values are written back during Shutdown, so the store is read after it. The
    // test's own reference keeps the store alive until then.
    view->Shutdown();
    char text[300] = {};
    ASSERT_TRUE(config->GetString(nullptr, "SearchOptions", nullptr, text, sizeof text));
    EXPECT_STREQ(text, "ir");
    ASSERT_TRUE(config->GetString(nullptr, "SearchString", nullptr, text, sizeof text));
    EXPECT_STREQ(text, "hay");
    ASSERT_TRUE(config->GetString(nullptr, "ReplaceString", nullptr, text, sizeof text));
    EXPECT_STREQ(text, "straw");
}

// The search state must outlive the run: it reaches the user's file on disk,
// not only the store in memory.
// Only what the run changed goes to the user's file; a run that changed
// nothing leaves its bytes and its time alone.
TEST_F(EditViewTest, SearchSettingsAreSavedToTheUserFileOnlyWhenChanged)
{
    struct Case {
        const char* before;
        const char* search;  // null: left as read
        const char* replace;
        const char* after;
    } cases[] = {
        {"# mine\r\n", nullptr, nullptr, "# mine\r\n"},
        {"# mine\r\n", "needle", nullptr, "# mine\r\nSearchString=needle\r\n"},
        {"SearchString=a\r\nReplaceString=b\r\n", "a", "", "SearchString=a\r\nReplaceString=\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        test::TempDir dir;
        dir.WriteFile("user.cfg", c.before);
        std::string path = dir / "user.cfg";
        // Sets the file's time far into the past, so a rewrite shows even if it comes within the
        // same clock tick as the creation.
        struct timespec old_time[2] = {{1000000, 0}, {1000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old_time, 0), 0);
        Ref<ConfigStore> config = ConfigStore::Open(path.c_str(), StoreOpen::kReadWrite);
        ASSERT_TRUE(config);
        // Lets the cleared replacement in the last case appear as a line ending in an equals sign.
        config->WriteEqualsForEmptyValues();
        Make(config.Get());
        if (c.search)
            std::snprintf(edit->Search().search, sizeof edit->Search().search, "%s", c.search);
        if (c.replace)
            std::snprintf(edit->Search().replace, sizeof edit->Search().replace, "%s", c.replace);
        view->Shutdown();
        // The store is still open here, so it is Shutdown that has saved the file and not the
        // release of the store.
        EXPECT_EQ(dir.ReadFile("user.cfg"), c.after);
        struct stat st;
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // Checks both directions: the old time remains exactly when the expected bytes equal the
        // original ones. In the first case a rewrite with identical content would still fail here.
        EXPECT_EQ(st.st_mtim.tv_sec == 1000000, std::string(c.before) == c.after);
    }
}

// Uses no fixture, so it has to call Shutdown itself to part the view and its EditView.
TEST(EditViewDefaults, WithoutSettingsTheSearchIgnoresCase)
{
    Ref<TestView> view = TestView::Create();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->edit_view->Search().options, kSearchIgnoreCase);
    EXPECT_STREQ(view->edit_view->Search().option_text, "i");
    EXPECT_FALSE(view->edit_view->BriefKeys());
    view->Shutdown();
}

}  // namespace
}  // namespace tsl
