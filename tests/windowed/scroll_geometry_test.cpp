// Pixel geometry of the window: visible range, scroll states, bar scaling
// past 2^31 pixels, paint spans.
#include "windowed/scroll_geometry.h"

#include <gtest/gtest.h>

#include <climits>

namespace tsl {
namespace {

// Checks the arithmetic that turns pixel scroll positions into lines, columns, paint spans and
// scroll bar values. Expected numbers assume cells 8 wide and 16 high and a 3-pixel gutter on each
// side, which is why sizes that fit exactly end in + 6. ScrollState holds a clamped position;
// BarFor turns it into int values for the bar and PositionForBar turns a bar value back into
// pixels.
constexpr CellSize kCell{8, 16};

TEST(ScrollGeometryTest, VisibleRangeStartsAtTheFirstWholeLine)
{
    // 10 lines and 40 columns fit exactly (plus the gutters).
    const TextViewport viewport{40 * 8 + 6, 10 * 16 + 6, 0, 0};
    // The first line rounds up and the last rounds down, so cut-off lines are left out. At 17
    // pixels the first is 17 / 16 rounded up, 2, and the last is (17 + 160) / 16 - 1 = 10; columns
    // follow the same rule with 8.
    const struct {
        std::int64_t vertical;
        std::int64_t horizontal;
        std::uint64_t first_line, last_line, first_column, last_column;
    } cases[] = {
        {0, 0, 0, 9, 0, 39},
        {1, 1, 1, 9, 1, 39},
        {15, 7, 1, 9, 1, 39},
        {16, 8, 1, 10, 1, 40},
        {17, 9, 2, 10, 2, 40},
        {160, 320, 10, 19, 40, 79},
    };
    for (const auto& c : cases) {
        const Range r = VisibleRange(kCell, viewport, c.vertical, c.horizontal);
        EXPECT_EQ(r.begin.line.Get(), c.first_line) << "v=" << c.vertical;
        EXPECT_EQ(r.end.line.Get(), c.last_line) << "v=" << c.vertical;
        EXPECT_EQ(r.begin.column.Get(), c.first_column) << "h=" << c.horizontal;
        EXPECT_EQ(r.end.column.Get(), c.last_column) << "h=" << c.horizontal;
    }
}

TEST(ScrollGeometryTest, VisibleRangeLeavesOutTheMarginsAndNeverEndsBeforeItStarts)
{
    // The last two fields are the top and bottom margins. They take 48 of the 160 pixels between
    // the gutters, leaving 112, or 7 lines.
    const TextViewport covered{100, 10 * 16 + 6, 32, 16};
    const Range r = VisibleRange(kCell, covered, 0, 0);
    EXPECT_EQ(r.begin.line.Get(), 0u);
    EXPECT_EQ(r.end.line.Get(), 6u);  // 7 lines of the 10 remain
    const TextViewport tiny{2, 2, 0, 0};
    // The area is smaller than its gutters, so no line fits; the end is held at the first line, 32
    // / 16 = 2, instead of falling before it.
    const Range t = VisibleRange(kCell, tiny, 32, 0);
    EXPECT_EQ(t.begin.line.Get(), 2u);
    EXPECT_EQ(t.end.line.Get(), 2u);
    EXPECT_EQ(t.end.column.Get(), 0u);
}

TEST(ScrollGeometryTest, PageLines)
{
    // A page is not simply the whole lines less one: 166 pixels fit exactly 10 lines and give 9,
    // yet 59 pixels fit 3 and still give 3. A height of zero gives 1, so a page is never empty.
    EXPECT_EQ(PageLinesFor(kCell, 10 * 16 + 6), 9u);
    EXPECT_EQ(PageLinesFor(kCell, 0), 1u);
    EXPECT_EQ(PageLinesFor(kCell, 3 * 16 + 11), 3u);
}

TEST(ScrollGeometryTest, ScrollStateClampsAndReportsTheBarComingAndGoing)
{
    ScrollState s;
    EXPECT_FALSE(s.InUse());
    // Set takes range, page and position, and returns whether the bar came or went, not whether
    // the position moved. The position stops at range less page, here 1000 - 100 = 900.
    EXPECT_TRUE(s.Set(1000, 100, 950));
    EXPECT_EQ(s.position, 900);
    EXPECT_FALSE(s.Set(2000, 100, 950));
    EXPECT_EQ(s.position, 950);
    // MoveTo, unlike Set, reports whether the position changed after clamping.
    EXPECT_FALSE(s.MoveTo(950));
    EXPECT_TRUE(s.MoveTo(-5));
    EXPECT_EQ(s.position, 0);
    EXPECT_TRUE(s.MoveTo(INT64_MAX));
    EXPECT_EQ(s.position, 1900);
    // A range no longer than the page needs no bar, and 0 is the only position left.
    EXPECT_TRUE(s.Set(100, 100, 50));
    EXPECT_FALSE(s.InUse());
    EXPECT_EQ(s.position, 0);
    EXPECT_FALSE(s.MoveTo(10));
}

TEST(ScrollGeometryTest, SmallRangesAreGivenToTheBarInPixels)
{
    ScrollState s;
    (void)s.Set(5000, 300, 1234);
    const BarSetting bar = BarFor(s);
    EXPECT_EQ(bar.maximum, 4700);
    EXPECT_EQ(bar.page_step, 300);
    EXPECT_EQ(bar.value, 1234);
    EXPECT_EQ(PositionForBar(s, 1234), 1234);
    EXPECT_EQ(PositionForBar(s, 99999), 4700);
}

TEST(ScrollGeometryTest, RangesPastTwoToThe31AreScaledExactlyAtBothEnds)
{
    // 1 GiB of short lines at 16 pixels: about 2^32 pixels and more.
    const std::int64_t lines = std::int64_t{1} << 28;
    const TextViewport viewport{800, 600, 0, 0};
    const std::int64_t range = VerticalRange(kCell, lines, viewport);
    EXPECT_EQ(range, lines * 16 + 6);
    ASSERT_GT(range, std::int64_t{INT_MAX});
    ScrollState s;
    (void)s.Set(range, 600, 0);
    BarSetting bar = BarFor(s);
    EXPECT_LE(bar.maximum, INT_MAX);
    EXPECT_GT(bar.maximum, 0);
    EXPECT_GE(bar.page_step, 1);
    EXPECT_EQ(bar.value, 0);
    EXPECT_EQ(PositionForBar(s, 0), 0);
    // Both ends must map back exactly, or dragging the bar to its end would stop short of the last
    // line.
    EXPECT_EQ(PositionForBar(s, bar.maximum), range - 600);
    (void)s.MoveTo(INT64_MAX);
    bar = BarFor(s);
    EXPECT_EQ(bar.value, bar.maximum);
    (void)s.MoveTo(s.Last() / 2);
    bar = BarFor(s);
    const std::int64_t back = PositionForBar(s, bar.value);
    // Halfway maps to halfway, within one bar unit.
    EXPECT_LE(std::llabs(back - s.Last() / 2), s.Last() / bar.maximum + 1);
    // The last line's pixel row is exact too.
    EXPECT_EQ(CellY(kCell, viewport, s.Last(), lines - 1), (lines - 1) * 16 - (range - 600) + 3);
    // The row comes out at 581, so with its 16 pixels it ends at 597, just above the bottom gutter
    // of the 600-pixel viewport.
    EXPECT_GT(CellY(kCell, viewport, s.Last(), lines - 1), 0);
}

TEST(ScrollGeometryTest, PaintSpanCoversTheRectangleWithWholeCells)
{
    const TextViewport viewport{400, 300, 0, 0};
    // Top left: rows from the one above the gutter.
    CellSpan span = PaintSpan(kCell, viewport, 0, 0, 0, 0, 400, 300);
    EXPECT_EQ(span.first_row, -1);
    EXPECT_EQ(span.end_row, 19);
    EXPECT_EQ(span.first_column, 0);
    EXPECT_EQ(span.column_count, 50);
    // One row band in the middle, scrolled.
    span = PaintSpan(kCell, viewport, 160, 80, 0, 3 + 16, 400, 3 + 32);
    EXPECT_EQ(span.first_row, 11);
    EXPECT_EQ(span.end_row, 12);
    EXPECT_EQ(span.first_column, 9);  // column 9 shows its last pixels in the gutter
    // Cells are placed on the same grid.
    EXPECT_EQ(CellX(kCell, 80, 10), 3);
    EXPECT_EQ(CellY(kCell, viewport, 160, 11), 3 + 16);
    const TextViewport margin{400, 300, 32, 0};
    EXPECT_EQ(CellY(kCell, margin, 0, 0), 35);
}

TEST(ScrollGeometryTest, ShownLinesOfTheClientArea)
{
    const TextViewport viewport{400, 10 * 16 + 6, 0, 0};
    const LineBand band = ShownLines(kCell, viewport, 32);
    // The end is exclusive; one line beyond the ten that fit is allowed, but no more.
    EXPECT_LE(band.first, 2);
    EXPECT_GE(band.end, 12);
    EXPECT_LE(band.end, 13);
}

}  // namespace
}  // namespace tsl
