// Console menus: which items are shown, the result of key and mouse runs
// (only a closing choice runs a command), hot keys, placement at the screen
// edges, painting, and a menu taller than the screen.
#include "console/console_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/text_screen.h"
#include "editor/command_table.h"
#include "tests/console/toolkit_support.h"
#include "tests/support/token_threads.h"

namespace tsl {
namespace {

using test::KeyEvent;
using test::MouseEvent;

// A command of the table with or without the takes-arguments flag.
const CommandRecord* SomeCommand(bool takes_arguments, unsigned skip = 0)
{
    for (unsigned n = 1; CommandByNumber(n); ++n) {
        const CommandRecord* record = CommandByNumber(n);
        if (((record->flags & kCommandTakesArguments) != 0) == takes_arguments && skip-- == 0)
            return record;
    }
    return nullptr;
}

const CommandRecord* const kSave = SomeCommand(false, 0);
const CommandRecord* const kQuit = SomeCommand(false, 1);
const CommandRecord* const kEdit = SomeCommand(false, 2);
const CommandRecord* const kWithArgs = SomeCommand(true, 0);

MenuChoice Code(const CommandRecord* record) { return MenuChoice::Run(record); }
constexpr MenuChoice kNothing{};
// Never a console menu's choice: marks a result not yet written.
constexpr MenuChoice kUnset = MenuChoice::Act(MenuAction::kFont);

MenuItem Command(const char* label, const CommandRecord* record)
{
    return {label, MenuItemKind::kCommand, MenuAction::kNone, nullptr, record};
}
MenuItem Action(const char* label, MenuAction action)
{
    return {label, MenuItemKind::kAction, action, nullptr, nullptr};
}
MenuItem Submenu(const char* label, const MenuItem* menu)
{
    return {label, MenuItemKind::kSubmenu, MenuAction::kNone, menu, nullptr};
}
constexpr MenuItem kSeparator{nullptr, MenuItemKind::kSeparator, MenuAction::kNone, nullptr, nullptr};
constexpr MenuItem kEnd{nullptr, MenuItemKind::kEnd, MenuAction::kNone, nullptr, nullptr};

const MenuItem kFileMenu[] = {Command("&Save", kSave), Command("&Goto", kWithArgs), kSeparator,
                              Command("&Quit", kQuit), kEnd};
const MenuItem kMainMenu[] = {Submenu("&File", kFileMenu), Command("&Edit", kEdit), kSeparator,
                              Action("F&ont", MenuAction::kFont), Action("&About", MenuAction::kAbout), kEnd};

// Items 0 to 29, a command each; hot keys are the digits of the first ten.
std::vector<MenuItem> TallMenu()
{
    static const char* const labels[30] = {
        "&0 item", "&1 item", "&2 item", "&3 item", "&4 item", "&5 item", "&6 item", "&7 item", "&8 item",
        "&9 item", "item 10", "item 11", "item 12", "item 13", "item 14", "item 15", "item 16", "item 17",
        "item 18", "item 19", "item 20", "item 21", "item 22", "item 23", "item 24", "item 25", "item 26",
        "item 27", "item 28", "item 29"};
    std::vector<MenuItem> items;
    for (unsigned i = 0; i < 30; ++i)
        items.push_back(Command(labels[i], SomeCommand(false, i)));
    items.push_back(kEnd);
    return items;
}

class ConsoleMenuTest : public test::ToolkitTest {
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        ASSERT_NE(kSave, nullptr);
        ASSERT_NE(kWithArgs, nullptr);
        main_ = TextWindow::Create(nullptr, nullptr, 0, 0, -1, -1, kWindowTakesKeys, config_.Get());
        ASSERT_TRUE(main_);
        main_->Activate();
        provider_.SetMainMenu(kMainMenu);
    }
    void TearDown() override
    {
        main_ = nullptr;
        ToolkitTest::TearDown();
    }
    // Runs the menu on a worker while this thread runs the loop; the events
    // are handled one pass at a time after the menu has opened.
    void Start(const MenuItem* menu, char hot_key, std::int32_t x, std::int32_t y)
    {
        worker_.body = [this, menu, hot_key, x, y] {
            result_ = PopupMenu(&provider_, menu, hot_key, x, y);
            done_ = true;
        };
        ASSERT_TRUE(test::Start(&worker_));
        test::Pump();
        ASSERT_FALSE(done_) << "the menu did not stay open";
    }
    void Send(const std::vector<ConsoleEvent>& events)
    {
        for (const ConsoleEvent& e : events) {
            test::Post(e);
            test::Pump();
        }
    }
    MenuChoice Result()
    {
        test::Pump();
        // The worker wakes this thread once PopupMenu has returned.
        if (!Wait(5000)) {
            // Still open: close it so the worker ends, and fail.
            ADD_FAILURE() << "the menu is still open";
            for (int i = 0; i < 5 && !done_; ++i) {
                test::Type(kVkEscape);
                test::Pump();
            }
            test::Finish(1);
        }
        EXPECT_TRUE(done_);
        return result_;
    }

