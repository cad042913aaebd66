// Setting values as numbers and booleans: the parser that reads a value text
// and reports the style it was written in, the formatter that writes a number
// back in a given style, and the width codes by which callers store numbers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

// Style bits reported by ParseValue and taken by FormatValue.
enum ValueStyle : std::uint32_t {
    kStyleHex = 1,
    kStyleSigned = 2,  // a leading minus sign
    kStyleYesNo = 4,
    kStyleTrueFalse = 8,
    kStyleOnOff = 16,
};

// Width codes: how a number setting is stored in the caller's variable.
enum ValueWidth : int {
    kWidthBool = 1,  // a byte holding 0 or 1
    kWidthU8 = 8,
    kWidthU16 = 16,
    kWidthU32 = 32,
    kWidthU64 = 64,
    kWidthS8 = -8,
    kWidthS16 = -16,
    kWidthS32 = -32,
    kWidthS64 = -64,
};

// Parses `length` bytes of `text` (up to its NUL when length is kNulTerminated).
// Words: f/false, n/no, t/true, y/yes and anything beginning with them, on,
// off; numbers: decimal, "0x" hexadecimal, or a digit-led hexadecimal run
// followed by "h". Anything else reads as 0. `style` may be null.
inline constexpr std::size_t kNulTerminated = static_cast<std::size_t>(-1);
std::uint64_t ParseValue(const char* text, std::size_t length, std::uint32_t* style);

// Room for any formatted value and its NUL.
inline constexpr std::size_t kValueTextSize = 24;
// Writes `value` in `style` into `output` (cut to `size`).
void FormatValue(std::uint64_t value, std::uint32_t style, char* output, std::size_t size);

bool IsValidWidth(int width);
// Stores `value` into `*out` as the width code says; false for an invalid code.
bool StoreByWidth(std::uint64_t value, int width, void* out);
// Brings a value handed to a setter to its width: signed codes sign-extend
// their low bits and add kStyleSigned to `style`, unsigned codes keep the low
// bits, the boolean code gives 0 or 1, other codes keep the value.
std::uint64_t FitToWidth(std::uint64_t value, int width, std::uint32_t* style);

}  // namespace tsl
