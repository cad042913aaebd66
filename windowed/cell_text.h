// What the window shows for the cells of a row: every cell becomes one
// character of the font, so that the grid stays one character per cell.
//
// In 8-bit text a cell is one byte: 0x20-0x7E as themselves, 0x80-0xFF as
// Windows-1252, and the bytes without a printable form (the C0 controls,
// DEL and the five codes 1252 leaves undefined) as visible substitutes of
// one cell. The painter draws characters only, so text of another encoding
// reaches it through the same row of characters.
//
// In UTF-8 text a cell holds a character with its marks (ShownCell): a wide
// character takes two cells, the second drawing nothing, and one cut by the
// row's left or right edge shows as '<' or '>'.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/edit_text.h"

namespace tsl {

// Most characters of one cell: a character and its marks (marks past them
// are left out).
inline constexpr std::size_t kCellCharacters = 6;

// A cell of a UTF-8 row as the painter draws it.
struct ShownCell {
    char32_t characters[kCellCharacters] = {};
    std::uint8_t count = 0;  // of characters; 0 in a wide character's second cell
    std::uint8_t width = 1;  // cells the characters cover: 2 for a wide character
};

// The character shown for the byte.
char32_t DisplayCharacter(std::uint8_t byte);

// The character to show instead of `character` when the font has no glyph
// for it: the control pictures fall back on the old PC symbols (smileys,
// arrows, card suits), which most fixed-pitch fonts have; 0 when there is
// no other choice.
char32_t AlternateCharacter(char32_t character);

// Fills `characters` with the display characters of `count` bytes.
void DisplayCharacters(const char* bytes, std::size_t count, char32_t* characters);

// The cells of a UTF-8 row of `count` cells from column `first`: the
// characters of the rendered row (`rendered`: its bytes, with tabs and
// glyphs as for 8-bit text), with every character beyond ASCII put in from
// the text's `cells` (EditText::Cells from the same column).
void Utf8ShownCells(const char* rendered, std::size_t count, Column first, const EditText::Cell* cells,
                    std::size_t cell_count, ShownCell* shown);

// The end of the run of equal attributes that starts at `start` (< count):
// the first index after it whose attribute differs, or count.
std::size_t RunEnd(const std::uint8_t* attributes, std::size_t start, std::size_t count);

}  // namespace tsl
