// The Open File and Save As dialog: its size, type-to-select, the lister
// thread's listing of one folder level, names with wildcards, folders and
// "~", the proposed name, and RunModal ending however the dialog closes.
#include "console/file_dialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "console/text_screen.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_dir.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

TEST(FileDialogSizeTest, FollowsTheScreenWithinLimits)
{
    struct Case {
        std::int32_t screen_width, screen_height, width, height;
    };
    const Case cases[] = {
        {80, 25, 60, 22}, {200, 60, 60, 30}, {40, 12, 36, 10}, {24, 13, 20, 10},
        {16, 8, 16, 8},  // a terminal smaller than the least size: the screen
        {1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        std::int32_t w = 0;
        std::int32_t h = 0;
        FileDialogSize(c.screen_width, c.screen_height, &w, &h);
        EXPECT_EQ(w, c.width) << c.screen_width << "x" << c.screen_height;
        EXPECT_EQ(h, c.height) << c.screen_width << "x" << c.screen_height;
    }
}

TEST(BestItemTest, SelectsByBareNames)
{
    const char* const items[] = {" [..]", " [lib]", " [lib64]", " [Src]", "libc.so", "liberty.txt", "readme",
                                 "source.c"};
    struct Case {
        const char* text;
        std::int64_t index;
    };
    const Case cases[] = {
        {"lib6", 2},  // not " [lib]": the bare name "lib" is less than "lib6"
        {"lib", 1},  // a directory and files begin with it: the directory
        {"libe", 5},
        {"libc", 4},
        {"src", 3},  // letter case ignored
        {"so", 7},  // "source.c" matches more than the directory " [Src]"
        {"r", 6},
        {"zzz", -1},
        {"..", 1},  // " [..]" is never chosen by typing
    };
    for (const Case& c : cases)
        EXPECT_EQ(BestItem(items, std::size(items), c.text), c.index) << c.text;
    EXPECT_EQ(BestItem(items, 0, "a"), -1);
}

class FileDialogTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        Open(screen_width_, screen_height_);
        main_ = TextWindow::Create(nullptr, nullptr, 0, 0, -1, -1, kWindowTakesKeys, config_.Get());
        ASSERT_TRUE(main_);
        dir_.WriteFile("alpha.txt", "a");
        dir_.WriteFile("beta.c", "b");
        dir_.WriteFile("sub/deep.txt", "d");
        dir_.WriteFile("lib64/x", "x");
        dir_.WriteFile("lib/y", "y");
        dir_.WriteFile("bad\nname", "n");
        dir_.WriteFile("bad\rname", "r");
    }
    void TearDown() override
    {
        if (dialog_)
            dialog_->Close();
        dialog_ = nullptr;
        main_ = nullptr;
        ToolkitTest::TearDown();
    }
    void Make(const char* title, std::uint32_t options, const char* name = nullptr, const char* folder = nullptr)
    {
        dialog_ = FileDialog::Create(nullptr, title, folder ? folder : dir_.Path().c_str(), options, name);
        ASSERT_TRUE(dialog_);
        Settle();
    }
    // Lets the lister finish and the loop paint.
    void Settle()
    {
        test::Pump();
        for (int i = 0; i < 4000 && dialog_ && dialog_->Listing(); ++i) {
            BlockingCall unlocked;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        test::Pump();
        ASSERT_FALSE(dialog_ && dialog_->Listing()) << "the listing did not end";
    }
    std::vector<std::string> Items()
    {
        std::vector<std::string> items;
        ListBox* list = dialog_->List();
        if (!list)
            return items;
        const std::int64_t selected = list->GetSelected(nullptr, 0);
        for (std::size_t i = 0; i < list->Count(); ++i) {
            list->Select(static_cast<std::int64_t>(i));
            char text[300];
            list->GetSelected(text, sizeof text);
            items.push_back(text);
        }
        list->Select(selected);
        return items;
    }
    std::string Name()
    {
        char text[300] = {};
        if (dialog_->NameField())
            dialog_->NameField()->GetText(text, sizeof text);
        return text;
    }
    void SetName(const char* text)
    {
        // Select all and type over it, as a user would.
        dialog_->NameField()->SetText(text);
        test::Pump();
    }
    // Runs RunModal on a worker; this thread runs the loop.
    void StartModal()
    {
        worker_.body = [this] {
            modal_ = dialog_->RunModal(buffer_, sizeof buffer_);
            done_ = true;
        };
        ASSERT_TRUE(test::Start(&worker_));
        test::Pump();
        ASSERT_FALSE(done_);
    }
    int EndModal()
    {
        test::Pump();
        // The worker wakes this thread when RunModal has returned.
        if (!Wait(5000)) {
            ADD_FAILURE() << "RunModal still waits";
            dialog_->Close();
            test::Pump();
            test::Finish(1);
        }
        EXPECT_TRUE(done_);
        return modal_;
    }
    void DialogRect(std::int32_t* x, std::int32_t* y, std::int32_t* w, std::int32_t* h)
    {
        Ref<TextWindow> focus = GetFocusWindow();
        TextWindow* window = focus.Get();
        while (window && window->Parent() && window->Parent() != GetScreen().Get())
            window = window->Parent();
        ASSERT_TRUE(window);
        window->GetRect(x, y, w, h);
    }

    std::int32_t screen_width_ = 60;
    std::int32_t screen_height_ = 20;
    test::TempDir dir_;
    Ref<TextWindow> main_;
    Ref<FileDialog> dialog_;
    test::Worker worker_;
    char buffer_[300] = "unchanged";
    int modal_ = 99;
    bool done_ = false;
};

