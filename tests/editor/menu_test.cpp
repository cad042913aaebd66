// The menu description, item by item.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "editor/command_table.h"
#include "editor/menu.h"

namespace tsl {
namespace {

// One item as text: "label > command", "label : action n", "label [submenu]",
// "---" for a separator.
std::string Describe(const MenuItem& item)
{
    // A separator has a null label, from which a std::string must not be built.
    std::string label = item.label ? item.label : "";
    switch (item.kind) {
    case MenuItemKind::kCommand:
        // The record is checked before its name is read, so a bad pointer gives a readable
        // mismatch.
        return label + " > " + (IsCommandRecord(item.command) ? item.command->name : "(not a command)");
    case MenuItemKind::kAction:
        return label + " : action " + std::to_string(static_cast<unsigned>(item.action));
    case MenuItemKind::kSubmenu:
        // A submenu item with a null pointer stands for the main menu, as the first item of the
        // context menu does.
        return label + (item.submenu ? " [submenu]" : " [main menu]");
    case MenuItemKind::kSeparator:
        // Text that no expected list contains, so a separator that carries a label fails the
        // comparison.
        return item.label ? "separator with a label" : "---";
    case MenuItemKind::kEnd:
        return "end";
    }
    // Reached only by a value outside the enumeration, since each kind above returns.
    return "unknown kind";
}

// The end marker stops the walk and is not listed. The limit of 64 keeps a menu without a marker
// from running on endlessly.
std::vector<std::string> Items(const MenuItem* menu)
{
    std::vector<std::string> items;
    for (std::size_t i = 0; i < 64 && menu[i].kind != MenuItemKind::kEnd; ++i)
        items.push_back(Describe(menu[i]));
    return items;
}

// Reads the pointer without looking at the item's kind. The tests compare the bar with kBar first.
const MenuItem* Sub(const MenuItem* menu, std::size_t index) { return menu[index].submenu; }

// Shared by both main menu tests: the two forms of the menu may differ only under Settings. Order
// and separators count, because whole lists are compared.
const std::vector<std::string> kFile = {
    "&New > OpenFile", "&Open > QueryOpenFile", "&Close > QueryCloseFile", "&Save > QuerySaveFile",
    "Save &As > QuerySaveAsFile", "---", "N&ext > NextFile", "&Previous > PreviousFile", "---",
    "E&xit > QueryClose",
};
const std::vector<std::string> kEdit = {
    "&Undo > Undo", "&Redo > Redo", "---", "Cu&t > Cut", "Cut App&end > CutAppend", "&Copy > Copy",
    "Cop&y Append > CopyAppend", "&Paste > Paste", "&Delete > Delete", "---", "Select &All > SelectAll",
    "Select C&olumn > SelectColumnSticky", "Un&select > Unselect", "---", "&Find/Replace > QuerySearch",
    "Find &Next > Search", "Replace Ne&xt > ReplaceSearch", "&Go To > QueryGoto",
};
// The numbers are the values of MenuAction, so renumbering that enumeration changes the expected
// text here and in the Settings lists.
const std::vector<std::string> kHelp = {"&Getting Started : action 3", "&About : action 1"};
const std::vector<std::string> kBar = {"&File [submenu]", "&Edit [submenu]", "&Settings [submenu]",
                                       "&Help [submenu]"};

TEST(Menu, FullMainMenu)
{
    const MenuItem* bar = MainMenu(false);
    EXPECT_EQ(Items(bar), kBar);
    EXPECT_EQ(Items(Sub(bar, 0)), kFile);
    EXPECT_EQ(Items(Sub(bar, 1)), kEdit);
    EXPECT_EQ(Items(Sub(bar, 2)), (std::vector<std::string>{"&Font : action 2",
                                                            "&Open User Config File > OpenUserConfig",
                                                            "Open &Defaults Config File > OpenDefaultConfig"}));
    EXPECT_EQ(Items(Sub(bar, 3)), kHelp);
}

TEST(Menu, ShortSettingsMenuWithoutADefaultFile)
{
    const MenuItem* bar = MainMenu(true);
    EXPECT_EQ(Items(bar), kBar);
    EXPECT_EQ(Items(Sub(bar, 0)), kFile);
    EXPECT_EQ(Items(Sub(bar, 1)), kEdit);
    EXPECT_EQ(Items(Sub(bar, 2)),
              (std::vector<std::string>{"&Font : action 2", "&Open Config File > OpenUserConfig"}));
    EXPECT_EQ(Items(Sub(bar, 3)), kHelp);
}

TEST(Menu, ContextMenu)
{
    EXPECT_EQ(Items(ContextMenu()),
              (std::vector<std::string>{"&Full Menu [main menu]", "---", "&Undo > Undo", "&Redo > Redo",
                                        "Cu&t > Cut", "&Copy > Copy", "&Paste > Paste", "&Delete > Delete"}));
}

// A doubled "&" is a literal character and marks nothing. In "a&&&b" the first two form such a
// pair and the third marks 'b'. The letter keeps its case, and 0 means there is none, also for a
// null label.
TEST(Menu, HotLetters)
{
    struct Row {
        const char* label;
        char letter;
    };
    const Row rows[] = {
        {"&File", 'F'}, {"Save &As", 'A'}, {"E&xit", 'x'}, {"No letter", 0}, {"a&&b", 0},
        {"a&&&b", 'b'}, {"trailing&", 0}, {nullptr, 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(MenuHotLetter(row.label), row.letter) << (row.label ? row.label : "null");
}

// Within one menu no two items share a hot letter, and every labelled item
// has one, so Alt+letter and letter keys reach every item.
TEST(Menu, HotLettersAreUniqueWithinEachMenu)
{
    const MenuItem* menus[] = {MainMenu(false), MainMenu(true), ContextMenu()};
    std::vector<const MenuItem*> all(std::begin(menus), std::end(menus));
    // Only the two bars are searched for submenus. The submenu pointer in the context menu is
    // null, and following it in the loop below would read through null.
    for (const MenuItem* bar : {MainMenu(false), MainMenu(true)}) {
        for (std::size_t i = 0; bar[i].kind != MenuItemKind::kEnd; ++i)
            all.push_back(bar[i].submenu);
    }
    for (const MenuItem* menu : all) {
        // A new set for each menu: the same letter may be used in File and in Edit, but not twice
        // in one of them.
        std::set<char> seen;
        for (std::size_t i = 0; menu[i].kind != MenuItemKind::kEnd; ++i) {
            if (menu[i].kind == MenuItemKind::kSeparator)
                continue;
            // Lower case makes "E&xit" and an item marked 'X' collide, as they would at the
            // keyboard. The inner cast is needed because tolower is undefined for negative values
            // other than EOF.
            char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(MenuHotLetter(menu[i].label))));
            EXPECT_NE(letter, 0) << menu[i].label;
            EXPECT_TRUE(seen.insert(letter).second) << menu[i].label;
        }
    }
}

TEST(MenuModel, AFrontEndSeesTheActionsItHasAndNoCommandWithArguments)
{
    // The settings menu as two front ends see it: one with the font dialog,
    // one without; the menu's own order is kept.
    struct Case {
        MenuActionSet actions;
        std::vector<std::string> labels;
    } cases[] = {
        {ActionBit(MenuAction::kFont), {"&Font", "&Open User Config File", "Open &Defaults Config File"}},
        {ActionBit(MenuAction::kAbout), {"&Open User Config File", "Open &Defaults Config File"}},
    };
    // Settings is the third entry of the bar, and this is its longer form.
    const MenuItem* settings = MainMenu(false)[2].submenu;
    for (const Case& c : cases) {
        MenuModel model(c.actions);
        std::vector<std::string> labels;
        std::vector<MenuChoice> choices;
        char label[100];
        MenuChoice choice;
        // The index counts the items this front end is shown, not those in the menu. Without the
        // font action, index 0 is already "&Open User Config File", and the loop ends after two
        // items.
        for (std::size_t i = 0; model.ItemDetails(settings, i, label, sizeof label, &choice, nullptr); ++i) {
            labels.push_back(label);
            choices.push_back(choice);
        }
        EXPECT_EQ(labels, c.labels);
        EXPECT_EQ(model.ItemCount(settings), c.labels.size());
        // An ASSERT, since front and back below must not be used on an empty vector.
        ASSERT_FALSE(choices.empty());
        if (c.actions & ActionBit(MenuAction::kFont)) {
            EXPECT_EQ(choices.front(), MenuChoice::Act(MenuAction::kFont));
        }
        EXPECT_EQ(choices.back(), MenuChoice::Run(Command(CommandId::kOpenDefaultConfig)));
    }
    // All action bits are set in the check below, so only the command itself can be the reason the
    // item is not shown.
    const MenuItem with_arguments{"&Insert", MenuItemKind::kCommand, MenuAction::kNone, nullptr,
                                  Command(CommandId::kInsert)};
    EXPECT_FALSE(ShownItem(with_arguments, ~MenuActionSet{0}));
}

}  // namespace
}  // namespace tsl
