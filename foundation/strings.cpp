// Bounded string and byte helpers.
#include "foundation/strings.h"

#include <cstring>

namespace tsl {

// Appends what fits and always leaves a terminator when size is not 0. With size 8, "abc" plus
// "defghij" has room for 4 bytes and becomes "abcdefg".
void BoundedAppend(char* destination, std::size_t size, const char* source)
{
    if (size == 0)
        return;
    if (!source)
        source = "";
    std::size_t used = strnlen(destination, size);
    if (used >= size) {
        // An unterminated buffer is cut at its last byte.
        destination[size - 1] = '\0';
        return;
    }
    std::size_t room = size - 1 - used;
    // At most `room` bytes of the source are read, so a longer one needs no terminator within
    // reach.
    std::size_t length = strnlen(source, room);
    std::memcpy(destination + used, source, length);
    // Clears the whole tail, not just one byte: this terminates the text and removes stale bytes.
    // Since length never exceeds room, at least one zero is written.
    std::memset(destination + used + length, 0, size - used - length);
}

void BoundedCopy(char* destination, std::size_t size, const char* source)
{
    if (size == 0)
        return;
    // Emptied first so that the append starts at offset 0; the source must therefore not overlap
    // the destination.
    destination[0] = '\0';
    BoundedAppend(destination, size, source);
}

void AppendNumber(char* destination, std::size_t size, std::uint64_t value)
{
    // The largest 64-bit value has 20 digits, so the digits and terminator fit.
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = '\0';
    // Digits are written backwards from the end; testing after the first pass makes 0 come out as
    // "0".
    do {
        *--p = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    BoundedAppend(destination, size, p);
}

bool StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        if (AsciiLower(static_cast<unsigned char>(*text)) != AsciiLower(static_cast<unsigned char>(*prefix)))
            return false;
    }
    return true;
}

int CompareNoCase(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        int ca = AsciiLower(static_cast<unsigned char>(*a));
        int cb = AsciiLower(static_cast<unsigned char>(*b));
        if (ca != cb || ca == 0)
            return ca - cb;
    }
}

const char* LookUpKeyword(const Keyword* table, const char* name)
{
    const Keyword* k = table;
    // A null or unknown name runs on to the entry with a null name, whose value serves as the
    // default.
    while (k->name && (!name || CompareNoCase(k->name, name) != 0))
        ++k;
    // An entry without a value shares the next one that has a value, so aliases can be listed in a
    // row.
    while (k->name && !k->value)
        ++k;
    return k->value;
}

std::size_t CountByte(const void* buffer, std::size_t length, std::uint8_t byte)
{
    auto* p = static_cast<const unsigned char*>(buffer);
    auto* end = p + length;
    std::size_t n = 0;
    while (p < end) {
        auto* hit = static_cast<const unsigned char*>(std::memchr(p, byte, end - p));
        if (!hit)
            break;
        ++n;
        p = hit + 1;
    }
    return n;
}

std::size_t SkipOccurrences(const void* buffer, std::size_t length, std::uint8_t byte,
                            std::size_t n, std::size_t* remaining)
{
    auto* p = static_cast<const unsigned char*>(buffer);
    auto* end = p + length;
    std::size_t found = 0;
    while (found < n && p < end) {
        auto* hit = static_cast<const unsigned char*>(std::memchr(p, byte, end - p));
        if (!hit)
            break;
        ++found;
        p = hit + 1;
    }
    // Counts the bytes after the last hit, even when fewer than n were found: for "a,b,c" and a
    // comma, n = 1 leaves 3 and n = 5 returns 2 and leaves 1.
    if (remaining)
        *remaining = static_cast<std::size_t>(end - p);
    return found;
}

bool IsHexDigit(int c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace tsl