TEST_F(FileDialogTest, ListsOneLevelWithoutControlCharacterNames)
{
    dir_.WriteFile("Gamma.h", "g");
    dir_.WriteFile("Docs/z", "z");
    dir_.WriteFile("ALPHA.txt", "A");
    Make("Open File", kFileDialogTopmost | kFileDialogEmptyName);
    // Folders first, then files, each in name order with letter case
    // ignored ("lib" before "lib64": names are compared, not the items);
    // names equal but for case keep their byte order.
    EXPECT_EQ(Items(), (std::vector<std::string>{" [..]", " [Docs]", " [lib]", " [lib64]", " [sub]", "ALPHA.txt",
                                                 "alpha.txt", "beta.c", "Gamma.h"}));
    // The frame: title, labels, the folder and the buttons.
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    DialogRect(&x, &y, &w, &h);
    EXPECT_EQ(w, 56);
    EXPECT_EQ(h, 17);
    EXPECT_NE(test::Row(y).find("Open File"), std::string::npos);
    EXPECT_EQ(test::Cells(x + 2, y + 1, 9), "File Name");
    EXPECT_EQ(test::Cells(x + 2, y + 3, 7), "Folder:");
    EXPECT_NE(test::Row(y + 2).find("OK"), std::string::npos);
    EXPECT_NE(test::Row(y + 5).find("Cancel"), std::string::npos);
    EXPECT_EQ(Name(), "");
}

TEST_F(FileDialogTest, TypingSelectsByBareName)
{
    Make("Open File", kFileDialogTopmost | kFileDialogEmptyName);
    struct Case {
        const char* typed;
        const char* selected;
    };
    const Case cases[] = {{"lib6", " [lib64]"}, {"li", " [lib]"}, {"al", "alpha.txt"}, {"S", " [sub]"}};
    for (const Case& c : cases) {
        SetName("");
        test::TypeText(c.typed);
        test::Pump();
        char item[300] = {};
        dialog_->List()->GetSelected(item, sizeof item);
        EXPECT_STREQ(item, c.selected) << c.typed;
        // Typing never rewrites what was typed.
        EXPECT_EQ(Name(), c.typed);
    }
    // Down in the field moves the list and takes the item's bare name.
    SetName("");
    test::TypeText("lib6");
    test::Type(kVkUp);
    test::Pump();
    EXPECT_EQ(Name(), "lib");
}

TEST_F(FileDialogTest, EnteringAFolderListsIt)
{
    Make("Open File", kFileDialogTopmost | kFileDialogEmptyName);
    SetName("sub");
    test::Type(kVkEnter);
    Settle();
    EXPECT_EQ(Items(), (std::vector<std::string>{" [..]", "deep.txt"}));
    EXPECT_EQ(Name(), "");
    EXPECT_FALSE(dialog_->IsClosed());
    SetName("..");
    test::Type(kVkEnter);
    Settle();
    EXPECT_GE(Items().size(), 6u);
    // The root has no " [..]" and stays "/".
    SetName("/");
    test::Type(kVkEnter);
    Settle();
    const std::vector<std::string> root = Items();
    ASSERT_FALSE(root.empty());
    EXPECT_NE(root[0], " [..]");
    EXPECT_TRUE(std::find(root.begin(), root.end(), " [tmp]") != root.end() ||
                std::find(root.begin(), root.end(), " [usr]") != root.end());
}

TEST_F(FileDialogTest, SaveAsListsAPatternInsteadOfAcceptingIt)
{
    Make("Save As", kFileDialogModal);
    StartModal();
    for (const char* pattern : {"*.c", "be?a.*"}) {
        SetName(pattern);
        test::Type(kVkEnter);
        Settle();
        EXPECT_FALSE(done_) << pattern << " was accepted";
        const std::vector<std::string> items = Items();
        EXPECT_TRUE(std::find(items.begin(), items.end(), "beta.c") != items.end()) << pattern;
        EXPECT_TRUE(std::find(items.begin(), items.end(), "alpha.txt") == items.end()) << pattern;
    }
    // Even with the whole pattern selected in the field (which Open File
    // accepts), Save As lists it.
    SetName("*.c");
    test::Type('A', kKeyControl, 0);
    test::Type(kVkEnter);
    Settle();
    EXPECT_FALSE(done_);
    // An empty name keeps the dialog open, with the field ready for typing.
    SetName("");
    test::Type(kVkEnter);
    test::Pump();
    EXPECT_FALSE(done_);
    test::TypeText("new");
    test::Type(kVkPeriod, 0, '.');
    test::TypeText("txt");
    test::Type(kVkEnter);
    EXPECT_EQ(EndModal(), 2);
    EXPECT_EQ(std::string(buffer_), dir_ / "new.txt");
}

