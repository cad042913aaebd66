// Qt key events as the core's key strokes: the Windows virtual-key code,
// the state bits of editor/key_codes.h and the typed 8-bit character.
#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

#include "editor/key_codes.h"

namespace tsl {

// The stroke of a Qt key with its modifiers and text (virtual_key 0: a key
// the core has no code for; the time is the caller's to set); `keypad` for keys of
// the numeric keypad, `released` for a key-up, `repeat` for auto-repeat.
KeyStroke TranslateKey(int qt_key, Qt::KeyboardModifiers modifiers, const QString& text, bool keypad,
                       bool released, bool repeat);

// The byte a typed character stands for in 8-bit text (Windows-1252), or
// 0 when it has none.
std::uint8_t ByteForCharacter(char32_t character);

}  // namespace tsl