    ConsoleMenuProvider provider_;
    Ref<TextWindow> main_;
    test::Worker worker_;
    MenuChoice result_ = kUnset;
    bool done_ = false;
};

TEST_F(ConsoleMenuTest, ProviderLeavesOutArgumentCommandsAndOtherActions)
{
    EXPECT_EQ(provider_.ItemCount(kMainMenu), 4u);  // File, Edit, separator, About
    EXPECT_EQ(provider_.ItemCount(kFileMenu), 3u);  // Save, separator, Quit
    struct Case {
        const MenuItem* menu;
        std::size_t index;
        const char* label;
        MenuChoice result;
        const MenuItem* submenu;
    };
    const Case cases[] = {
        {kMainMenu, 0, "&File", kNothing, kFileMenu},
        {kMainMenu, 1, "&Edit", Code(kEdit), nullptr},
        {kMainMenu, 2, "", kNothing, nullptr},
        {kMainMenu, 3, "&About", MenuChoice::Act(MenuAction::kAbout), nullptr},
        {kFileMenu, 1, "", kNothing, nullptr},
        {kFileMenu, 2, "&Quit", Code(kQuit), nullptr},
        {kMainMenu, 0, "&File", kNothing, kFileMenu},  // going back after the remembered item
    };
    for (const Case& c : cases) {
        char label[100] = "x";
        MenuChoice result = kUnset;
        const MenuItem* submenu = &kEnd;
        ASSERT_TRUE(provider_.ItemDetails(c.menu, c.index, label, sizeof label, &result, &submenu)) << c.index;
        EXPECT_STREQ(label, c.label);
        EXPECT_EQ(result, c.result) << c.label;
        EXPECT_EQ(submenu, c.submenu) << c.label;
    }
    char label[10];
    EXPECT_FALSE(provider_.ItemDetails(kMainMenu, 4, label, sizeof label, nullptr, nullptr));
    // A submenu item without a menu stands for the whole main menu.
    const MenuItem whole[] = {Submenu("&Everything", nullptr), kEnd};
    const MenuItem* submenu = nullptr;
    ASSERT_TRUE(provider_.ItemDetails(whole, 0, label, sizeof label, nullptr, &submenu));
    EXPECT_EQ(submenu, kMainMenu);
}

TEST_F(ConsoleMenuTest, HotKeyThatNoItemHasShowsNothing)
{
    test::Pump();
    const std::string before = test::Row(0);
    EXPECT_EQ(PopupMenu(&provider_, kMainMenu, 'Z', 0, 0), kNothing);
    // "Font" is not shown, so its hot key is none either.
    EXPECT_EQ(PopupMenu(&provider_, kMainMenu, 'o', 0, 0), kNothing);
    test::Pump();
    EXPECT_EQ(test::Row(0), before);
}

struct RunCase {
    const char* name;
    char hot_key;
    std::vector<ConsoleEvent> events;
    MenuChoice result;
};

TEST_F(ConsoleMenuTest, OnlyAClosingChoiceRunsACommand)
{
    const ConsoleEvent enter = KeyEvent(kVkEnter);
    const ConsoleEvent esc = KeyEvent(kVkEscape);
    const ConsoleEvent left = KeyEvent(kVkLeft);
    const ConsoleEvent right = KeyEvent(kVkRight);
    const ConsoleEvent up = KeyEvent(kVkUp);
    const ConsoleEvent down = KeyEvent(kVkDown);
    const ConsoleEvent space = KeyEvent(kVkSpace);
    auto press = [](std::int16_t x, std::int16_t y) { return MouseEvent(x, y, kMouseButtonLeft, kMouseButtonLeft); };
    // The top level stands at (0, 0), 10 wide: File row 1, Edit row 2,
    // About row 4. File's submenu opens at (6, 0): Save row 1, Quit row 3.
    const RunCase cases[] = {
        {"enter opens the submenu, enter runs", 0, {enter, enter}, Code(kSave)},
        {"space chooses", 0, {down, space}, Code(kEdit)},
        {"right on a command only selects it", 0, {down, right, esc}, kNothing},
        {"right then enter runs", 0, {down, right, enter}, Code(kEdit)},
        {"esc in a submenu closes only it", 0, {right, down, esc, down, enter}, Code(kEdit)},
        {"left closes the submenu, esc ends with nothing", 0, {right, down, right, left, esc}, kNothing},
        {"left on the top level does nothing", 0, {left, down, enter}, Code(kEdit)},
        {"separators and hidden items are skipped", 0, {down, down, enter}, MenuChoice::Act(MenuAction::kAbout)},
        {"down on the last item stays", 0, {down, down, down, down, enter}, MenuChoice::Act(MenuAction::kAbout)},
        {"up on the first item stays", 0, {up, right, enter}, Code(kSave)},
        {"down in the submenu skips its separator", 0, {right, down, enter}, Code(kQuit)},
        {"a letter chooses its item", 0, {KeyEvent('E', 0, 'e')}, Code(kEdit)},
        {"a hot key opens the menu on its item", 'f', {KeyEvent('Q', 0, 'q')}, Code(kQuit)},
        {"a click on a command runs it", 0, {press(3, 2)}, Code(kEdit)},
        {"a click in the submenu runs its item", 0, {right, press(12, 3)}, Code(kQuit)},
        {"a click where the submenu covers its parent goes to it", 0, {right, press(9, 1)}, Code(kSave)},
        {"a click outside after a selection runs nothing", 0, {down, right, press(30, 9)}, kNothing},
        {"a click on the frame does nothing", 0, {press(0, 2), press(4, 0), esc}, kNothing},
        {"a click on a separator does nothing", 0, {press(3, 3), esc}, kNothing},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.name);
        result_ = kUnset;
        done_ = false;
        Start(kMainMenu, c.hot_key, 0, 0);
        Send(c.events);
        EXPECT_EQ(Result(), c.result);
        EXPECT_EQ(GetFocusWindow(), main_) << "the focus went back";
    }
}

