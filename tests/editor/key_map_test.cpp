// Key map look-up: key strokes (key, state bits, "BriefKeys") against the
// command they run, and the order the look-up depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/key_codes.h"
#include "editor/key_map.h"

namespace tsl {
namespace {

// LookupKey gets the finished state, with the bits KeyEvent otherwise works out. That is why rows
// with Shift also carry Sel, a third press carries R2 and R3 together, and Control twice is CC |
// C.
constexpr std::uint32_t S = kKeyShift, C = kKeyControl, A = kKeyAlt, R2 = kKeyRepeat, R3 = kKeyThirdPress,
                        Dbl = kKeyColumnToggle, Sel = kKeySelecting, CC = kKeyControlTwice;

// One stroke looked up with both settings, so that a row shows whether the second key set takes
// the key over.
struct LookupRow {
    const char* what;
    std::uint32_t key;
    std::uint32_t state;
    const char* off;  // command with "BriefKeys" off, null for none
    const char* on;  // with it on
};

// Turns a missing binding into "(none)", which the rows use as well, so a failure prints two
// readable names instead of pointers.
std::string Found(const KeyBinding* b) { return b ? Command(b->command)->name : "(none)"; }

// Shift, Control and Alt have to match exactly: Esc is bound, but Shift+Esc finds nothing. Lock
// keys are ignored, and repeat or Control-twice bits that no binding asks for do not prevent a
// match, so Ctrl+Home twice is still MovePageTop with BriefKeys on.
TEST(KeyMap, LookupTable)
{
    // The first matching binding wins, not the most specific. Control twice D gives MoveBottom
    // with BriefKeys off, but with it on the Ctrl+D of the second set comes earlier and gives
    // ScrollPageDown. The code 0x141 has the low byte of 'A', so cutting it to eight bits would
    // look up Ctrl+A instead of finding nothing.
    const LookupRow rows[] = {
        {"Ctrl+C", 'C', C, "Copy", "ScrollCursorCenter"},
        {"Ctrl+C with the lock keys on", 'C', C | kKeyCapsLock | kKeyNumLock | kKeyScrollLock, "Copy",
         "ScrollCursorCenter"},
        {"Ctrl+Shift+C", 'C', C | S | Sel, "CopyAppend", "CopyAppend"},
        {"Ctrl+D", 'D', C, "MovePageDown", "ScrollPageDown"},
        {"Control twice D", 'D', CC | C, "MoveBottom", "ScrollPageDown"},
        {"Control twice Shift D", 'D', CC | C | S | Sel, "MoveSelectBottom", "MoveSelectBottom"},
        {"Ctrl+Alt+D", 'D', C | A, "ScrollPageDown", "ScrollPageDown"},
        {"Alt+D", 'D', A, "(none)", "DeleteLine"},
        {"Home", kVkHome, 0, "MoveHome", "MoveHome"},
        {"Home twice", kVkHome, R2, "MoveHome", "MovePageHome"},
        {"Home three times", kVkHome, R2 | R3, "MoveHome", "MoveTopHome"},
        {"Shift+Home twice", kVkHome, S | Sel | R2, "MoveSelectHome", "MoveSelectPageHome"},
        {"Dbl Shift+Home three times", kVkHome, S | Sel | Dbl | R2 | R3, "MoveAltSelectHome",
         "MoveAltSelectTopHome"},
        {"Ctrl+Home", kVkHome, C, "MoveTopHome", "MovePageTop"},
        {"Ctrl+Home twice", kVkHome, C | R2, "MoveTopHome", "MovePageTop"},
        {"Alt+End", kVkEnd, A, "ScrollEnd", "MovePageRight"},
        {"Ctrl+PageUp", kVkPageUp, C, "MoveTop", "MoveTopHome"},
        {"Ctrl+Shift+PageDown", kVkPageDown, C | S | Sel, "MoveSelectBottom", "MoveSelectBottomEnd"},
        {"Shift+Down", kVkDown, S | Sel, "MoveSelectDown", "MoveSelectDown"},
        {"Shift+Down after Shift tapped twice", kVkDown, S | Sel | Dbl, "MoveAltSelectDown",
         "MoveAltSelectDown"},
        {"Down with a sticky selection", kVkDown, Sel, "MoveSelectDown", "MoveSelectDown"},
        {"Alt+Shift+Down", kVkDown, A | S | Sel, "(none)", "(none)"},
        {"Ctrl+Alt+Down", kVkDown, C | A, "(none)", "(none)"},
        {"Backspace", kVkBackspace, 0, "Backspace", "Backspace"},
        {"Shift+Backspace", kVkBackspace, S | Sel, "(none)", "(none)"},
        {"Alt+Backspace", kVkBackspace, A, "Undo", "DeleteWord"},
        {"Ctrl+Backspace", kVkBackspace, C, "(none)", "BackspaceWord"},
        {"Alt+Shift+Backspace", kVkBackspace, A | S | Sel, "Redo", "Redo"},
        {"Insert", kVkInsert, 0, "ToggleInsert", "Paste"},
        {"Shift+Insert", kVkInsert, S | Sel, "Paste", "Paste"},
        {"F6", kVkF6, 0, "NextFile", "QuerySearch"},
        {"Shift+F6", kVkF6, S | Sel, "PreviousFile", "ReplaceSearch"},
        {"F1", kVkF1, 0, "QueryMainMenu", "QueryMainMenu"},
        {"Ctrl+]", kVkRightBracket, C, "QueryMainMenu", "QueryMainMenu"},
        {"Ctrl+\\", kVkBackslash, C, "Abort", "Abort"},
        {"Esc", kVkEscape, 0, "Unselect", "Unselect"},
        {"Shift+Esc", kVkEscape, S | Sel, "(none)", "(none)"},
        {"Ctrl+J", 'J', C, "StickyShift", "StickyShift"},
        {"Control twice J", 'J', CC | C, "StickyControlShift", "StickyControlShift"},
        {"Control twice Alt J", 'J', CC | C | A, "StickyControlAltShift", "StickyControlAltShift"},
        {"Control twice K", 'K', CC | C, "StickyControl", "StickyControl"},
        {"Ctrl+Alt+Shift+K", 'K', C | A | S | Sel, "StickyControlAltShift", "StickyControlAltShift"},
        {"Alt+Shift+K", 'K', A | S | Sel, "(none)", "DeleteStartOfLine"},
        {"Control twice Shift L", 'L', CC | C | S | Sel, "StickyControlAltShift", "StickyControlAltShift"},
        {"AltGr+Q", 'Q', kKeyAltGr, "(none)", "(none)"},
        {"Alt+Z", 'Z', A, "(none)", "(none)"},
        {"keypad +", kVkAdd, 0, "(none)", "Copy"},
        {"keypad *", kVkMultiply, 0, "(none)", "Undo"},
        {"Ctrl+-", kVkMinus, C, "(none)", "QueryCloseFile"},
        {"Alt+.", kVkPeriod, A, "NextFile", "NextFile"},
        {"PadEnter", kVkPadEnter, 0, "SplitLine", "SplitLine"},
        {"a key without bindings", kVkPause, 0, "(none)", "(none)"},
        {"a key code beyond 255", 0x141, C, "(none)", "(none)"},
    };
    for (const LookupRow& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(Found(LookupKey(row.key, row.state, false)), row.off);
        EXPECT_EQ(Found(LookupKey(row.key, row.state, true)), row.on);
    }
}

// A look-up must begin at the first binding of the key whatever key or set
// was looked up before: the second key set is declared ahead of the standard
// bindings, and starting at the binding found last would pass over it.
TEST(KeyMap, LookupAfterALaterBindingOfTheSameKeyStillSeesTheFirst)
{
    struct Step {
        std::uint32_t key;
        std::uint32_t state;
        bool brief;
        const char* expected;
    };
    // The order of the steps is the test. The first look-up ends at the standard Ctrl+C, and the
    // second needs a binding of the same key declared before it. Sorting the steps or giving them
    // separate tests would lose that.
    const Step steps[] = {
        {'C', C, false, "Copy"},
        {'C', C, true, "ScrollCursorCenter"},
        {kVkHome, C, false, "MoveTopHome"},
        {kVkHome, A, true, "MovePageLeft"},
        {kVkHome, R2, true, "MovePageHome"},
        {kVkHome, 0, true, "MoveHome"},
        {kVkHome, R2 | R3, true, "MoveTopHome"},
        {kVkBackspace, 0, false, "Backspace"},
        {kVkBackspace, A, true, "DeleteWord"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        EXPECT_EQ(Found(LookupKey(step.key, step.state, step.brief)), step.expected);
    }
}

// The look-up takes the first match among the bindings of a key, so sorting may bring equal keys
// together but must not swap them. A sort that is not stable could let a standard binding get
// ahead of one from the second set.
TEST(KeyMap, SortedMapIsAStableSortOfTheDeclaredMap)
{
    auto declared = DeclaredKeyMap();
    auto sorted = SortedKeyMap();
    // Equal neighbours are allowed because a key may have several bindings. Starting at 1 keeps i
    // - 1 in range, also for an empty map.
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LE(sorted[i - 1].key, sorted[i].key) << i;
    // Per key, the sorted bindings are the declared ones in declaration order.
    for (unsigned key = 0; key < 256; ++key) {
        // Commands and values are collected in the same pass and so stay in step. The values are
        // needed because two bindings of a key may run the same command, and swapping those would
        // not show in the command list.
        std::vector<int> in_declared, in_sorted;
        std::vector<std::uint32_t> values_declared, values_sorted;
        for (const KeyBinding& b : declared) {
            if (b.key == key) {
                in_declared.push_back(static_cast<int>(b.command));
                values_declared.push_back(b.value);
            }
        }
        for (const KeyBinding& b : sorted) {
            if (b.key == key) {
                in_sorted.push_back(static_cast<int>(b.command));
                values_sorted.push_back(b.value);
            }
        }
        // Comparing whole lists also catches a binding that the sort lost or doubled, since the
        // lengths would differ.
        EXPECT_EQ(in_sorted, in_declared) << key;
        EXPECT_EQ(values_sorted, values_declared) << key;
    }
}

// Every binding of the second key set comes before the first standard one,
// which is what lets it win with "BriefKeys" on.
TEST(KeyMap, SecondKeySetIsDeclaredFirst)
{
    // Turns true at the first standard binding and stays so. Second set, second set, standard
    // passes; second set, standard, second set fails at the third binding.
    bool standard_seen = false;
    // This walks the declared map, because sorting by key mixes the two sets. The stable sort then
    // carries the order over to the bindings of each key.
    for (const KeyBinding& b : DeclaredKeyMap()) {
        if (b.set & kBindingBrief)
            EXPECT_FALSE(standard_seen) << Command(b.command)->name;
        else
            standard_seen = true;
    }
}

}  // namespace
}  // namespace tsl
