// Key handling of an edit view: turns each key stroke into a command.
//
// KeyState keeps what the key handling remembers between strokes (the last
// key pressed and released, repeats, the double-Shift column toggle, sticky
// modifiers) and works through one stroke at a time. It reaches its edit view
// only through KeyHost, and takes the time of each stroke as an argument, so
// it runs in tests with a made-up clock and no threads. It allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/command_table.h"
#include "editor/key_codes.h"

namespace tsl {

// What the key handling needs of the edit view it belongs to.
class KeyHost {
public:
    // Queues the command (runs it at once when it is immediate) with one
    // text argument, or none when `argument` is null.
    virtual void QueueKeyCommand(const CommandRecord* command, const char* argument) = 0;
    // The "BriefKeys" setting of the view.
    virtual bool BriefKeys() = 0;
    // No command is queued or running.
    virtual bool IsIdle() = 0;
    // The view has a selection.
    virtual bool HasSelection() = 0;
    // A sticky selection command is waiting for its movement keys.
    virtual bool IsStickySelectionPending() = 0;
    // The view is in overwrite mode (caret shape 2).
    virtual bool IsOverwriting() = 0;
    virtual bool IsMenuBarShown() = 0;
    virtual void SetStatusText(const char* text) = 0;

protected:
    ~KeyHost() = default;
};

// Shift released and pressed again within this time (and no other key in
// between) turns the column toggle on.
inline constexpr std::uint32_t kColumnToggleMs = 300;

class KeyState {
public:
    // Adds sticky modifiers (kKeyShift, kKeyControl, kKeyAlt) for the next
    // key that is not a modifier key.
    void AddSticky(std::uint32_t modifiers);
    std::uint32_t Sticky() const { return sticky_; }

    // A mouse click ends a run of repeated keys and uses up the column
    // toggle and a sticky Shift; returns what was pending.
    struct MouseTaken {
        bool column_toggle;
        bool sticky_shift;
    };
    MouseTaken TakeForMouse();

    // One key stroke as the front end delivers it (its time is a tick
    // count: only differences modulo 2^32 are used, so a 32-bit tick that
    // wraps works as well as a 64-bit clock). True when a command was
    // queued or the character typed; the front end then drops the
    // character messages of the key. With kKeyUnicode in its state the
    // character is a code point.
    bool KeyEvent(KeyHost& host, const KeyStroke& stroke);

private:
    void Pressed(std::uint32_t key);
    static void ShowMenuHint(KeyHost& host);

    std::uint32_t last_pressed_ = 0;  // 0: none
    std::uint32_t last_released_ = 0;  // 0: none, or forgotten after a key-down
    std::uint32_t release_time_ = 0;  // when last_released_ went up; compared modulo 2^32
    std::uint32_t sticky_ = 0;  // kKeyShift | kKeyControl | kKeyAlt pending for the next key
    bool released_alone_ = false;  // last_released_ was also the last key pressed
    bool repeat_seen_ = false;  // the last key pressed went down at least twice in a row
    bool column_toggle_ = false;
};

// The modifiers a sticky command (kStickyShift, kStickyControlAlt, ...)
// leaves for the next key; 0 for any other command.
std::uint32_t StickyModifiersOf(CommandId command);

// The status text shown for Esc while nothing runs: "Press", the keys of
// "QueryMainMenu" joined by " or ", and " to display menu."
void MenuHint(bool brief_keys, char* buffer, std::size_t size);
// The hint made from a label "Press\tkey|key...", cut to fit `size`.
void MenuHintFromLabel(const char* label, char* buffer, std::size_t size);

}  // namespace tsl
