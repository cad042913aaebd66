// HeapArray and GrowBuffer: nothrow allocation, growth that keeps the bytes,
// and failures that leave the old contents alone.
#include "foundation/heap.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/foundation/failing_allocator.h"

namespace tsl {
namespace {

std::string Text(const GrowBuffer& buffer) { return std::string(buffer.Chars(), buffer.Size()); }

TEST(HeapArrayTest, AllocatesZeroedAndKeepsTheOldArrayWhenMemoryRunsOut)
{
    HeapArray<int> array;
    EXPECT_FALSE(array);
    ASSERT_TRUE(array.Allocate(5));
    for (std::size_t i = 0; i < array.Count(); ++i)
        EXPECT_EQ(array[i], 0);
    array[4] = 7;
    {
        test::FailNothrowAllocations fail(1);
        EXPECT_FALSE(array.Allocate(10));
    }
    EXPECT_EQ(array.Count(), 5u);
    EXPECT_EQ(array[4], 7);

    HeapArray<int> moved(std::move(array));
    EXPECT_FALSE(array);
    EXPECT_EQ(moved.Count(), 5u);
    EXPECT_EQ(moved[4], 7);
}

TEST(GrowBufferTest, AppendAndSpliceKeepTheBytesThroughGrowth)
{
    GrowBuffer buffer;
    std::string model;
    for (int i = 0; i < 200; ++i) {
        std::string piece = std::to_string(i) + ",";
        ASSERT_TRUE(buffer.Append(piece.data(), piece.size()));
        model += piece;
    }
    EXPECT_EQ(Text(buffer), model);
    EXPECT_GE(buffer.Capacity(), buffer.Size());

    struct Case {
        std::size_t at, remove;
        std::string insert;
    };
    const Case cases[] = {{0, 2, "start"}, {5, 0, std::string(5000, 'x')}, {100, 4000, ""}, {buffer.Size(), 0, "end"}};
    for (const Case& c : cases) {
        std::size_t at = c.at > model.size() ? model.size() : c.at;
        ASSERT_TRUE(buffer.Splice(at, c.remove, c.insert.data(), c.insert.size(), 10));
        model.replace(at, c.remove, c.insert);
        EXPECT_EQ(Text(buffer), model);
    }
    // GCC 12 at -O3 follows the path where Size() + 1 wraps to 0, though
    // the size is far from the maximum, and warns about a memmove of
    // SIZE_MAX bytes that Splice's own bound check rules out.
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#endif
    EXPECT_FALSE(buffer.Splice(buffer.Size() + 1, 0, "x", 1));
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ < 13
#pragma GCC diagnostic pop
#endif
    EXPECT_FALSE(buffer.Splice(0, buffer.Size() + 1, nullptr, 0));
    EXPECT_EQ(Text(buffer), model);
}

TEST(GrowBufferTest, AFailedGrowthChangesNothing)
{
    GrowBuffer buffer;
    ASSERT_TRUE(buffer.Reserve(8));
    ASSERT_TRUE(buffer.Append("abcdefgh", 8));
    test::FailNothrowAllocations fail(1);
    EXPECT_FALSE(buffer.Append("i", 1));
    EXPECT_FALSE(buffer.Splice(0, 0, "zz", 2));
    EXPECT_FALSE(buffer.Reserve(100));
    EXPECT_EQ(Text(buffer), "abcdefgh");
    EXPECT_EQ(buffer.Capacity(), 8u);
    // Within the capacity nothing needs memory.
    EXPECT_TRUE(buffer.Splice(2, 3, "X", 1));
    EXPECT_EQ(Text(buffer), "abXfgh");
}

TEST(GrowBufferTest, MovingLeavesAnEmptyBuffer)
{
    GrowBuffer buffer;
    ASSERT_TRUE(buffer.Append("text", 4));
    GrowBuffer other(std::move(buffer));
    EXPECT_EQ(Text(other), "text");
    EXPECT_EQ(buffer.Size(), 0u);
    EXPECT_EQ(buffer.Capacity(), 0u);
    buffer = std::move(other);
    EXPECT_EQ(Text(buffer), "text");
    EXPECT_EQ(other.Size(), 0u);
}

}  // namespace
}  // namespace tsl
