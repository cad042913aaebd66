// Key names and menu labels.
#include "editor/key_label.h"

#include <cstring>

#include "editor/command_table.h"
#include "editor/key_codes.h"
#include "editor/key_map.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

// Pairs one key code with a string literal, so the pointer KeyCodeName returns stays valid for the
// whole run.
struct KeyName {
    std::uint8_t key;
    const char* name;
};

// Keys whose name is not a letter, a digit, a function key or a keypad digit.
constexpr KeyName kKeyNames[] = {
    {kVkBackspace, "Backspace"}, {kVkTab, "Tab"}, {kVkCenter, "Center(Pad5)"},
    {kVkEnter, "Enter"}, {kVkPause, "Pause"}, {kVkEscape, "Esc"},
    {kVkSpace, "Spc"}, {kVkPageUp, "PageUp"}, {kVkPageDown, "PageDown"},
    {kVkEnd, "End"}, {kVkHome, "Home"}, {kVkLeft, "Left"},
    {kVkUp, "Up"}, {kVkRight, "Right"}, {kVkDown, "Down"},
    {kVkInsert, "Insert"}, {kVkDelete, "Delete"}, {kVkMultiply, "Multiply"},
    {kVkAdd, "Add"}, {kVkPadEnter, "PadEnter"}, {kVkSubtract, "Subtract"},
    {kVkDecimal, "Decimal"}, {kVkDivide, "Divide"}, {kVkF10, "F10"},
    {kVkF1 + 10, "F11"}, {kVkF12, "F12"}, {kVkSemicolon, ";"},
    {kVkEquals, "="}, {kVkComma, ","}, {kVkMinus, "-"},
    {kVkPeriod, "."}, {kVkSlash, "/"}, {kVkBackquote, "`"},
    {kVkLeftBracket, "["}, {kVkBackslash, "\\"}, {kVkRightBracket, "]"},
    {kVkQuote, "\""},
};

// A state with several of these bits gets one text for each: Control twice comes along with plain
// Control and so reads "Ctrl+Ctrl+".
struct ModifierName {
    std::uint32_t bit;
    const char* name;
};

// In the order they are written.
constexpr ModifierName kModifierNames[] = {
    {kKeyControl, "Ctrl+"}, {kKeyControlTwice, "Ctrl+"}, {kKeyAlt, "Alt+"},
    {kKeyShift, "Shft+"},   {kKeyColumnToggle, "Dbl+"},  {kKeySelecting, "Sel+"},
};

// One-character names of letters, digits and keypad digits, indexed by code
// offset; function keys 1 to 9 likewise.
constexpr const char* kDigits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
constexpr const char* kLetters[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                    "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
constexpr const char* kPadDigits[] = {"Pad0", "Pad1", "Pad2", "Pad3", "Pad4",
                                      "Pad5", "Pad6", "Pad7", "Pad8", "Pad9"};
// Stops at F9; the names of F10 to F12 come from kKeyNames.
constexpr const char* kFunctionKeys[] = {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9"};

}  // namespace

// Tries the contiguous ranges by index first and searches kKeyNames only for the rest.
const char* KeyCodeName(std::uint32_t key)
{
    if (key >= 'A' && key <= 'Z')
        return kLetters[key - 'A'];
    if (key >= '0' && key <= '9')
        return kDigits[key - '0'];
    if (key >= kVkPad0 && key <= kVkPad0 + 9u)
        return kPadDigits[key - kVkPad0];
    // F9 has offset 8, the last index of kFunctionKeys.
    if (key >= kVkF1 && key <= kVkF1 + 8u)
        return kFunctionKeys[key - kVkF1];
    // The full 32-bit code is compared with the 8-bit one, so a code above 255 never matches by
    // its low byte.
    for (const KeyName& n : kKeyNames) {
        if (n.key == key)
            return n.name;
    }
    return "?";
}

// The buffer must already hold text, since the name is added behind it. With "Save" in it, 'S' and
// Control give "Save", a tab and "Ctrl+S".
void AppendKeyName(std::uint32_t key, std::uint32_t state, char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    // The scan is bounded by `size`. A tab that came with the label text counts as well, so the
    // first key then follows a "|".
    BoundedAppend(buffer, size, std::memchr(buffer, '\t', strnlen(buffer, size)) ? "|" : "\t");
    for (const ModifierName& m : kModifierNames) {
        if (state & m.bit)
            BoundedAppend(buffer, size, m.name);
    }
    // A third press is always also a second press, whether or not a pattern
    // spells out the second-press bit.
    int presses = (state & kKeyThirdPress) ? 3 : (state & kKeyRepeat) ? 2 : 1;
    const char* name = KeyCodeName(key);
    // Three presses of Home are written "Home,Home,Home"; the modifiers stand once, in front of
    // the first.
    for (int i = 0; i < presses; ++i) {
        if (i > 0)
            BoundedAppend(buffer, size, ",");
        BoundedAppend(buffer, size, name);
    }
}

// Asks LookupKey about each binding of the command instead of trusting the table, so the label
// names only keys that really run it.
const char* KeyLabel(const char* label, const CommandRecord* command, bool all_keys, bool brief_keys,
                     char* buffer, std::size_t size)
{
    if (size == 0)
        return buffer;
    // Copied before the record is checked, so a command outside the table still gets its text.
    BoundedCopy(buffer, size, label ? label : command ? command->name : "");
    if (!IsCommandRecord(command))
        return buffer;
    CommandId id = CommandIdOf(command);
    bool named = false;
    const KeyBinding* first_in_force = nullptr;
    for (const KeyBinding& b : SortedKeyMap()) {
        if (b.command != id)
            continue;
        // In force and not hidden behind an earlier binding of the same key.
        const KeyBinding* found = LookupKey(b.key, b.value, brief_keys);
        // With "BriefKeys" on, Control+C finds kScrollCursorCenter, so the label of kCopy leaves
        // that key out.
        if (!found || found->command != id)
            continue;
        if (all_keys || (b.set & kBindingShown)) {
            AppendKeyName(b.key, b.value, buffer, size);
            named = true;
        } else if (!first_in_force) {
            // Remembers only the lowest key code; the pointer outlives the loop because the map is
            // static.
            first_in_force = &b;
        }
    }
    // kStickyControlAlt has only hidden bindings, on K and L, so its menu label falls back to
    // "Ctrl+Alt+K".
    if (!named && first_in_force)
        AppendKeyName(first_in_force->key, first_in_force->value, buffer, size);
    return buffer;
}

}  // namespace tsl
