// Key handling: the key-state rules and the menu hint.
#include "editor/key_event.h"

#include "editor/key_codes.h"
#include "editor/key_label.h"
#include "editor/key_map.h"
#include "foundation/strings.h"
#include "text/unicode.h"

namespace tsl {
namespace {

// Bits only the core sets; a front end that delivers them is ignored.
constexpr std::uint32_t kCoreBits = kKeyColumnToggle | kKeySelecting | kKeyControlTwice | kKeyThirdPress;

constexpr std::size_t kHintLabelSize = 100;
constexpr std::size_t kHintSize = 400;

struct StickyCommand {
    CommandId command;
    std::uint32_t modifiers;
};

constexpr StickyCommand kStickyCommands[] = {
    {CommandId::kStickyShift, kKeyShift},
    {CommandId::kStickyControl, kKeyControl},
    {CommandId::kStickyAlt, kKeyAlt},
    {CommandId::kStickyControlShift, kKeyControl | kKeyShift},
    {CommandId::kStickyControlAlt, kKeyControl | kKeyAlt},
    {CommandId::kStickyAltShift, kKeyAlt | kKeyShift},
    {CommandId::kStickyControlAltShift, kKeyControl | kKeyAlt | kKeyShift},
};

bool IsPrintable(std::uint8_t c) { return c >= 32 && c != 127; }

// The text a typed character inserts: the byte, or with kKeyUnicode the
// UTF-8 of a printable code point (no C0 or C1 control, no surrogate);
// empty for anything else.
std::size_t TypedText(std::uint32_t character, bool unicode, char text[5])
{
    if (!unicode) {
        if (character > 0xFF || !IsPrintable(static_cast<std::uint8_t>(character)))
            return 0;
        text[0] = static_cast<char>(character);
        text[1] = '\0';
        return 1;
    }
    if (character < 0xA0 && !(character >= 0x20 && character < 0x7F))
        return 0;
    const std::uint32_t n = unicode::Encode(character, reinterpret_cast<std::uint8_t*>(text));
    text[n] = '\0';
    return n;
}

}  // namespace

std::uint32_t StickyModifiersOf(CommandId command)
{
    for (const StickyCommand& s : kStickyCommands) {
        if (s.command == command)
            return s.modifiers;
    }
    return 0;
}

void KeyState::AddSticky(std::uint32_t modifiers) { sticky_ |= modifiers & kKeyModifiers; }

KeyState::MouseTaken KeyState::TakeForMouse()
{
    MouseTaken taken{column_toggle_, (sticky_ & kKeyShift) != 0};
    last_pressed_ = 0;
    repeat_seen_ = false;
    column_toggle_ = false;
    sticky_ &= ~kKeyShift;
    return taken;
}

void KeyState::Pressed(std::uint32_t key)
{
    last_pressed_ = key;
    last_released_ = 0;
}

void KeyState::ShowMenuHint(KeyHost& host)
{
    if (host.IsMenuBarShown())
        return;
    char hint[kHintSize];
    MenuHint(host.BriefKeys(), hint, sizeof hint);
    host.SetStatusText(hint);
}

bool KeyState::KeyEvent(KeyHost& host, const KeyStroke& stroke)
{
    const std::uint32_t key = stroke.virtual_key;
    std::uint32_t state = stroke.state;
    std::uint32_t character = stroke.character;
    const std::uint32_t time = stroke.time;
    const bool code_point = (state & kKeyUnicode) != 0;
    state &= ~(kCoreBits | kKeyUnicode);
    if (state & kKeyReleased) {
        bool select_column = key == kVkShift && column_toggle_;
        last_released_ = key;
        released_alone_ = key == last_pressed_;
        release_time_ = time;
        column_toggle_ = false;
        if (select_column)
            host.QueueKeyCommand(Command(CommandId::kSelectColumn), nullptr);
        // A release never types: its character, if any, came with the press.
        return select_column;
    }
    if (key == kVkShift) {
        if (!(state & kKeyRepeat)) {
            // Unsigned difference of 32-bit ticks: right across a wrap of the
            // tick count, and a time before the release reads as long ago.
            std::uint32_t since = time - release_time_;
            column_toggle_ = last_released_ == kVkShift && released_alone_ && since < kColumnToggleMs;
        }
        sticky_ &= ~kKeyShift;
        Pressed(key);
        return false;
    }
    if (key == kVkControl || key == kVkAlt) {
        Pressed(key);
        return false;
    }

    state &= ~kKeyRepeat;
    if (key == last_pressed_) {
        state |= kKeyRepeat;
        if (repeat_seen_)
            state |= kKeyThirdPress;
        repeat_seen_ = true;
    } else {
        repeat_seen_ = false;
    }

    std::uint32_t modifiers = state & kKeyModifiers;
    bool hint_key = (key == kVkEscape && modifiers == 0) || (key == kVkBackslash && modifiers == kKeyControl);
    if (hint_key && host.IsIdle() && !host.HasSelection())
        ShowMenuHint(host);

    if (sticky_ & kKeyShift)
        state |= kKeyShift;
    if (sticky_ & kKeyControl) {
        state |= (state & kKeyControl) ? kKeyControlTwice : kKeyControl;
        character = 0;
    }
    if (sticky_ & kKeyAlt)
        state |= kKeyAlt;
    sticky_ = 0;

    if ((state & kKeyShift) || host.IsStickySelectionPending()) {
        state |= kKeySelecting;
        if (column_toggle_)
            state |= kKeyColumnToggle;
    }
    const KeyBinding* binding = LookupKey(key, state, host.BriefKeys());
    column_toggle_ = false;
    Pressed(key);

    if (binding) {
        host.QueueKeyCommand(Command(binding->command), nullptr);
        return true;
    }
    // Control and Alt together are how some keyboards report AltGr. Control
    // characters are never typed into the text, whatever a front end sends.
    std::uint32_t control_alt = state & (kKeyControl | kKeyAlt);
    char text[5];
    if (character != 0 && TypedText(character, code_point, text) > 0 &&
        (control_alt == 0 || control_alt == (kKeyControl | kKeyAlt))) {
        host.QueueKeyCommand(Command(host.IsOverwriting() ? CommandId::kOverwrite : CommandId::kInsert), text);
        return true;
    }
    return false;
}

void MenuHintFromLabel(const char* label, char* buffer, std::size_t size)
{
    if (size == 0)
        return;
    // Written into its own buffer: " or " is longer than the "|" it
    // replaces, so the hint can be longer than the label.
    std::size_t used = 0;
    auto put = [&](const char* text) {
        for (; *text && used + 1 < size; ++text)
            buffer[used++] = *text;
    };
    for (const char* p = label ? label : ""; *p; ++p) {
        char piece[2] = {*p, '\0'};
        put(*p == '\t' ? " " : *p == '|' ? " or " : piece);
    }
    buffer[used] = '\0';
    BoundedAppend(buffer, size, " to display menu.");
}

void MenuHint(bool brief_keys, char* buffer, std::size_t size)
{
    char label[kHintLabelSize];
    KeyLabel("Press", Command(CommandId::kQueryMainMenu), true, brief_keys, label, sizeof label);
    MenuHintFromLabel(label, buffer, size);
}

}  // namespace tsl
