// Byte values that text code tests for, defined once: the tab, the carriage
// return and the line feed of 8-bit text, and the white space that trimming
// drops.
#pragma once

#include <cstdint>

namespace tsl {

inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kLineFeed = 0x0A;
inline constexpr std::uint8_t kCarriageReturn = 0x0D;
inline constexpr std::uint8_t kSpace = 0x20;

// The same as characters, for code that works on char text.
inline constexpr char kTabChar = '\t';
inline constexpr char kLineFeedChar = '\n';
inline constexpr char kCarriageReturnChar = '\r';

// Space, tab, line feed, vertical tab, form feed and carriage return: what
// the configuration format trims from lines, keys and values.
constexpr bool IsBlankByte(char c)
{
    return c == ' ' || c == kTabChar || c == kLineFeedChar || c == '\v' || c == '\f' || c == kCarriageReturnChar;
}

}  // namespace tsl
