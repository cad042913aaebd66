// The default key map: which command a key stroke runs.
//
// Every binding names a command of the command table, a key (Windows
// virtual-key code) and a pattern over the key's state bits: the binding
// matches a state s when (s & mask) == value. Bindings of the second key set
// (kBindingBrief) take part only while the view's "BriefKeys" setting is on;
// they are declared first, so for the same key and state they win over the
// standard bindings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "editor/command_table.h"
#include "editor/key_codes.h"

namespace tsl {

// Bits of KeyBinding::set.
inline constexpr std::uint8_t kBindingShown = 0x01;  // named in menu labels
inline constexpr std::uint8_t kBindingBrief = 0x02;  // in force only with "BriefKeys"

struct KeyBinding {
    CommandId command;
    std::uint8_t set;
    std::uint8_t key;
    std::uint32_t value;
    std::uint32_t mask;  // value never has a bit outside mask

    constexpr bool Matches(std::uint32_t state) const { return (state & mask) == value; }
    constexpr bool InForce(bool brief_keys) const { return brief_keys || !(set & kBindingBrief); }
};

inline constexpr std::size_t kKeyBindingCount = 227;

// The bindings in declaration order.
std::span<const KeyBinding, kKeyBindingCount> DeclaredKeyMap();
// The same bindings sorted by key; bindings of one key keep their
// declaration order.
std::span<const KeyBinding, kKeyBindingCount> SortedKeyMap();

// The first binding of `key`, in sorted order, that matches `state` and is in
// force; null when there is none.
const KeyBinding* LookupKey(std::uint32_t key, std::uint32_t state, bool brief_keys);

}  // namespace tsl
