// Parsing and formatting of setting values.
#include "config/config_value.h"

#include <cstring>

#include "foundation/bytes.h"
#include "foundation/strings.h"

namespace tsl {

namespace {

// Turns setting texts into 64-bit numbers and back. Parsing trims the text, tries the word table
// and only then reads a number, gathering style bits on the way; FormatValue takes such bits to
// print another value in the same manner. Values travel as std::uint64_t, negative ones in two's
// complement, and the width codes decide which low bits count: StoreByWidth cuts a value to the
// caller's variable, while FitToWidth cuts or sign-extends it and marks signed codes so that
// FormatValue can print a minus. No state is kept between calls.
constexpr bool IsBlank(char c) { return IsBlankByte(c); }

// True when the `length` bytes at `text` begin with `word` (letter case ignored).
bool BeginsWith(const char* text, std::size_t length, const char* word)
{
    std::size_t n = std::strlen(word);
    // Checked first so that the loop stays within `length`; the text need not end in a NUL.
    if (length < n)
        return false;
    for (std::size_t i = 0; i < n; ++i) {
        // Only the text is lowered, so `word` must already be in lower case.
        if (AsciiLower(text[i]) != word[i])
            return false;
    }
    return true;
}

// Takes hexadecimal digits whatever the base, and AccumulateDigits turns away those too large for
// its base. Other characters give -1.
int DigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    c = AsciiLower(c);
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

}  // namespace

namespace {

// Step 1: the text without white space at either end.
void TrimValue(const char** text, std::size_t* length)
{
    while (*length > 0 && IsBlank(**text)) {
        ++*text;
        --*length;
    }
    while (*length > 0 && IsBlank((*text)[*length - 1]))
        --*length;
}

// Step 2: the words, each with its value and style. A word counts when the
// text is its single letter (where allowed) or begins with it.
struct WordValue {
    char first;  // lower-case first letter
    bool single_letter;  // the letter alone counts
    const char* word;
    std::uint64_t value;
    std::uint32_t style;
};
constexpr WordValue kWords[] = {
    {'f', true, "false", 0, kStyleTrueFalse}, {'n', true, "no", 0, kStyleYesNo},
    {'o', false, "on", 1, kStyleOnOff},       {'o', false, "off", 0, kStyleOnOff},
    {'t', true, "true", 1, kStyleTrueFalse},  {'y', true, "yes", 1, kStyleYesNo},
};

bool ParseWord(const char* text, std::size_t length, std::uint64_t* value, std::uint32_t* style)
{
    // Reads a byte unconditionally, so the text must not be empty; ParseValue returns before this
    // for a blank one.
    const char first = AsciiLower(text[0]);
    for (const WordValue& w : kWords) {
        // What follows the word is ignored: "none" begins with "no" and reads as 0. A lone "o"
        // matches neither "on" nor "off" and goes on to ParseNumber, which also gives 0 but sets
        // no style.
        if (w.first == first && ((w.single_letter && length == 1) || BeginsWith(text, length, w.word))) {
            *value = w.value;
            *style = w.style;
            return true;
        }
    }
    return false;
}

// Step 3a: the base of a number: "0x" and a hexadecimal digit, or a
// digit-led run of hexadecimal digits followed by "h". Skips the "0x".
unsigned NumberBase(const char** text, std::size_t* length)
{
    const char* t = *text;
    // Without a hexadecimal digit after the "x" the prefix does not count: "0xg" stays decimal and
    // reads as 0.
    if (*length >= 3 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X') && IsHexDigit(t[2])) {
        *text += 2;
        *length -= 2;
        return 16;
    }
    // A digit must lead, so "0ffh" reads as 255 but "ffh" stays decimal and reads as 0. The "h"
    // may stay in the text because AccumulateDigits stops at it.
    if (*length >= 2 && t[0] >= '0' && t[0] <= '9') {
        std::size_t run = 0;
        while (run < *length && IsHexDigit(t[run]))
            ++run;
        if (run < *length && (t[run] == 'h' || t[run] == 'H'))
            return 16;
    }
    return 10;
}

// Step 3b: digits of the base up to the first other character, wrapping
// modulo 2^64 by design.
std::uint64_t AccumulateDigits(const char* text, std::size_t length, unsigned base)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < length; ++i) {
        int digit = DigitValue(text[i]);
        // In base 10 "12ab" stops at the "a" and gives 12; a text with no digit in front gives 0.
        if (digit < 0 || static_cast<unsigned>(digit) >= base)
            break;
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

// Step 3: an optional sign, then the number.
std::uint64_t ParseNumber(const char* text, std::size_t length, std::uint32_t* style)
{
    bool negative = false;
    // The sign is taken off before the base is chosen, so "-0x10" is still seen as hexadecimal and
    // sets both style bits.
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        if (negative)
            *style |= kStyleSigned;
        ++text;
        --length;
    }
    unsigned base = NumberBase(&text, &length);
    if (base == 16)
        *style |= kStyleHex;
    std::uint64_t value = AccumulateDigits(text, length, base);
    // Subtracting from 0 in unsigned arithmetic gives the two's complement: "-1" becomes 2^64 - 1.
    return negative ? 0 - value : value;
}

}  // namespace

