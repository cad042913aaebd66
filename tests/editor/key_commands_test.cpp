// Key handling through a real EditView and the headless view: key strokes
// become queued commands, sticky and insert keys change the view's state,
// and the menus and labels follow the view's settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_store.h"
#include "editor/edit_view.h"
#include "editor/key_codes.h"
#include "editor/menu.h"
#include "tests/support/test_view.h"

namespace tsl {
namespace {

using test::TestView;
using Strings = std::vector<std::string>;

// Bits for Key::state, joined with |: S | Up is the release of Shift, and a state of 0 is a plain
// press.
constexpr std::uint32_t C = kKeyControl, S = kKeyShift, Up = kKeyReleased;

struct Key {
    std::uint32_t key;
    std::uint32_t state;
    std::uint32_t character;
    // Kept in 64 bits so a table can name ticks past 2^32; Press narrows it, so 0x100000050
    // reaches KeyEvent as 0x50.
    std::uint64_t time;
};

class KeyCommandsTest : public ::testing::Test {
protected:
    void TearDown() override { End(); }
    // Can run at any time, also before a view exists or twice in a row, because the null test
    // skips the shutdown and the reference is dropped afterwards. Make relies on this to replace a
    // view in mid-test.
    void End()
    {
        if (view)
            view->Shutdown();
        view = nullptr;
    }
    void Make(bool brief)
    {
        End();
        Ref<ConfigStore> config = ConfigStore::MakeMemory();
        // Set before the view is created, so that the view starts out with the wanted key table.
        config->SetString(nullptr, "BriefKeys", nullptr, brief ? "1" : "0");
        view = TestView::Create(config.Get());
        ASSERT_TRUE(view);
        edit = view->edit_view.Get();
        // Queued commands whose handlers belong elsewhere do nothing here;
        // the sticky keys and ToggleInsert run their own handlers.
        for (const char* name : {"Insert", "Overwrite", "MoveHome", "MovePageHome", "MoveTopHome", "MoveBottom",
                                 "MovePageDown", "ScrollPageDown", "Unselect", "SelectColumn", "MoveSelectDown",
                                 "MoveAltSelectDown", "Abort"})
            view->ScriptCommand(name, [](const CommandContext&) {});
    }
    // Feeds the keys, then lets the worker run them.
    Strings Press(const std::vector<Key>& keys)
    {
        // Only the commands of this call are returned. view->calls is not cleared here and keeps
        // growing from one Press to the next.
        view->ran.clear();
        // All keys go in before the worker runs, so a later key can find the commands of earlier
        // ones still queued. With kKeyUnicode the character is passed on as a whole code point;
        // without it, it goes through KeyCharacter first.
        for (const Key& k : keys)
            edit->KeyEvent(KeyStroke{k.key, k.state,
                                     (k.state & kKeyUnicode) ? k.character : KeyCharacter(k.character),
                                     static_cast<std::uint32_t>(k.time)});
        EXPECT_TRUE(view->RunUntilIdle());
        return view->ran;
    }
    // Matches the whole recorded text, arguments included, not a prefix.
    bool Called(const std::string& call) const
    {
        for (const std::string& c : view->calls) {
            if (c == call)
                return true;
        }
        return false;
    }

