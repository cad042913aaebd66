// Bit-set scans and fills.
#include "foundation/bit_set.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

TEST(BitSetTest, FirstSetBitAndRoundedCountWhenEmpty)
{
    std::uint64_t set[2] = {0, 0};
    // With no bit set, the result is the count rounded up to whole 64-bit words: 100 bits take two
    // words, so 128 comes back, not 100.
    EXPECT_EQ(bits::FirstSet(set, 100), 128u);
    bits::Set(set, 99);
    EXPECT_TRUE(bits::Test(set, 99));
    EXPECT_EQ(bits::FirstSet(set, 100), 99u);
    bits::Set(set, 3);
    EXPECT_EQ(bits::FirstSet(set, 100), 3u);
    bits::Clear(set, 3);
    EXPECT_FALSE(bits::Test(set, 3));
    EXPECT_EQ(bits::FirstSet(set, 100), 99u);
}

TEST(BitSetTest, FillSetsExactlyTheLowBits)
{
    // The counts sit on and beside the word edges at 64 and 128. The third word must stay zero
    // even for 128.
    for (std::size_t count : {0u, 1u, 63u, 64u, 65u, 127u, 128u}) {
        std::uint64_t set[3] = {0, 0, 0};
        bits::Fill(set, count);
        for (std::size_t i = 0; i < 192; ++i)
            EXPECT_EQ(bits::Test(set, i), i < count) << count << " bit " << i;
    }
}

}  // namespace
}  // namespace tsl