std::uint64_t ParseValue(const char* text, std::size_t length, std::uint32_t* style)
{
    std::uint32_t ignored;
    if (!style)
        style = &ignored;
    *style = 0;
    // The style is already cleared here, so a null or blank text reports no style along with its
    // 0.
    if (!text)
        return 0;
    if (length == kNulTerminated)
        length = std::strlen(text);
    TrimValue(&text, &length);
    if (length == 0)
        return 0;
    std::uint64_t value = 0;
    if (ParseWord(text, length, &value, style))
        return value;
    return ParseNumber(text, length, style);
}

void FormatValue(std::uint64_t value, std::uint32_t style, char* output, std::size_t size)
{
    if (size == 0)
        return;
    // Words exist for 0 and 1 only: a 5 in yes/no style falls through to the digits below. Word
    // bits are tested before kStyleHex and win over it.
    if (value == 0 || value == 1) {
        const char* word = nullptr;
        if (style & kStyleYesNo)
            word = value ? "yes" : "no";
        else if (style & kStyleTrueFalse)
            word = value ? "true" : "false";
        else if (style & kStyleOnOff)
            word = value ? "on" : "off";
        else if (style & kStyleHex)
            word = value ? "0x1" : "0x0";
        else
            word = value ? "1" : "0";
        BoundedCopy(output, size, word);
        return;
    }
    // Filled from the end backwards, since the digits come out lowest first. The longest text,
    // 2^64 - 1 in decimal, needs 20 digits and the NUL.
    char digits[kValueTextSize];
    char* p = digits + sizeof digits;
    *--p = '\0';
    // Hexadecimal shows the bare bits and ignores kStyleSigned, so -1 becomes "0x" and sixteen
    // "F".
    if (style & kStyleHex) {
        static const char kHex[] = "0123456789ABCDEF";
        do {
            *--p = kHex[value & 15];
            value >>= 4;
        } while (value != 0);
        *--p = 'x';
        *--p = '0';
    } else {
        bool negative = (style & kStyleSigned) && static_cast<std::int64_t>(value) < 0;
        // Negating the unsigned value also works for the smallest signed number, whose magnitude
        // 2^63 does not fit a std::int64_t.
        std::uint64_t magnitude = negative ? 0 - value : value;
        do {
            *--p = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (negative)
            *--p = '-';
    }
    BoundedCopy(output, size, p);
}

bool IsValidWidth(int width)
{
    switch (width) {
    case kWidthBool:
    case kWidthU8:
    case kWidthU16:
    case kWidthU32:
    case kWidthU64:
    case kWidthS8:
    case kWidthS16:
    case kWidthS32:
    case kWidthS64:
        return true;
    default:
        return false;
    }
}

bool StoreByWidth(std::uint64_t value, int width, void* out)
{
    if (!IsValidWidth(width))
        return false;
    // With no variable to fill, the call only checks the width code.
    if (!out)
        return true;
    // Signed and unsigned codes of one size share a case because their low bits are the same: 300
    // leaves 44 in the byte for either. Copying with memcpy asks no alignment of `out`.
    switch (width) {
    case kWidthBool: {
        std::uint8_t b = value != 0 ? 1 : 0;
        std::memcpy(out, &b, 1);
        break;
    }
    case kWidthU8:
    case kWidthS8: {
        auto v = static_cast<std::uint8_t>(value);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case kWidthU16:
    case kWidthS16: {
        auto v = static_cast<std::uint16_t>(value);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    case kWidthU32:
    case kWidthS32: {
        auto v = static_cast<std::uint32_t>(value);
        std::memcpy(out, &v, sizeof v);
        break;
    }
    // Only the two 64-bit codes arrive here, as IsValidWidth has turned away the invalid ones.
    default:
        std::memcpy(out, &value, sizeof value);
        break;
    }
    return true;
}

std::uint64_t FitToWidth(std::uint64_t value, int width, std::uint32_t* style)
{
    // The signed cases write through `style`, so unlike in ParseValue it must not be null for
    // them.
    switch (width) {
    case kWidthBool:
        return value != 0 ? 1 : 0;
    case kWidthU8:
        return static_cast<std::uint8_t>(value);
    case kWidthU16:
        return static_cast<std::uint16_t>(value);
    case kWidthU32:
        return static_cast<std::uint32_t>(value);
    case kWidthU64:
        return value;
    case kWidthS8:
        *style |= kStyleSigned;
        // The narrow signed cast makes bit 7 the sign and the widening repeats it: 255 becomes -1,
        // kept as 2^64 - 1, while 127 stays 127.
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(value)));
    case kWidthS16:
        *style |= kStyleSigned;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(value)));
    case kWidthS32:
        *style |= kStyleSigned;
        return static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(value)));
    case kWidthS64:
        *style |= kStyleSigned;
        return value;
    default:
        return value;
    }
}

}  // namespace tsl
