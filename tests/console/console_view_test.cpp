// The console view's colours, the file dialog's choices, the
// Goto Line number and the console menus' items.
#include "console/console_view.h"

#include <gtest/gtest.h>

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

TEST(ColorChoice, TerminalDefaultColoursAreWrittenAsSgr39And49)
{
    struct Case {
        std::uint16_t attribute;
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
        ScreenEncoder encoder;
        ScreenEncoder::Options options;
        options.colours16 = c.colours16;
        encoder.SetOptions(options);
        GrowBuffer out;
        ASSERT_TRUE(encoder.AppendAttribute(c.attribute, &out));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.Data()), out.Size()), c.sgr);
    }
}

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
        if (!c.chosen) {
            EXPECT_EQ(best, -1);
            continue;
        }
        ASSERT_GE(best, 0);
        EXPECT_STREQ(items[best], c.chosen);
    }
}

TEST(GotoLine, FieldNumbersBecomeLinesFromZero)
{
    struct Case {
        std::uint64_t number;
        std::uint64_t line;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {~std::uint64_t{0}, kGotoLineMax - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GotoLineOf(c.number).Get(), c.line) << c.number;
}

// Walks a menu tree through the provider, collecting labels and results.
void Collect(ConsoleMenuProvider* provider, const MenuItem* menu, std::set<std::string>* labels,
             std::set<std::uint32_t>* results, int depth)
{
    if (depth > 4)
        return;
    for (std::size_t i = 0; i < provider->ItemCount(menu); ++i) {
        char label[200];
        std::uint32_t result = 0;
        const MenuItem* submenu = nullptr;
        ASSERT_TRUE(provider->ItemDetails(menu, i, label, sizeof label, &result, &submenu));
        labels->insert(label);
        results->insert(result);
        if (submenu && submenu != provider->MainMenu())
            Collect(provider, submenu, labels, results, depth + 1);
    }
    char label[8];
    EXPECT_FALSE(provider->ItemDetails(menu, provider->ItemCount(menu), label, sizeof label, nullptr, nullptr));
}

TEST(ConsoleMenus, LeaveOutFontAndCommandsThatTakeArguments)
{
    for (bool short_settings : {false, true}) {
        ConsoleMenuProvider provider;
        provider.SetMainMenu(MainMenu(short_settings));
        std::set<std::string> labels;
        std::set<std::uint32_t> results;
        Collect(&provider, MainMenu(short_settings), &labels, &results, 0);
        Collect(&provider, ContextMenu(), &labels, &results, 0);
        EXPECT_FALSE(results.count(static_cast<std::uint32_t>(MenuAction::kFont)));
        EXPECT_TRUE(results.count(static_cast<std::uint32_t>(MenuAction::kAbout)));
        for (std::uint32_t r : results) {
            if (r < kMenuCommandBase)
                continue;
            const CommandRecord* command = CommandByNumber(r - kMenuCommandBase);
            ASSERT_NE(command, nullptr) << r;
            EXPECT_FALSE(command->flags & kCommandTakesArguments) << command->name;
        }
        // A command item's result is 100 + its number.
        EXPECT_TRUE(results.count(kMenuCommandBase + CommandNumber(FindCommand("QuerySaveFile"))));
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
    ASSERT_EQ(provider.ItemCount(menu), 4u);
    struct Expect {
        const char* label;
        std::uint32_t result;
        const MenuItem* submenu;
    } expect[] = {
        {"&About", 1, nullptr},
        {"", 0, nullptr},
        {"&Open", kMenuCommandBase + CommandNumber(open), nullptr},
        {"&All", 0, main_menu},
    };
    // Out of order too: the provider's memory of the last item must not
    // skew a lookup that goes backwards.
    for (std::size_t index : {0u, 1u, 2u, 3u, 1u, 3u, 0u}) {
        char label[200];
        std::uint32_t result = 99;
        const MenuItem* submenu = nullptr;
        ASSERT_TRUE(provider.ItemDetails(menu, index, label, sizeof label, &result, &submenu));
        EXPECT_STREQ(label, expect[index].label) << index;
        EXPECT_EQ(result, expect[index].result) << index;
        EXPECT_EQ(submenu, expect[index].submenu) << index;
    }
}

}  // namespace
}  // namespace tsl
