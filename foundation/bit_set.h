// Bit sets over arrays of 64-bit words: bit i is bit (i mod 64) of word i / 64.
// The caller owns the words and passes the bit count.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace tsl::bits {

inline constexpr std::size_t WordsFor(std::size_t count) { return (count + 63) / 64; }

inline bool Test(const std::uint64_t* set, std::size_t i) { return (set[i / 64] >> (i % 64)) & 1; }
inline void Set(std::uint64_t* set, std::size_t i) { set[i / 64] |= std::uint64_t{1} << (i % 64); }
inline void Clear(std::uint64_t* set, std::size_t i) { set[i / 64] &= ~(std::uint64_t{1} << (i % 64)); }

// Lowest set bit, or `count` rounded up to a multiple of 64 when none is set.
inline std::size_t FirstSet(const std::uint64_t* set, std::size_t count)
{
    std::size_t words = WordsFor(count);
    for (std::size_t w = 0; w < words; ++w) {
        if (set[w])
            return w * 64 + static_cast<std::size_t>(std::countr_zero(set[w]));
    }
    return words * 64;
}

// Sets bits 0 .. count - 1; whole words are filled with ones and the last
// partial word gets its low bits set.
inline void Fill(std::uint64_t* set, std::size_t count)
{
    std::size_t whole = count / 64;
    for (std::size_t w = 0; w < whole; ++w)
        set[w] = ~std::uint64_t{0};
    if (count % 64)
        set[whole] |= (std::uint64_t{1} << (count % 64)) - 1;
}

}  // namespace tsl::bits
