// Bounded string and byte helpers shared by every part of the system.
// Strings are 8-bit and NUL-terminated; bounded operations always terminate
// the buffer and cut what does not fit.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

// Appends `source` after the text already in `destination` (size bytes),
// NUL-fills the rest of the buffer and always leaves byte size - 1 NUL.
// Copying is appending into an emptied buffer.
void BoundedAppend(char* destination, std::size_t size, const char* source);
// Copies `source` into `destination`, cut to fit.
void BoundedCopy(char* destination, std::size_t size, const char* source);
// Appends `value` in unsigned decimal.
void AppendNumber(char* destination, std::size_t size, std::uint64_t value);

// ASCII letters only: bytes 128 and up are never folded.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c; }
constexpr unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// True if `text` begins with `prefix`, letters compared without case.
bool StartsWithNoCase(const char* text, const char* prefix);
// ASCII comparison without case: <0, 0 or >0 like strcmp.
int CompareNoCase(const char* a, const char* b);

// A keyword table is a run of pairs ended by one whose name is null and whose
// value is the default. Several names share one value by leaving all but the
// last value null.
struct Keyword {
    const char* name;
    const char* value;
};
const char* LookUpKeyword(const Keyword* table, const char* name);

std::size_t CountByte(const void* buffer, std::size_t length, std::uint8_t byte);
// Passes up to `n` occurrences of `byte`; returns how many were found and
// sets `remaining` to the bytes after the last occurrence passed.
std::size_t SkipOccurrences(const void* buffer, std::size_t length, std::uint8_t byte,
                            std::size_t n, std::size_t* remaining);

bool IsHexDigit(int c);

}  // namespace tsl
