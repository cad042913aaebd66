// Key names and menu labels made from the key map.
//
// A key's name is its modifiers ("Ctrl", "Alt", "Shft", "Dbl", "Sel", each
// followed by "+") and the key ("Home", or "Home,Home" for the second press
// in a row). A menu label is a text, a tab and the names of the keys that run
// its command, separated by "|".
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

struct CommandRecord;

// The name of a key code without modifiers: "A", "F1", "Pad0", "PageUp";
// "?" for a key without a name.
const char* KeyCodeName(std::uint32_t key);

// Appends a separator (a tab, or "|" once the buffer holds a tab) and the
// name of `key` with the modifiers and repeat bits of `state`, cut to fit
// the buffer of `size` bytes.
void AppendKeyName(std::uint32_t key, std::uint32_t state, char* buffer, std::size_t size);

// Writes the label (the command's name when `label` is null) followed by the
// names of the keys that run `command` with the given "BriefKeys" setting:
// with `all_keys` every key in force, otherwise those shown in menus, or the
// first key in force when none of them is shown. A record that is not one of
// the command table's gets no keys. Returns `buffer`.
const char* KeyLabel(const char* label, const CommandRecord* command, bool all_keys, bool brief_keys,
                     char* buffer, std::size_t size);

}  // namespace tsl