TEST_F(ConsoleMenuTest, PaintsFrameLabelsAndSelection)
{
    Start(kMainMenu, 0, 0, 0);
    const ToolkitColors& colors = GetToolkitColors();
    // Longest label "File" + "\t>" (six cells) is below the minimum 8.
    EXPECT_EQ(test::Cells(1, 1, 8), "File   >");
    EXPECT_EQ(test::Cells(1, 2, 8), "Edit    ");
    EXPECT_EQ(test::Cells(1, 4, 8), "About   ");
    EXPECT_EQ(test::AttributeAt(1, 1), colors.focus);
    EXPECT_EQ(test::AttributeAt(1, 2), colors.hot_key);
    EXPECT_EQ(test::AttributeAt(2, 2), colors.face);
    // The separator is one line character across the inside.
    const std::string separator = test::Cells(1, 3, 8);
    EXPECT_EQ(separator, std::string(8, separator[0]));
    EXPECT_NE(separator[0], ' ');
    // Nothing of the menu past its 10 columns and 6 rows.
    const std::string desktop = test::Row(11);
    EXPECT_EQ(test::Cells(10, 1, 5), desktop.substr(10, 5));
    EXPECT_EQ(test::Row(6), desktop);
    Send({KeyEvent(kVkDown)});
    EXPECT_EQ(test::AttributeAt(1, 2), colors.focus);
    EXPECT_EQ(test::AttributeAt(2, 1), colors.face);
    std::int32_t x = 0;
    std::int32_t y = 0;
    GetFocusWindow()->GetScreenOrigin(&x, &y);
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    GetFocusWindow()->GetCursor(&cx, &cy);
    EXPECT_EQ(y + cy, 2);
    Send({KeyEvent(kVkEscape)});
    EXPECT_EQ(Result(), kNothing);
}

