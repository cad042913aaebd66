// What the window shows for the cells of a row: every cell becomes one
// character of the font, so that the grid stays one character per cell.
//
// In 8-bit text a cell is one byte: 0x20-0x7E as themselves, 0x80-0xFF as
// Windows-1252, and the bytes without a printable form (the C0 controls,
// DEL and the five codes 1252 leaves undefined) as visible substitutes of
// one cell. The painter draws characters only, so text of another encoding
// reaches it through the same row of characters.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

// The character shown for the byte.
char32_t DisplayCharacter(std::uint8_t byte);

// The character to show instead of `character` when the font has no glyph
// for it: the control pictures fall back on the old PC symbols (smileys,
// arrows, card suits), which most fixed-pitch fonts have; 0 when there is
// no other choice.
char32_t AlternateCharacter(char32_t character);

// Fills `characters` with the display characters of `count` bytes.
void DisplayCharacters(const char* bytes, std::size_t count, char32_t* characters);

// The end of the run of equal attributes that starts at `start` (< count):
// the first index after it whose attribute differs, or count.
std::size_t RunEnd(const std::uint8_t* attributes, std::size_t start, std::size_t count);

}  // namespace tsl
