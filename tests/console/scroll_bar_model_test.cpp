// Scroll bar arithmetic: thumb size and offset in every branch, the result
// flags of Set, MoveBy at the extremes and the dragged position, with ranges
// up to 2^62 and beyond.
#include "console/scroll_bar_model.h"

#include <gtest/gtest.h>

#include <limits>

namespace tsl {
namespace {

struct ThumbCase {
    const char* name;
    std::int32_t track;
    std::uint64_t range, page, position;
    std::int32_t size, offset;
};

const ThumbCase kThumbCases[] = {
    {"half the range shows a half thumb", 12, 200, 100, 0, 6, 0},
    {"at the end the thumb ends the track", 12, 200, 100, 100, 6, 6},
    {"in the middle", 12, 200, 100, 50, 6, 3},
    {"a small page keeps one cell", 20, 1000000, 1, 500000, 1, 10},
    // m = 1: the thumb fills all but one cell, at 0 or 1.
    {"range one more than the page, at the start", 10, 101, 100, 0, 9, 0},
    {"range one more than the page, at the end", 10, 101, 100, 1, 9, 1},
    // A short track: all but one cell at the ends, empty in between.
    {"two-cell track at the start", 2, 50, 10, 0, 1, 0},
    {"two-cell track in between", 2, 50, 10, 20, 0, 1},
    {"two-cell track at the end", 2, 50, 10, 40, 1, 1},
    {"one-cell track in between takes the cell", 1, 50, 10, 20, 1, 0},
    {"no track at all", 0, 50, 10, 20, 0, 0},
    {"a range of 2^62, at the end", 30, 1ull << 62, 1ull << 61, 1ull << 61, 15, 15},
    {"a range of 2^62, a quarter in", 30, 1ull << 62, 1ull << 61, 1ull << 60, 15, 8},
    {"near the top of 64 bits", 30, std::numeric_limits<std::uint64_t>::max() - 1, 1000, 1ull << 63, 1, 15},
};

TEST(ScrollBarModelTest, ThumbSizeAndOffset)
{
    for (const ThumbCase& c : kThumbCases) {
        SCOPED_TRACE(c.name);
        ScrollThumb thumb = ScrollBarModel::ComputeThumb(c.track, c.range, c.page, c.position);
        EXPECT_EQ(thumb.size, c.size);
        EXPECT_EQ(thumb.offset, c.offset);
        EXPECT_GE(thumb.size, 0);
        EXPECT_GE(thumb.offset, 0);
        EXPECT_LE(thumb.offset + thumb.size, c.track < 0 ? 0 : c.track);
    }
}

TEST(ScrollBarModelTest, SetClampsAndReportsShowingAndChanges)
{
    ScrollBarModel bar;
    EXPECT_EQ(bar.Set(100, 100, 0, 10, false), kScrollHidden);
    EXPECT_EQ(bar.Set(101, 100, 0, 10, false), kScrollShown | kScrollNewlyShown);
    EXPECT_EQ(bar.Set(101, 100, 5, 10, false), kScrollShown | kScrollPositionChanged | kScrollPositionCut);
    EXPECT_EQ(bar.Position(), 1u);
    EXPECT_EQ(bar.Set(101, 100, 1, 10, true), kScrollHidden);
    EXPECT_EQ(bar.Set(0, 0, 0, 10, false), kScrollHidden | kScrollPositionChanged);
    EXPECT_EQ(bar.Range(), 1u);
    EXPECT_EQ(bar.Page(), 1u);
    bar.Set(10, 50, 3, 10, false);
    EXPECT_EQ(bar.Page(), 10u);  // the page never exceeds the range
}

TEST(ScrollBarModelTest, MoveByGoesToTheEndsAtTheExtremes)
{
    ScrollBarModel bar;
    bar.Set(1000, 100, 500, 10, false);
    EXPECT_EQ(bar.PositionAfterMove(std::numeric_limits<std::int64_t>::min()), 0u);
    EXPECT_EQ(bar.PositionAfterMove(std::numeric_limits<std::int64_t>::max()), 900u);
    EXPECT_EQ(bar.PositionAfterMove(-600), 0u);
    EXPECT_EQ(bar.PositionAfterMove(-1), 499u);
    EXPECT_EQ(bar.PositionAfterMove(1000), 900u);
    EXPECT_EQ(bar.PositionAfterMove(std::numeric_limits<std::int64_t>::max() - 1), 900u);
}

TEST(ScrollBarModelTest, DraggedThumbPositionsStayInRange)
{
    ScrollBarModel bar;
    bar.Set(200, 100, 0, 12, false);  // thumb 6 cells, 6 free
    EXPECT_EQ(bar.PositionForOffset(0), 0u);
    EXPECT_EQ(bar.PositionForOffset(6), 100u);
    EXPECT_EQ(bar.PositionForOffset(99), 100u);
    EXPECT_EQ(bar.PositionForOffset(-5), 0u);
    std::uint64_t middle = bar.PositionForOffset(3);
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, 100u);
    // Every offset maps to a position whose thumb lands on that offset.
    for (std::int64_t offset = 0; offset <= 6; ++offset) {
        ScrollThumb thumb = ScrollBarModel::ComputeThumb(12, 200, 100, bar.PositionForOffset(offset));
        EXPECT_EQ(thumb.offset, offset) << offset;
    }

    // Fewer than two free cells, or m < 2: the ends only.
    bar.Set(101, 100, 0, 10, false);
    EXPECT_EQ(bar.PositionForOffset(0), 0u);
    EXPECT_EQ(bar.PositionForOffset(1), 1u);

    // Huge ranges: no overflow and within 0 .. m.
    bar.Set(1ull << 62, 1000, 0, 30, false);
    std::uint64_t m = (1ull << 62) - 1000;
    EXPECT_EQ(bar.PositionForOffset(29), m);
    std::uint64_t half = bar.PositionForOffset(14);
    EXPECT_GT(half, m / 4);
    EXPECT_LT(half, m / 4 * 3);
}

}  // namespace
}  // namespace tsl
