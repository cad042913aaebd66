// UTF-8 decoding and the character facts a UTF-8 text needs: how many
// screen cells a character takes, which characters join the one before
// them, which are word characters, and a case fold that keeps byte lengths.
// The character data comes from libutf8proc.
//
// A unit is what the cursor steps over and an edit removes: a character
// with the marks that follow it, one invalid byte, or one control byte.
// Units are decoded strictly: overlong forms, surrogates and values past
// U+10FFFF are invalid bytes, one unit each.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::unicode {

// Longest unit: further marks start a unit of their own.
inline constexpr std::uint32_t kMaxUnitBytes = 32;
// Bytes a unit decode may look at past its start.
inline constexpr std::uint32_t kUnitLookahead = kMaxUnitBytes + 4;

enum class UnitKind : std::uint8_t {
    kNarrow,        // a printable character in one cell (ASCII included)
    kWide,          // an East Asian wide character or an emoji: two cells
    kControl,       // a byte below 0x20 or 0x7F: one cell, shown as the byte
    kInvalid,       // a byte that starts no valid sequence: one cell
    kNonPrintable,  // C1 controls, format and bidi controls, U+2028/9: one cell
    kOrphan,        // marks with no character before them: one cell
};

struct Unit {
    std::uint32_t bytes = 1;
    std::uint8_t cells = 1;
    UnitKind kind = UnitKind::kNarrow;
    // The first code point (the byte itself for an invalid byte).
    std::uint32_t code = 0;
};

// The code point of the valid sequence at `p` (of `n` bytes available) and
// its length, or 0 when `p` does not start one (an invalid or cut byte).
std::uint32_t Decode(const std::uint8_t* p, std::size_t n, std::uint32_t* code);
// Bytes of the UTF-8 form of a code point (1 to 4).
std::uint32_t EncodedLength(std::uint32_t code);
// Writes the UTF-8 form (at most 4 bytes); returns its length, 0 for a
// value that has none (a surrogate or past U+10FFFF).
std::uint32_t Encode(std::uint32_t code, std::uint8_t* out);

// Whether the code point takes no cell and joins the one before it
// (nonspacing and enclosing marks, variation selectors, ZWJ, ZWNJ).
bool IsJoining(std::uint32_t code);
// Whether a valid code point is shown as a substitute cell: C1 controls,
// format and bidi controls, line and paragraph separators.
bool IsNonPrintable(std::uint32_t code);
// Cells of a printable code point that does not join: 1 or 2.
std::uint8_t CellsOf(std::uint32_t code);
// Letters, marks, decimal digits and "_" (ASCII letters and digits too).
bool IsWordCode(std::uint32_t code);
// Whether a unit counts as a word character: by its first code point;
// invalid bytes do, controls and non-printables do not.
bool IsWordUnit(const Unit& unit);

// The unit at `p` of the `n` bytes (n >= 1) up to the line's end or, when
// the line goes on, at least kUnitLookahead of them.
Unit DecodeUnitBeyondAscii(const std::uint8_t* p, std::size_t n);
inline Unit DecodeUnit(const std::uint8_t* p, std::size_t n)
{
    // An ASCII byte is a unit of its own unless a mark follows it: marks
    // start with a byte of 0xCC or more (U+0300 on).
    if (p[0] < 0x80 && (n == 1 || p[1] < 0xCC)) {
        Unit unit;
        unit.code = p[0];
        if (p[0] < 0x20 || p[0] == 0x7F)
            unit.kind = UnitKind::kControl;
        return unit;
    }
    return DecodeUnitBeyondAscii(p, n);
}

// Lower case for ignore-case matching: ASCII letters, and code points
// U+0080 to U+058F whose lower case has a UTF-8 form of the same length;
// every other code point is its own fold.
std::uint32_t Fold(std::uint32_t code);
// Folds `n` bytes in place (ASCII and the folded range); the length stays.
void FoldBytes(std::uint8_t* bytes, std::size_t n);

// Where a cut of `total` bytes at `n` goes back to so that it does not end
// inside a valid sequence (n itself when it does not): a limit cut of text
// goes back to a sequence boundary.
std::size_t CutBack(const std::uint8_t* p, std::size_t total, std::size_t n);

// The byte of code page 437 that shows the code point (ASCII as itself), 0
// when it has none: for front ends that show one byte per column.
std::uint8_t CodePage437Byte(std::uint32_t code);

}  // namespace tsl::unicode
