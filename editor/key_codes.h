// The one key and mouse vocabulary of tsl: the key codes, the state bits and
// the records in which every front end hands key strokes and pointer events
// to its windows and to the core.
//
// A key stroke is a Windows virtual-key code (the kVk constants below: the
// key, not the character; letters are 'A' to 'Z' and digits '0' to '9'
// whatever the layout), a 32-bit word of state bits and the character the
// stroke typed, if any. A front end maps its own key codes onto these (a
// terminal's byte strings in console/input_decoder.cpp; Qt's Qt::Key values
// in the desktop front end): a key with a kVk name gets that code, any other
// key that types a character gets kVkPacket with the character. The front
// ends set the low state bits and kKeyAltGr; the core adds the others while
// it works out the command.
//
// A pointer event carries the same Shift, Control and Alt bits, plus the
// kMouse bits below and the buttons.
#pragma once

#include <cstdint>

#include "foundation/units.h"

namespace tsl {

// State bits delivered by the front end.
inline constexpr std::uint32_t kKeyShift = 0x0001;
inline constexpr std::uint32_t kKeyControl = 0x0002;
inline constexpr std::uint32_t kKeyAlt = 0x0004;
inline constexpr std::uint32_t kKeyReleased = 0x0008;  // a key-up event
// Set by the front end for an auto-repeated key; the core replaces it with
// "second press of the same key in a row".
inline constexpr std::uint32_t kKeyRepeat = 0x0010;
inline constexpr std::uint32_t kKeyScrollLock = 0x0020;  // lock states: the key map ignores them
inline constexpr std::uint32_t kKeyCapsLock = 0x0040;
inline constexpr std::uint32_t kKeyNumLock = 0x0080;
// AltGr: the front end reports it instead of Control and Alt together.
inline constexpr std::uint32_t kKeyAltGr = 0x4000;
// The character is a Unicode code point, typed as its UTF-8 bytes in one
// command; without it the character is one byte.
inline constexpr std::uint32_t kKeyUnicode = 0x8000;

// State bits added by the core.
inline constexpr std::uint32_t kKeyColumnToggle = 0x0100;  // "Dbl": Shift tapped twice
inline constexpr std::uint32_t kKeySelecting = 0x0400;  // "Sel": Shift held or sticky selection
inline constexpr std::uint32_t kKeyControlTwice = 0x1000;  // Control while sticky Control was pending
inline constexpr std::uint32_t kKeyThirdPress = 0x2000;  // third or later press; always with kKeyRepeat

inline constexpr std::uint32_t kKeyModifiers = kKeyShift | kKeyControl | kKeyAlt;

// State bits of pointer events only, besides kKeyShift, kKeyControl,
// kKeyAlt and the lock bits, which mean what they mean for keys, and
// kKeyReleased, which there means that a button went up.
inline constexpr std::uint32_t kMouseDoubleClick = 0x0100;  // a press soon after one on the same cell
inline constexpr std::uint32_t kMouseMoved = 0x0200;  // on another cell than the last event
// To EditView::MouseEvent a move arrives only with the button held.
inline constexpr std::uint32_t kMouseDrag = kMouseMoved;
// One notch of the wheel at the pointer's cell, with no button change.
inline constexpr std::uint32_t kMouseWheelUp = 0x0400;
inline constexpr std::uint32_t kMouseWheelDown = 0x0800;

inline constexpr std::uint32_t kMouseBits = kMouseDoubleClick | kMouseMoved | kMouseWheelUp | kMouseWheelDown;
inline constexpr std::uint32_t kSharedBits =
    kKeyModifiers | kKeyReleased | kKeyRepeat | kKeyScrollLock | kKeyCapsLock | kKeyNumLock | kKeyAltGr;
static_assert((kMouseBits & kSharedBits) == 0, "pointer bits stay clear of the bits keys and pointers share");

// Buttons of PointerEvent::changed and ::down.
inline constexpr std::uint8_t kMouseButtonLeft = 0x01;
inline constexpr std::uint8_t kMouseButtonRight = 0x02;
inline constexpr std::uint8_t kMouseButtonMiddle = 0x04;

// Windows virtual-key codes. Letters are 'A' to 'Z' and digits '0' to '9'.
// The punctuation keys are named after the US layout; another layout's key
// at the same place has the same code.
inline constexpr std::uint8_t kVkBackspace = 8;
inline constexpr std::uint8_t kVkTab = 9;
inline constexpr std::uint8_t kVkCenter = 12;  // keypad 5 without Num Lock
inline constexpr std::uint8_t kVkEnter = 13;
inline constexpr std::uint8_t kVkShift = 16;
inline constexpr std::uint8_t kVkControl = 17;
inline constexpr std::uint8_t kVkAlt = 18;
inline constexpr std::uint8_t kVkPause = 19;
inline constexpr std::uint8_t kVkCapsLock = 20;
inline constexpr std::uint8_t kVkEscape = 27;
inline constexpr std::uint8_t kVkSpace = 32;
inline constexpr std::uint8_t kVkPageUp = 33;
inline constexpr std::uint8_t kVkPageDown = 34;
inline constexpr std::uint8_t kVkEnd = 35;
inline constexpr std::uint8_t kVkHome = 36;
inline constexpr std::uint8_t kVkLeft = 37;
inline constexpr std::uint8_t kVkUp = 38;
inline constexpr std::uint8_t kVkRight = 39;
inline constexpr std::uint8_t kVkDown = 40;
inline constexpr std::uint8_t kVkPrintScreen = 44;
inline constexpr std::uint8_t kVkInsert = 45;
inline constexpr std::uint8_t kVkDelete = 46;
inline constexpr std::uint8_t kVkLeftWindows = 91;  // the left "Windows" or "Super" key
inline constexpr std::uint8_t kVkRightWindows = 92;
inline constexpr std::uint8_t kVkApplications = 93;  // the context-menu key
inline constexpr std::uint8_t kVkPad0 = 96;  // keypad digits: kVkPad0 + 0 to 9
inline constexpr std::uint8_t kVkMultiply = 106;  // keypad *
inline constexpr std::uint8_t kVkAdd = 107;  // keypad +
inline constexpr std::uint8_t kVkPadEnter = 108;  // keypad Enter
inline constexpr std::uint8_t kVkSubtract = 109;  // keypad -
inline constexpr std::uint8_t kVkDecimal = 110;  // keypad .
inline constexpr std::uint8_t kVkDivide = 111;  // keypad /
inline constexpr std::uint8_t kVkF1 = 112;  // function keys: kVkF1 + 0 to 23 for F1 to F24
inline constexpr std::uint8_t kVkF3 = kVkF1 + 2;
inline constexpr std::uint8_t kVkF4 = kVkF1 + 3;
inline constexpr std::uint8_t kVkF5 = kVkF1 + 4;
inline constexpr std::uint8_t kVkF6 = kVkF1 + 5;
inline constexpr std::uint8_t kVkF7 = kVkF1 + 6;
inline constexpr std::uint8_t kVkF8 = kVkF1 + 7;
inline constexpr std::uint8_t kVkF10 = kVkF1 + 9;
inline constexpr std::uint8_t kVkF12 = kVkF1 + 11;
inline constexpr std::uint8_t kVkF24 = kVkF1 + 23;
inline constexpr std::uint8_t kVkNumLock = 144;
inline constexpr std::uint8_t kVkScrollLock = 145;
inline constexpr std::uint8_t kVkSemicolon = 186;  // ; and :
inline constexpr std::uint8_t kVkEquals = 187;  // = and +
inline constexpr std::uint8_t kVkComma = 188;  // , and <
inline constexpr std::uint8_t kVkMinus = 189;  // - and _
inline constexpr std::uint8_t kVkPeriod = 190;  // . and >
inline constexpr std::uint8_t kVkSlash = 191;  // / and ?
inline constexpr std::uint8_t kVkBackquote = 192;  // ` and ~
inline constexpr std::uint8_t kVkLeftBracket = 219;  // [ and {
inline constexpr std::uint8_t kVkBackslash = 220;  // \ and |
inline constexpr std::uint8_t kVkRightBracket = 221;  // ] and }
inline constexpr std::uint8_t kVkQuote = 222;  // ' and "
// A character that no key of the US layout types (text outside ASCII; in the
// console one stroke per byte of its UTF-8 form).
inline constexpr std::uint8_t kVkPacket = 231;

// One key stroke as a front end delivers it.
struct KeyStroke {
    std::uint32_t virtual_key = 0;  // a kVk code
    std::uint32_t state = 0;  // kKey bits
    // The byte typed, or with kKeyUnicode the code point; 0 for none (a
    // release types none).
    std::uint32_t character = 0;
    std::uint32_t time = 0;  // a millisecond tick; only differences modulo 2^32 count
};

// The character of a KeyStroke without kKeyUnicode for a character code
// the front end has: a code beyond a byte types nothing.
constexpr std::uint8_t KeyCharacter(std::uint32_t code)
{
    return code <= 0xFF ? static_cast<std::uint8_t>(code) : 0;
}

// The byte of a stroke's character for hot keys and type-ahead: a code
// point beyond ASCII (kKeyUnicode) has none, so it never reads as another
// letter.
constexpr std::uint8_t StrokeByte(const KeyStroke& stroke)
{
    if (stroke.state & kKeyUnicode)
        return stroke.character < 0x80 ? static_cast<std::uint8_t>(stroke.character) : 0;
    return KeyCharacter(stroke.character);
}

// A pointer event on a front end's grid of character cells, in the
// coordinates of the window that receives it.
struct PointerEvent {
    std::int32_t column = 0;  // -1 with row -1: the pointer left (the focus was lost)
    std::int32_t row = 0;
    std::uint8_t changed = 0;  // kMouseButton bits whose state changed
    std::uint8_t down = 0;  // kMouseButton bits now held
    std::uint32_t state = 0;  // kKey modifier and lock bits, kMouse bits
    std::uint32_t time = 0;  // as KeyStroke::time
};

// A pointer event on the text, as a view hands it to its EditView: where
// (a document position) and how (kKeyShift, kKeyControl, kKeyAlt,
// kMouseDoubleClick, kMouseDrag).
struct TextPointer {
    Position position;
    std::uint32_t state = 0;
};

}  // namespace tsl