TEST_F(ConsoleMenuTest, MenusStayInsideTheScreen)
{
    // Asked for at the bottom right: moved left and up to end at the edges.
    Start(kMainMenu, 0, 38, 11);
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t w = 0;
    std::int32_t h = 0;
    GetFocusWindow()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(x + w, 40);
    EXPECT_EQ(y + h, 12) << y << " " << h;
    EXPECT_EQ(test::Cells(31, 7, 8), "File   >");
    // The submenu would start at column 37: it is moved left to end at the
    // right edge.
    Send({KeyEvent(kVkRight)});
    GetFocusWindow()->GetRect(&x, &y, &w, &h);
    EXPECT_EQ(x + w, 40);
    EXPECT_EQ(y, 6);  // beside File, the top level's first item
    EXPECT_EQ(h, 5);
    EXPECT_EQ(test::Cells(x + 1, y + 1, 4), "Save");
    Send({KeyEvent(kVkEscape), KeyEvent(kVkEscape)});
    EXPECT_EQ(Result(), kNothing);
}

TEST_F(ConsoleMenuTest, ATallMenuKeepsItsSelectionOnScreen)
{
    const std::vector<MenuItem> tall = TallMenu();
    Start(tall.data(), 0, 0, 0);
    std::int32_t h = 0;
    GetFocusWindow()->GetRect(nullptr, nullptr, nullptr, &h);
    EXPECT_EQ(h, 12);
    EXPECT_EQ(test::Cells(1, 1, 7), "0 item ");
    Send(std::vector<ConsoleEvent>(20, KeyEvent(kVkDown)));
    // Item 20 is selected: it is shown on the last inside row, in the focus
    // colour, with the cursor on it.
    EXPECT_EQ(test::Cells(1, 10, 7), "item 20");
    EXPECT_EQ(test::AttributeAt(1, 10), GetToolkitColors().focus);
    EXPECT_EQ(test::Cells(1, 1, 7), "item 11");
    std::int32_t cy = 0;
    GetFocusWindow()->GetCursor(nullptr, &cy);
    EXPECT_EQ(cy, 10);
    // A click on a shown row chooses the item shown there.
    Send({MouseEvent(3, 2, kMouseButtonLeft, kMouseButtonLeft)});
    EXPECT_EQ(Result(), Code(SomeCommand(false, 12)));

    // Back up by hot key: the item comes into view at the top.
    result_ = kUnset;
    done_ = false;
    Start(tall.data(), 0, 0, 0);
    Send(std::vector<ConsoleEvent>(25, KeyEvent(kVkDown)));
    Send(std::vector<ConsoleEvent>(20, KeyEvent(kVkUp)));
    EXPECT_EQ(test::Cells(1, 1, 7), "5 item ");
    EXPECT_EQ(test::AttributeAt(1, 1), GetToolkitColors().focus);
    Send({KeyEvent('3', 0, '3')});
    EXPECT_EQ(Result(), Code(SomeCommand(false, 3)));
}

}  // namespace
}  // namespace tsl