TEST_F(FileDialogTest, OpenFileAcceptsAnEmptyNameAndASelectedPattern)
{
    Make("Open File", kFileDialogTopmost | kFileDialogEmptyName);
    StartModal();
    test::Type(kVkEnter);
    EXPECT_EQ(EndModal(), 2);
    EXPECT_STREQ(buffer_, "");

    // A pattern is listed first; selected whole in the field, it is taken.
    done_ = false;
    Make("Open File", kFileDialogTopmost | kFileDialogEmptyName);
    StartModal();
    SetName("*.c");
    test::Type(kVkEnter);
    Settle();
    EXPECT_FALSE(done_);
    test::Type('A', kKeyControl, 0);
    test::Type(kVkEnter);
    EXPECT_EQ(EndModal(), 2);
    EXPECT_EQ(std::string(buffer_), dir_ / "*.c");
}

TEST_F(FileDialogTest, ProposesTheDocumentsNameAndFolder)
{
    const std::string proposed = dir_ / "sub/deep.txt";
    Make("Save As", kFileDialogModal, proposed.c_str(), "/");
    EXPECT_EQ(Name(), "deep.txt");
    EXPECT_EQ(Items(), (std::vector<std::string>{" [..]", "deep.txt"}));
    StartModal();
    test::Type(kVkEnter);
    EXPECT_EQ(EndModal(), 2);
    EXPECT_EQ(std::string(buffer_), proposed);
}

TEST_F(FileDialogTest, FullNamesReadTildeAndDotsAsOnLinux)
{
    test::ScopedEnv home("HOME", dir_.Path().c_str());
    Make("Save As", kFileDialogModal, nullptr, "/");
    struct Case {
        const char* typed;
        std::string full;
    };
    const Case cases[] = {
        {"~/new.txt", dir_ / "new.txt"},
        {"~", dir_.Path()},
        {"~x", "/~x"},  // another user's home is not looked up
        {"a~/b", "/a~/b"},
        {"...", "/..."},  // a name on disk, not two levels up
        {"~/sub/.../x", dir_ / "sub/.../x"},
        {"~/sub/../x", dir_ / "x"},
    };
    for (const Case& c : cases) {
        SetName(c.typed);
        char full[300];
        dialog_->FullName(full, sizeof full);
        EXPECT_EQ(std::string(full), c.full) << c.typed;
    }
    // "~" names a folder: OK lists it.
    SetName("~");
    test::Type(kVkEnter);
    Settle();
    const std::vector<std::string> items = Items();
    EXPECT_TRUE(std::find(items.begin(), items.end(), "beta.c") != items.end());
}

TEST_F(FileDialogTest, RunModalEndsHoweverTheDialogCloses)
{
    struct Case {
        const char* name;
        int how;  // 0 close box, 1 Esc, 2 closed by the program
        int result;
    };
    const Case cases[] = {{"close box", 0, 1}, {"Esc", 1, 1}, {"program shutdown", 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        done_ = false;
        modal_ = 99;
        std::strcpy(buffer_, "unchanged");
        Make("Save As", kFileDialogModal, "name.txt");
        StartModal();
        std::int32_t x = 0, y = 0, w = 0, h = 0;
        DialogRect(&x, &y, &w, &h);
        if (c.how == 0)
            test::Click(static_cast<std::int16_t>(x + 1), static_cast<std::int16_t>(y), kMouseDoubleClick);
        else if (c.how == 1)
            test::Type(kVkEscape);
        else
            dialog_->Close();
        EXPECT_EQ(EndModal(), c.result);
        EXPECT_STREQ(buffer_, "unchanged");
        EXPECT_TRUE(dialog_->IsClosed());
        // A closed dialog does not wait again.
        EXPECT_EQ(dialog_->RunModal(buffer_, sizeof buffer_), c.result);
    }
}

class TinyTerminalTest : public FileDialogTest {
protected:
    TinyTerminalTest()
    {
        screen_width_ = 18;
        screen_height_ = 8;
    }
};

TEST_F(TinyTerminalTest, ADialogLargerThanTheTerminalKeepsTitleAndButtonsOnScreen)
{
    Make("Save As", kFileDialogModal);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    DialogRect(&x, &y, &w, &h);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_LE(x + w, 18);
    EXPECT_LE(y + h, 8);
    EXPECT_NE(test::Row(y).find("Sa"), std::string::npos);
    bool ok = false;
    bool cancel = false;
    for (std::int32_t row = 0; row < 8; ++row) {
        ok = ok || test::Row(row).find("OK") != std::string::npos;
        cancel = cancel || test::Row(row).find("Canc") != std::string::npos;
    }
    EXPECT_TRUE(ok);
    EXPECT_TRUE(cancel);
}

}  // namespace
}  // namespace tsl
