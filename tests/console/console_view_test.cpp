// The console view's colours, the file dialog's choices, the
// Goto Line number and the console menus' items.
#include "console/console_view.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstring>
#include <set>
#include <string>

#include "config/config.h"
#include "config/config_store.h"
#include "foundation/heap.h"
#include "console/color_scheme.h"
#include "console/console_menu.h"
#include "console/file_dialog.h"
#include "console/goto_dialog.h"
#include "console/screen_encoder.h"
#include "editor/command_table.h"
#include "editor/menu.h"
#include "tests/support/scoped_env.h"

namespace tsl {
namespace {

// An attribute holds the foreground in its low four bits and the background in the next four; a
// default flag puts 39 or 49 in place of that colour. For example 0x1F with kConDefaultBackground
// gives 97;49: F becomes bright white, and the 1 in the background bits is not written.
TEST(ColorChoice, TerminalDefaultColoursAreWrittenAsSgr39And49)
{
    struct Case {
        std::uint16_t attribute;
        // With this off, the sequence is expected to begin with a reset, 0, ahead of the colours.
        bool colours16;
        const char* sgr;
    } cases[] = {
        {0x07 | kConDefaultForeground | kConDefaultBackground, true, "\x1b[39;49m"},
        {0x07 | kConDefaultForeground, true, "\x1b[39;40m"},
        {0x1F | kConDefaultBackground, true, "\x1b[97;49m"},
        {0x07, true, "\x1b[37;40m"},
        {0x07 | kConDefaultForeground | kConDefaultBackground, false, "\x1b[0;39;49m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attribute);
        // A new encoder per case keeps the expected strings independent of the order of the cases.
        ScreenEncoder encoder;
        ScreenEncoder::Options options;
        options.colours16 = c.colours16;
        encoder.SetOptions(options);
        GrowBuffer out;
        ASSERT_TRUE(encoder.AppendAttribute(c.attribute, &out));
        // Built from pointer and size, so stray bytes after the sequence would fail the comparison
        // too.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Size()), c.sgr);
    }
}

// The typed text has to match the start of a name in full, ignoring case and the brackets of a
// directory. So "lib" picks [lib] over lib.c and the longer [lib64], "lib6" rules out [lib], and
// "zz" finds nothing although zeta starts with a z.
TEST(FileDialogChoice, TypingSelectsByBareNameAndPrefersDirectories)
{
    const char* items[] = {" [..]", " [lib]", " [lib64]", " [src]", "lib.c", "libz.txt", "Makefile", "zeta"};
    const std::size_t count = sizeof items / sizeof items[0];
    struct Case {
        const char* typed;
        const char* chosen;  // null: nothing
    } cases[] = {
        {"lib6", " [lib64]"}, {"lib", " [lib]"},   {"libz", "libz.txt"}, {"LIB.", "lib.c"},
        {"make", "Makefile"}, {"s", " [src]"},     {"zz", nullptr},      {"z", "zeta"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::int64_t best = BestItem(items, count, c.typed);
        // A result of -1 means no match; the case ends here because there is no item to look up.
        if (!c.chosen) {
            EXPECT_EQ(best, -1);
            continue;
        }
        ASSERT_GE(best, 0);
        EXPECT_STREQ(items[best], c.chosen);
    }
}

// Walks a menu tree through the provider, collecting labels and results.
void Collect(ConsoleMenuProvider* provider, const MenuItem* menu, std::set<std::string>* labels,
             std::vector<MenuChoice>* results, int depth)
{
    // Levels 0 to 4 are walked, so a menu that leads back to itself cannot recurse for ever.
    if (depth > 4)
        return;
    for (std::size_t i = 0; i < provider->ItemCount(menu); ++i) {
        char label[200];
        MenuChoice result;
        const MenuItem* submenu = nullptr;
        // A failed ASSERT leaves just this call of Collect; its caller carries on with the next
        // item.
        ASSERT_TRUE(provider->ItemDetails(menu, i, label, sizeof label, &result, &submenu));
        labels->insert(label);
        results->push_back(result);
        // A submenu item may lead to the main menu. That branch is skipped, since the test walks
        // the main menu by itself.
        if (submenu && submenu != provider->MainMenu())
            Collect(provider, submenu, labels, results, depth + 1);
    }
    // The index just past the last item must be refused.
    char label[8];
    EXPECT_FALSE(provider->ItemDetails(menu, provider->ItemCount(menu), label, sizeof label, nullptr, nullptr));
}

TEST(ConsoleMenus, LeaveOutFontAndCommandsThatTakeArguments)
{
    for (bool short_settings : {false, true}) {
        ConsoleMenuProvider provider;
        // Set before the walk, because Collect compares submenus with it and an item without a
        // menu of its own resolves to it.
        provider.SetMainMenu(MainMenu(short_settings));
        std::set<std::string> labels;
        std::vector<MenuChoice> results;
        Collect(&provider, MainMenu(short_settings), &labels, &results, 0);
        Collect(&provider, ContextMenu(), &labels, &results, 0);
        auto has = [&](const MenuChoice& choice) {
            return std::find(results.begin(), results.end(), choice) != results.end();
        };
        EXPECT_FALSE(has(MenuChoice::Act(MenuAction::kFont)));
        // Finding About shows that the walk reached real items; the check for Font alone would
        // also pass on an empty list.
        EXPECT_TRUE(has(MenuChoice::Act(MenuAction::kAbout)));
        for (const MenuChoice& r : results) {
            if (r.kind != MenuChoice::Kind::kCommand)
                continue;
            const CommandRecord* command = r.command;
            // The pointer is checked before its flags are read below.
            ASSERT_TRUE(IsCommandRecord(command));
            EXPECT_FALSE(command->flags & kCommandTakesArguments) << command->name;
        }
        // A command item's choice runs its command.
        EXPECT_TRUE(has(MenuChoice::Run(FindCommand("QuerySaveFile"))));
    }
}

TEST(ConsoleMenus, ShownItemsFollowTheDescription)
{
    static const CommandRecord* open = FindCommand("QueryOpenFile");
    ASSERT_NE(open, nullptr);
    const MenuItem menu[] = {
        {"&Font", MenuItemKind::kAction, MenuAction::kFont, nullptr, nullptr},
        {"&About", MenuItemKind::kAction, MenuAction::kAbout, nullptr, nullptr},
        {nullptr, MenuItemKind::kSeparator, MenuAction::kNone, nullptr, nullptr},
        {"&Open", MenuItemKind::kCommand, MenuAction::kNone, nullptr, open},
        {"&All", MenuItemKind::kSubmenu, MenuAction::kNone, nullptr, nullptr},
        {nullptr, MenuItemKind::kEnd, MenuAction::kNone, nullptr, nullptr},
    };
    const MenuItem main_menu[] = {{nullptr, MenuItemKind::kEnd, MenuAction::kNone, nullptr, nullptr}};
    ConsoleMenuProvider provider;
    provider.SetMainMenu(main_menu);
    // Six entries give four items: Font is left out and the end marker is not counted, so index 0
    // is About.
    ASSERT_EQ(provider.ItemCount(menu), 4u);
    struct Expect {
        const char* label;
        MenuChoice result;
        const MenuItem* submenu;
    } expect[] = {
        {"&About", MenuChoice::Act(MenuAction::kAbout), nullptr},
        {"", MenuChoice{}, nullptr},
        {"&Open", MenuChoice::Run(open), nullptr},
        {"&All", MenuChoice{}, main_menu},
    };
    // Out of order too: the provider's memory of the last item must not
    // skew a lookup that goes backwards.
    for (std::size_t index : {0u, 1u, 2u, 3u, 1u, 3u, 0u}) {
        char label[200];
        // Starts as a choice that no row expects, so a lookup that leaves the result unwritten
        // fails, even for the separator.
        MenuChoice result = MenuChoice::Act(MenuAction::kFont);
        const MenuItem* submenu = nullptr;
        ASSERT_TRUE(provider.ItemDetails(menu, index, label, sizeof label, &result, &submenu));
        EXPECT_STREQ(label, expect[index].label) << index;
        EXPECT_EQ(result, expect[index].result) << index;
        EXPECT_EQ(submenu, expect[index].submenu) << index;
    }
}

}  // namespace
}  // namespace tsl
