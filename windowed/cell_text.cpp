// Display characters of 8-bit cells and runs of equal attribute.
#include "windowed/cell_text.h"

#include <array>

#include "text/unicode.h"

namespace tsl {
namespace {

// Shown for a code that 1252 leaves undefined.
constexpr char32_t kUndefined = U'\uFFFD';

// 0x80-0x9F of Windows-1252; 0 marks the five undefined codes.
constexpr char32_t kHigh1252[32] = {
    U'\u20AC', 0,         U'\u201A', U'\u0192', U'\u201E', U'\u2026', U'\u2020', U'\u2021',
    U'\u02C6', U'\u2030', U'\u0160', U'\u2039', U'\u0152', 0,         U'\u017D', 0,
    0,         U'\u2018', U'\u2019', U'\u201C', U'\u201D', U'\u2022', U'\u2013', U'\u2014',
    U'\u02DC', U'\u2122', U'\u0161', U'\u203A', U'\u0153', 0,         U'\u017E', U'\u0178',
};

// The PC symbols of the 32 control codes, for fonts without the control
// pictures; the null code shows as an empty set.
constexpr char32_t kControlSymbols[32] = {
    U'\u2205', U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

constexpr std::array<char32_t, 256> MakeTable()
{
    std::array<char32_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        if (b < 0x20)
            table[b] = U'\u2400' + b;  // the control pictures
        else if (b == 0x7F)
            table[b] = U'\u2421';
        else if (b >= 0x80 && b < 0xA0)
            table[b] = kHigh1252[b - 0x80] ? kHigh1252[b - 0x80] : kUndefined;
        else
            table[b] = b;  // ASCII, and 0xA0-0xFF are Latin-1 in 1252
    }
    return table;
}

constexpr std::array<char32_t, 256> kTable = MakeTable();

static_assert(kTable[0x41] == U'A' && kTable[0x80] == U'\u20AC' && kTable[0xFF] == U'\u00FF');
static_assert(kTable[0x00] == U'\u2400' && kTable[0x1B] == U'\u241B' && kTable[0x9D] == kUndefined);

}  // namespace

char32_t DisplayCharacter(std::uint8_t byte) { return kTable[byte]; }

char32_t AlternateCharacter(char32_t character)
{
    if (character >= U'\u2400' && character < U'\u2420')
        return kControlSymbols[character - U'\u2400'];
    if (character == U'\u2421')
        return U'\u2302';  // the PC's house for DEL
    return 0;
}

void DisplayCharacters(const char* bytes, std::size_t count, char32_t* characters)
{
    for (std::size_t i = 0; i < count; ++i)
        characters[i] = kTable[static_cast<unsigned char>(bytes[i])];
}

namespace {

ShownCell OneCharacter(char32_t character)
{
    ShownCell cell;
    cell.characters[0] = character;
    cell.count = 1;
    return cell;
}

// The characters of a cell's UTF-8; U+FFFD for bytes that do not decode.
void Decode(const EditText::Cell& cell, ShownCell* shown)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(cell.text);
    std::size_t at = 0;
    shown->count = 0;
    while (at < cell.length && shown->count < kCellCharacters) {
        std::uint32_t code = 0;
        const std::uint32_t n = unicode::Decode(p + at, cell.length - at, &code);
        shown->characters[shown->count++] = n ? code : U'\uFFFD';
        at += n ? n : 1;
    }
    if (shown->count == 0)
        *shown = OneCharacter(U'\uFFFD');
}

}  // namespace

void Utf8ShownCells(const char* rendered, std::size_t count, Column first, const EditText::Cell* cells,
                    std::size_t cell_count, ShownCell* shown)
{
    for (std::size_t i = 0; i < count; ++i)
        shown[i] = OneCharacter(kTable[static_cast<unsigned char>(rendered[i])]);
    for (std::size_t k = 0; k < cell_count; ++k) {
        const EditText::Cell& cell = cells[k];
        if (cell.kind == EditText::CellKind::kTab || cell.kind == EditText::CellKind::kByte)
            continue;
        if (cell.kind == EditText::CellKind::kText && cell.length == 1)
            continue;  // ASCII: the rendered byte is right (and keeps its glyph)
        const std::int64_t at = static_cast<std::int64_t>(cell.column) - static_cast<std::int64_t>(first.Get());
        if (at < 0) {
            if (at + cell.width > 0 && count > 0)
                shown[0] = OneCharacter(U'<');
            continue;
        }
        const auto i = static_cast<std::size_t>(at);
        if (i >= count)
            break;
        if (cell.width == 2 && i + 1 >= count) {
            shown[i] = OneCharacter(U'>');
            continue;
        }
        Decode(cell, &shown[i]);
        shown[i].width = cell.width == 2 ? 2 : 1;
        if (cell.width == 2)
            shown[i + 1] = ShownCell{};
    }
}

std::size_t RunEnd(const std::uint8_t* attributes, std::size_t start, std::size_t count)
{
    std::size_t end = start + 1;
    while (end < count && attributes[end] == attributes[start])
        ++end;
    return end;
}

}  // namespace tsl