    Ref<TestView> view;
    // Borrowed from view->edit_view and set only by Make, so it must not be used after End until
    // the next Make.
    EditView* edit = nullptr;
};

TEST_F(KeyCommandsTest, KeysRunTheirCommands)
{
    struct Case {
        const char* what;
        bool brief;
        std::vector<Key> keys;
        // Expected commands in the order they ran, an argument following its name after a bar, as
        // in "Insert|a".
        Strings ran;
    };
    // The same 0x263A appears twice: without kKeyUnicode nothing is typed, with it one Insert
    // carries the three UTF-8 bytes E2 98 BA.
    const Case cases[] = {
        {"Home three times", true,
         {{kVkHome, 0, 0, 10}, {kVkHome, 0, 0, 20}, {kVkHome, 0, 0, 30}},
         {"MoveHome", "MovePageHome", "MoveTopHome"}},
        {"Home three times without BriefKeys", false,
         {{kVkHome, 0, 0, 10}, {kVkHome, 0, 0, 20}, {kVkHome, 0, 0, 30}},
         {"MoveHome", "MoveHome", "MoveHome"}},
        {"Ctrl+K then Ctrl+D", false, {{'K', C, 0, 10}, {'D', C, 0, 20}}, {"StickyControl", "MoveBottom"}},
        {"Ctrl+K then D", false, {{'K', C, 0, 10}, {'D', 0, 'd', 20}}, {"StickyControl", "MovePageDown"}},
        {"Ctrl+K then Ctrl+D with BriefKeys", true, {{'K', C, 0, 10}, {'D', C, 0, 20}},
         {"StickyControl", "ScrollPageDown"}},
        {"typing", false, {{'A', 0, 'a', 10}, {'B', S, 'B', 20}}, {"Insert|a", "Insert|B"}},
        {"Insert toggles to overwrite", false, {{kVkInsert, 0, 0, 10}, {'A', 0, 'a', 20}},
         {"ToggleInsert", "Overwrite|a"}},
        {"a character beyond a byte is not typed", false, {{'A', 0, 0x263A, 10}}, {}},
        {"a code point is typed as one command", false, {{'E', kKeyUnicode, 0xE9, 10}, {0, kKeyUnicode, 0x263A, 20}},
         {"Insert|\xC3\xA9", "Insert|\xE2\x98\xBA"}},
        // The tick of a 64-bit clock is compared in 32 bits: a release
        // just before 2^32 ms and a press just after it are 96 ms apart.
        {"double Shift across 2^32 ms", false,
         {{kVkShift, S, 0, 0xFFFFFFE0u}, {kVkShift, S | Up, 0, 0xFFFFFFF0u}, {kVkShift, S, 0, 0x100000050u},
          {kVkDown, S, 0, 0x100000060u}},
         {"MoveAltSelectDown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh view for each case, since insert mode and sticky keys live in the view: the
        // overwrite mode left by the Insert case would otherwise turn later typing into Overwrite.
        Make(c.brief);
        EXPECT_EQ(Press(c.keys), c.ran);
    }
}

TEST_F(KeyCommandsTest, ToggleInsertSwitchesTheCaret)
{
    Make(false);
    ASSERT_EQ(view->caret, kCaretInsert);
    Press({{kVkInsert, 0, 0, 10}});
    EXPECT_EQ(view->caret, kCaretOverwrite);
    Press({{kVkInsert, 0, 0, 20}});
    EXPECT_EQ(view->caret, kCaretInsert);
}

TEST_F(KeyCommandsTest, StickyCommandsLeaveModifiersForTheNextKey)
{
    Make(false);
    edit->QueueCommand(Command(CommandId::kStickyControlShift));
    // Checked without running the worker in between: the sticky state has to be there as soon as
    // QueueCommand returns, so that the very next key stroke can use it.
    EXPECT_EQ(edit->Keys().Sticky(), C | S);
    Press({{kVkDown, 0, 0, 10}});
    EXPECT_EQ(edit->Keys().Sticky(), 0u);
}

TEST_F(KeyCommandsTest, EscShowsTheMenuHintWhenIdle)
{
    const std::string hint = "SetStatusText(Press F1 or Ctrl+] to display menu.)";
    Make(false);
    EXPECT_EQ(Press({{kVkEscape, 0, 27, 10}}), Strings{"Unselect"});
    EXPECT_TRUE(Called(hint));

    // Without this the hint recorded by the first Esc would still be found below.
    view->calls.clear();
    view->menu_bar = true;
    EXPECT_EQ(Press({{kVkEscape, 0, 27, 20}}), Strings{"Unselect"});
    EXPECT_FALSE(Called(hint));

    // Busy: a command is still queued when Esc arrives.
    view->calls.clear();
    // Back to the state in which the hint did appear, so that only the waiting MoveHome can hold
    // it back.
    view->menu_bar = false;
    EXPECT_EQ(Press({{kVkHome, 0, 0, 30}, {kVkEscape, 0, 27, 40}}), (Strings{"MoveHome", "Unselect"}));
    EXPECT_FALSE(Called(hint));
}

TEST_F(KeyCommandsTest, SettingsMenuFollowsTheDefaultFile)
{
    struct Case {
        const char* what;
        const char* default_path;  // null: a plain configuration file
        bool short_settings;
    };
    const Case cases[] = {
        {"a start with a default file", "/opt/tsl/tsl.cfg", false},
        {"a start without one", "", true},
        {"a bare configuration", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Make is not used here because the configuration differs by case, so the old view is
        // ended by hand and the new one is reached through view, not edit.
        End();
        Ref<ConfigStore> store = ConfigStore::MakeMemory();
        Ref<Configuration> config = store;
        // Tests the pointer, not the text: an empty path still builds the layers, while null hands
        // the bare store to the view. Both expect the short settings menu.
        if (c.default_path)
            config = Config::FromLayers(nullptr, store.Get(), nullptr, nullptr, c.default_path);
        ASSERT_TRUE(config);
        view = TestView::Create(config.Get());
        ASSERT_TRUE(view);
        EXPECT_EQ(view->edit_view->MainMenu(), MainMenu(c.short_settings));
        EXPECT_EQ(view->edit_view->ContextMenu(), ContextMenu());
    }
}

TEST_F(KeyCommandsTest, LabelsFollowBriefKeys)
{
    char buffer[60];
    Make(false);
    EXPECT_STREQ(edit->KeyLabel("About", Command(CommandId::kQueryAbout), false, buffer, sizeof buffer), "About");
    Make(true);
    // With BriefKeys on, the command has a key, which follows the label after a tab.
    EXPECT_STREQ(edit->KeyLabel("About", Command(CommandId::kQueryAbout), false, buffer, sizeof buffer),
                 "About\tAlt+V");
    // A null buffer yields an empty string even with a size of 10; a null result would fail
    // EXPECT_STREQ.
    EXPECT_STREQ(edit->KeyLabel("About", Command(CommandId::kQueryAbout), false, nullptr, 10), "");
}

}  // namespace
}  // namespace tsl
