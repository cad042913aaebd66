// The console view's modeless dialogs on a headless screen: Goto Line, Find
// and Replace, Command Progress and the status popup. The view's EditView
// runs with a command hook that records the commands the dialogs queue
// instead of running them.
#include <gtest/gtest.h>

#include "config/startup.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console_view.h"
#include "console/goto_dialog.h"
#include "console/progress_dialog.h"
#include "console/status_popup.h"
#include "editor/command_table.h"
#include "foundation/progress.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/temp_dir.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

class ConsoleDialogsTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        Open(width_, height_);
        view_ = ConsoleView::Create(config_.Get());
        ASSERT_TRUE(view_);
        ASSERT_TRUE(view_->Edit());
        view_->Edit()->SetCommandHook(&ConsoleDialogsTest::Hook, this);
        test::Pump();
    }
    void TearDown() override
    {
        test::CloseAllWindows();
        view_ = nullptr;
        ConsoleView::ReleaseRetired();
        ToolkitTest::TearDown();
    }
    static bool Hook(void* data, const CommandContext& context)
    {
        auto* self = static_cast<ConsoleDialogsTest*>(data);
        std::string entry = context.command->name;
        for (std::size_t i = 1; i <= context.count; ++i)
            entry += std::string("|") + context.args[i];
        self->ran_.push_back(entry);
        if (self->busy_ms_ > 0) {
            // A long command with progress, until done or cancelled.
            ProgressLevel level(100);
            for (int ms = 0; ms < self->busy_ms_ && !progress::IsFailed(); ms += 20) {
                level.SetPosition(static_cast<std::uint64_t>(ms * 100 / self->busy_ms_));
                BlockingCall unlocked;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            self->cancelled_ = progress::IsFailed();
            self->busy_done_ = true;
        }
        return true;
    }
    // Lets the worker take what the dialogs queued.
    std::vector<std::string> Ran(std::size_t at_least)
    {
        test::Pump();
        for (int i = 0; i < 5000 && ran_.size() < at_least; ++i) {
            BlockingCall unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        test::Pump();
        return ran_;
    }
    // The top-level window that holds the focus.
    TextWindow* FocusDialog()
    {
        Ref<TextWindow> focus = GetFocusWindow();
        TextWindow* window = focus.Get();
        while (window && window->Parent() && window->Parent() != GetScreen().Get())
            window = window->Parent();
        return window;
    }
    std::string FocusTitle()
    {
        TextWindow* window = FocusDialog();
        if (!window)
            return "";
        std::int32_t x = 0, y = 0;
        window->GetRect(&x, &y, nullptr, nullptr);
        return test::Row(y);
    }

    // Runs the loop, giving a worker its turns, until a window titled
    // `title` holds the focus: a dialog made on a worker appears only once
    // that worker (and any thread it starts) has run far enough.
    bool AwaitFocusTitle(const char* title)
    {
        for (int i = 0; i < 5000; ++i) {
            test::Pump();
            if (FocusTitle().find(title) != std::string::npos)
                return true;
            BlockingCall unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::int32_t width_ = 80;
    std::int32_t height_ = 25;
    Ref<ConsoleView> view_;
    // Runs the loop for `ms` milliseconds, giving the worker its turns.
    void RunFor(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            // A wake makes the pass run the timers.
            (void)ConPostEvent(nullptr);
            test::Pump();
            BlockingCall unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        test::Pump();
    }
    bool ProgressShown()
    {
        const std::string top = test::Row(0);
        return top.find("Command Progress") != std::string::npos;
    }

    std::vector<std::string> ran_;
    int busy_ms_ = 0;
    bool busy_done_ = false;
    bool cancelled_ = false;
};

TEST_F(ConsoleDialogsTest, GotoLineShowsTheLineAndHandsOnWhatWasTyped)
{
    view_->GotoLineDialog(Line{41});
    test::Pump();
    TextWindow* dialog = FocusDialog();
    ASSERT_TRUE(dialog);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    dialog->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(x, 20);  // centred
    EXPECT_NE(FocusTitle().find("Goto Line"), std::string::npos);
    EXPECT_EQ(test::Cells(x + 2, y + 2, 4), "Line");
    EXPECT_EQ(test::Cells(x + 2, y + 3, 3), "42 ");
    // A second request only brings it forward.
    view_->GotoLineDialog(Line{7});
    test::Pump();
    EXPECT_EQ(test::Cells(x + 2, y + 3, 3), "42 ");
    test::Type(kVkEnter);
    const std::vector<std::string> ran = Ran(1);
    ASSERT_EQ(ran.size(), 1u);
    EXPECT_EQ(ran[0].substr(ran[0].find('|')), "|41");
}

TEST_F(ConsoleDialogsTest, LastDirectoryFollowsChosenNames)
{
    struct Case {
        const char* name;
        const char* folder;
    };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b"},
        {"", "/a/b"},  // an empty name leaves it
        {"plain", "/a/b"},  // so does a name without a folder
        {"/top.txt", "/"},  // the root stays "/"
        {"/x/y*/z/?.c", "/x"},  // the folder before any wildcard
        {"/p/q/", "/p/q"},
    };
    for (const Case& c : cases) {
        view_->UpdateLastDirectory(c.name);
        EXPECT_STREQ(view_->LastDirectory(), c.folder) << c.name;
    }
}

TEST_F(ConsoleDialogsTest, OpenFileHandsTheNameToTheCore)
{
    test::TempDir dir;
    dir.WriteFile("one.txt", "1");
    view_->UpdateLastDirectory((dir / "x").c_str());
    view_->OpenFileDialog();
    test::Pump();
    EXPECT_NE(FocusTitle().find("Open File"), std::string::npos);
    test::TypeText("one");
    test::Type(kVkPeriod, 0, '.');
    test::TypeText("txt");
    test::Type(kVkEnter);
    const std::vector<std::string> ran = Ran(1);
    ASSERT_FALSE(ran.empty());
    EXPECT_NE(ran[0].find(dir / "one.txt"), std::string::npos) << ran[0];
    EXPECT_EQ(GetFocusWindow().Get(), view_->Window());
}

TEST_F(ConsoleDialogsTest, SaveAsProposesTheDocumentsNameAndEndsOnShutdown)
{
    test::TempDir dir;
    dir.WriteFile("sub/doc.txt", "d");
    struct Case {
        const char* name;
        bool shutdown;
        int result;
    };
    const Case cases[] = {{"accepted", false, 2}, {"view closed", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char buffer[300];
        std::snprintf(buffer, sizeof buffer, "%s", (dir / "sub/doc.txt").c_str());
        int result = 99;
        test::Worker worker;
        worker.body = [&] { result = static_cast<int>(view_->SaveAsDialog(buffer, sizeof buffer)); };
        ASSERT_TRUE(test::Start(&worker));
        ASSERT_TRUE(AwaitFocusTitle("Save As")) << FocusTitle();
        TextWindow* dialog = FocusDialog();
        ASSERT_TRUE(dialog);
        std::int32_t x = 0, y = 0;
        dialog->GetRect(&x, &y, nullptr, nullptr);
        EXPECT_EQ(test::Cells(x + 2, y + 2, 7), "doc.txt");
        if (c.shutdown)
            view_->Window()->Close();  // as a close request does
        else
            test::Type(kVkEnter);
        RunPendingEvents();
        ASSERT_TRUE(Wait(5000)) << "SaveAsDialog still waits";
        EXPECT_EQ(result, c.result);
        if (c.result == 2) {
            EXPECT_EQ(std::string(buffer), dir / "sub/doc.txt");
            EXPECT_EQ(std::string(view_->LastDirectory()), dir / "sub");
        }
    }
}

TEST_F(ConsoleDialogsTest, SaveAsFitsTheTerminalAsItIsNow)
{
    struct Case {
        std::uint16_t screen_width, screen_height;
        std::int32_t width, height;
    };
    const Case cases[] = {{80, 25, 60, 22}, {50, 15, 46, 12}, {100, 40, 60, 30}};
    for (const Case& c : cases) {
        ConsoleEvent resize;
        resize.kind = kConEventResize;
        resize.resize.width = c.screen_width;
        resize.resize.height = c.screen_height;
        test::Post(resize);
        test::Pump();
        char buffer[300] = "/tmp/name.txt";
        test::Worker worker;
        worker.body = [&] { (void)view_->SaveAsDialog(buffer, sizeof buffer); };
        ASSERT_TRUE(test::Start(&worker));
        ASSERT_TRUE(AwaitFocusTitle("Save As")) << FocusTitle();
        TextWindow* dialog = FocusDialog();
        ASSERT_TRUE(dialog);
        std::int32_t w = 0, h = 0;
        dialog->GetRect(nullptr, nullptr, &w, &h);
        EXPECT_EQ(w, c.width) << c.screen_width;
        EXPECT_EQ(h, c.height) << c.screen_width;
        test::Type(kVkEscape);
        test::Pump();
        ASSERT_TRUE(Wait(5000));
    }
}

// The screen's rows joined, for texts that a box wraps.
std::string ScreenText()
{
    std::string text;
    for (std::int32_t y = 0; y < 25; ++y)
        text += test::Row(y) + "\n";
    return text;
}

TEST_F(ConsoleDialogsTest, MenuResultsShowAboutGettingStartedOrRunACommand)
{
    SetBanner("tsl 9.9 test banner");
    struct Case {
        MenuChoice result;
        const char* title;  // of the box shown, or null for none
        const char* text;
    };
    const Case cases[] = {
        {MenuChoice::Act(MenuAction::kAbout), "About", "tsl 9.9 test banner"},
        {MenuChoice::Act(MenuAction::kGettingStarted), "Getting Started", "Use F1 or ctrl+] to open the menu."},
        {MenuChoice{}, nullptr, nullptr},
        {MenuChoice::Act(MenuAction::kFont), nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.result.action));
        bool done = false;
        test::Worker worker;
        worker.body = [&] {
            view_->MenuResult(c.result);
            done = true;
        };
        ASSERT_TRUE(test::Start(&worker));
        test::Pump();
        if (c.title) {
            const std::string screen = ScreenText();
            EXPECT_NE(screen.find(c.title), std::string::npos) << screen;
            EXPECT_NE(screen.find(c.text), std::string::npos) << screen;
            test::Type(kVkEnter);
            test::Pump();
        }
        ASSERT_TRUE(Wait(5000));
        EXPECT_TRUE(done);
    }
    EXPECT_TRUE(Ran(0).empty());
    // A command choice runs that command.
    const CommandRecord* command = FindCommand("MoveDown");
    ASSERT_TRUE(command);
    view_->MenuResult(MenuChoice::Run(command));
    EXPECT_EQ(Ran(1), (std::vector<std::string>{"MoveDown"}));
    SetBanner(nullptr);
}

class ShortTerminalTest : public ConsoleDialogsTest {
protected:
    ShortTerminalTest()
    {
        width_ = 44;
        height_ = 9;
    }
};

TEST_F(ShortTerminalTest, DialogsKeepTheirTitleOnScreen)
{
    view_->FindDialog("a", "b", 0);
    test::Pump();
    TextWindow* dialog = FocusDialog();
    ASSERT_TRUE(dialog);
    std::int32_t x = -1, y = -1;
    dialog->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_NE(test::Row(0).find("Find"), std::string::npos);
    test::Type(kVkEscape);
    test::Pump();
    view_->GotoLineDialog(Line{0});
    test::Pump();
    dialog = FocusDialog();
    ASSERT_TRUE(dialog);
    dialog->GetRect(&x, &y, nullptr, nullptr);
    EXPECT_GE(y, 0);
    EXPECT_NE(test::Row(y).find("Goto Line"), std::string::npos);
    EXPECT_NE(test::Row(y + 2).find("OK"), std::string::npos);
}

TEST_F(ConsoleDialogsTest, GotoLineInputs)
{
    struct Case {
        const char* typed;
        const char* argument;
    };
    const Case cases[] = {{"7", "6"}, {"0", "0"}, {"", "0"}, {"123456789012345678901234567890", "9223372036854775806"}};
    for (const Case& c : cases) {
        ran_.clear();
        view_->GotoLineDialog(Line{3});
        test::Pump();
        test::Type(kVkEnd);
        for (int i = 0; i < 5; ++i)
            test::Type(kVkBackspace);
        test::TypeText(c.typed);
        test::Type(kVkEnter);
        const std::vector<std::string> ran = Ran(1);
        ASSERT_EQ(ran.size(), 1u) << c.typed;
        EXPECT_EQ(ran[0], std::string("MoveAbsLock|") + c.argument) << c.typed;
        EXPECT_EQ(GetFocusWindow().Get(), view_->Window()) << "the view has the focus again";
    }
    // Cancel hands on nothing.
    ran_.clear();
    view_->GotoLineDialog(Line{3});
    test::Pump();
    test::Type(kVkEscape);
    EXPECT_TRUE(Ran(0).empty());
}

TEST_F(ConsoleDialogsTest, FindAndReplace)
{
    view_->FindDialog("needle", "thread", 0x01 | 0x04);
    test::Pump();
    TextWindow* dialog = FocusDialog();
    ASSERT_TRUE(dialog);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    dialog->GetRect(&x, &y, &w, &h);
    // The cursor is at the top: the dialog sits 13 rows above the bottom.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 25 - 13);
    EXPECT_EQ(w, 40);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(test::Cells(2, y + 1, 4), "Find");
    EXPECT_EQ(test::Cells(2, y + 2, 6), "needle");
    EXPECT_EQ(test::Cells(2, y + 3, 12), "Replace with");
    EXPECT_EQ(test::Cells(2, y + 4, 6), "thread");
    EXPECT_NE(test::Row(y + 5).find("[X] Ignore case"), std::string::npos);
    EXPECT_NE(test::Row(y + 6).find("[ ] Whole words"), std::string::npos);
    EXPECT_NE(test::Row(y + 7).find("[X] Reverse"), std::string::npos);
    EXPECT_NE(test::Row(y + 9).find("Find Next"), std::string::npos);
    EXPECT_NE(test::Row(y + 9).find("Replace All"), std::string::npos);
    // A second request only brings it forward; the texts stay.
    view_->FindDialog("other", "", 0);
    test::Pump();
    EXPECT_EQ(test::Cells(2, y + 2, 6), "needle");
    // Find Next (Alt+F) searches and stays open.
    test::Type('F', kKeyAlt, 0);
    EXPECT_EQ(Ran(1), (std::vector<std::string>{"Search|needle|ir"}));
    EXPECT_NE(FocusTitle().find("Find"), std::string::npos);
    // Whole words on, Replace All: one call with the boxes, then closed.
    ran_.clear();
    test::Type('W', kKeyAlt, 0);
    test::Type('A', kKeyAlt, 0);
    EXPECT_EQ(Ran(1), (std::vector<std::string>{"ReplaceAll|needle|thread|iwr"}));
    EXPECT_EQ(GetFocusWindow().Get(), view_->Window());
    // Cancel searches nothing.
    ran_.clear();
    view_->FindDialog("x", "y", 0);
    test::Pump();
    test::Type(kVkEscape);
    EXPECT_TRUE(Ran(0).empty());
    EXPECT_EQ(GetFocusWindow().Get(), view_->Window());
}

TEST_F(ConsoleDialogsTest, CommandProgressShowsOnlyAfterTwoSeconds)
{
    // A command of one second never shows it.
    busy_ms_ = 1000;
    view_->Edit()->QueueCommand(FindCommand("MoveDown"));
    RunFor(1300);
    EXPECT_TRUE(busy_done_);
    EXPECT_FALSE(ProgressShown());
    // A long one shows it at the view's top right after two seconds.
    busy_done_ = false;
    busy_ms_ = 20000;
    view_->Edit()->QueueCommand(FindCommand("MoveDown"));
    RunFor(1500);
    EXPECT_FALSE(ProgressShown());
    RunFor(1000);
    ASSERT_TRUE(ProgressShown());
    const std::size_t title = test::Row(0).find("Command Progress");
    EXPECT_GE(title, 40u);
    EXPECT_EQ(test::Row(0).find("[]"), 41u);  // the close box of a dialog at column 40
    // Its close box cancels the command and hides it.
    test::Click(41, 0, kMouseDoubleClick);
    RunFor(300);
    EXPECT_TRUE(busy_done_);
    EXPECT_TRUE(cancelled_);
    EXPECT_FALSE(ProgressShown());
    // It still serves the next long command.
    view_->Tracker()->ClearFailure();
    busy_done_ = false;
    cancelled_ = false;
    view_->Edit()->QueueCommand(FindCommand("MoveDown"));
    RunFor(2500);
    ASSERT_TRUE(ProgressShown());
    EXPECT_NE(test::Row(2).find("Press ctrl+'\\'"), std::string::npos);
    EXPECT_NE(test::Row(8).find("Pending commands:"), std::string::npos);
    // Cancel (Esc while it has no focus goes to the view; use its button).
    test::Click(70, 2);
    RunFor(300);
    EXPECT_TRUE(cancelled_);
    EXPECT_FALSE(ProgressShown());
}

TEST_F(ConsoleDialogsTest, StatusPopupStaysItsLeastTime)
{
    view_->SetStatusText("file saved");
    test::Pump();
    // 34 x 3 centred on 80 x 25: at (23, 11).
    EXPECT_EQ(test::Cells(23 + 12, 12, 10), "file saved");
    EXPECT_EQ(GetFocusWindow().Get(), view_->Window()) << "the popup never takes the focus";
    // A key within 300 ms does not hide it; a second text starts again.
    RunFor(200);
    view_->SetStatusText("file saved");
    test::Type(kVkShift);
    RunFor(150);
    EXPECT_EQ(test::Cells(35, 12, 10), "file saved");
    // Past two seconds it goes by itself.
    RunFor(2100);
    EXPECT_NE(test::Cells(35, 12, 10), "file saved");
}

}  // namespace
}  // namespace tsl
