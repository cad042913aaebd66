// Qt key events as the core's key strokes: the Windows virtual-key code,
// the state bits of editor/key_codes.h and the typed 8-bit character.
//
// Letters come from Qt's key (they follow the layout); digits and
// punctuation from the key's place on the keyboard (the X keycode), so that
// Shift+1 stays the "1" key on every layout; without a keycode (synthetic
// events) Qt's key stands for its US-layout place. The keypad is told by
// Qt::KeypadModifier. Control and Alt together, and AltGr, are kKeyAltGr.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

#include "editor/key_codes.h"

class QKeyEvent;

namespace tsl {

// A key event as plain values, so that tests can make any of them.
struct QtKeyInput {
    int key = 0;  // Qt::Key
    Qt::KeyboardModifiers modifiers;
    std::uint32_t scan_code = 0;  // the X (xkb) keycode; 0 when unknown
    std::uint32_t native_modifiers = 0;  // the X modifier mask
    QString text;
    bool released = false;
    bool auto_repeat = false;
    std::uint64_t timestamp = 0;  // milliseconds; 0 when the event has none
};

QtKeyInput ReadKeyEvent(const QKeyEvent& event);

// The virtual key of a Qt key (0: none), from the keypad flag, the keycode
// and Qt's key, in that order.
std::uint8_t VirtualKeyFor(int qt_key, bool keypad, std::uint32_t scan_code);

// The byte a typed character stands for in 8-bit text (the display table:
// ASCII and Windows-1252), or 0 when it has none.
std::uint8_t ByteForCharacter(char32_t character);

// X modifier-mask bits that carry the lock and AltGr states.
inline constexpr std::uint32_t kNativeCapsLock = 0x02;  // LockMask
inline constexpr std::uint32_t kNativeNumLock = 0x10;  // Mod2Mask
inline constexpr std::uint32_t kNativeAltGr = 0x80;  // Mod5Mask: ISO_Level3_Shift

// The key translation of one window: it keeps which keys are down (so that
// a held modifier gives one event, and a second press without a release is
// a repeat) and the Scroll Lock toggle, which is the window's own.
class KeyReader {
public:
    // False when the event gives the core nothing: an auto-repeat release,
    // a repeated Shift, Control or Alt, a key with no code and no text.
    // The stroke's time is the event's, or `now` when it has none.
    bool Translate(const QtKeyInput& input, std::uint32_t now, KeyStroke* stroke);
    bool ScrollLock() const { return scroll_lock_; }
    // kKeyCapsLock and kKeyNumLock as the last key event had them (pointer
    // events carry no lock states of their own).
    std::uint32_t LockBits() const { return locks_; }
    // The window lost the keyboard: no key counts as held any more.
    void Reset();

private:
    bool IsDown(std::uint8_t key) const { return (down_[key / 64] >> (key % 64)) & 1; }
    void SetDown(std::uint8_t key, bool down);

    std::uint64_t down_[4] = {};  // one bit per virtual key held
    bool scroll_lock_ = false;
    std::uint32_t locks_ = 0;
};

}  // namespace tsl
