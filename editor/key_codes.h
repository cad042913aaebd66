// Key codes and key-state bits shared by the key handling of the core and the
// front ends that deliver key strokes to it.
//
// A key stroke reaches the core as a Windows virtual-key code, a 32-bit word
// of state bits and a character. The front ends set the low bits and
// kKeyAltGr; the core adds the others while it works out the command.
#pragma once

#include <cstdint>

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

// Windows virtual-key codes. Letters are 'A' to 'Z' and digits '0' to '9'.
inline constexpr std::uint8_t kVkBackspace = 8;
inline constexpr std::uint8_t kVkTab = 9;
inline constexpr std::uint8_t kVkCenter = 12;  // keypad 5 without Num Lock
inline constexpr std::uint8_t kVkEnter = 13;
inline constexpr std::uint8_t kVkShift = 16;
inline constexpr std::uint8_t kVkControl = 17;
inline constexpr std::uint8_t kVkAlt = 18;
inline constexpr std::uint8_t kVkPause = 19;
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
inline constexpr std::uint8_t kVkInsert = 45;
inline constexpr std::uint8_t kVkDelete = 46;
inline constexpr std::uint8_t kVkPad0 = 96;  // keypad digits: kVkPad0 + 0 to 9
inline constexpr std::uint8_t kVkMultiply = 106;  // keypad *
inline constexpr std::uint8_t kVkAdd = 107;  // keypad +
inline constexpr std::uint8_t kVkPadEnter = 108;  // keypad Enter
inline constexpr std::uint8_t kVkSubtract = 109;  // keypad -
inline constexpr std::uint8_t kVkDecimal = 110;  // keypad .
inline constexpr std::uint8_t kVkDivide = 111;  // keypad /
inline constexpr std::uint8_t kVkF1 = 112;  // function keys: kVkF1 + 0 to 11 for F1 to F12
inline constexpr std::uint8_t kVkF3 = kVkF1 + 2;
inline constexpr std::uint8_t kVkF4 = kVkF1 + 3;
inline constexpr std::uint8_t kVkF5 = kVkF1 + 4;
inline constexpr std::uint8_t kVkF6 = kVkF1 + 5;
inline constexpr std::uint8_t kVkF7 = kVkF1 + 6;
inline constexpr std::uint8_t kVkF8 = kVkF1 + 7;
inline constexpr std::uint8_t kVkF10 = kVkF1 + 9;
inline constexpr std::uint8_t kVkF12 = kVkF1 + 11;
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

}  // namespace tsl
