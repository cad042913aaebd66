// DirtyRegion against a cell bitmap: random adds and cuts must leave exactly
// the cells the bitmap holds, in disjoint rectangles.
#include "console/dirty_region.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace tsl {
namespace {

// Keeps a plain grid of cells next to the region under test and applies the same operations to
// both, so any difference in coverage shows up as unequal vectors. Reading a region back means
// draining it, which empties it, so each comparison comes after the last operation on that region.
// Smaller tests then fix what the grid cannot show: how rectangles merge, what an overflow does
// and which inputs add nothing.
constexpr int kW = 40;
constexpr int kH = 20;

struct Bitmap {
    std::vector<int> cells = std::vector<int>(kW * kH, 0);
    // Right and bottom are exclusive, as in the region's own rectangles, and cells outside the
    // area are skipped.
    void Set(int l, int t, int r, int b, int v)
    {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (x >= 0 && y >= 0 && x < kW && y < kH)
                    cells[y * kW + x] = v;
    }
};

// Drains the region into a bitmap of coverage counts; every rectangle must
// be non-empty and inside the area.
std::vector<int> Drain(DirtyRegion* region, int* rects)
{
    // Counts instead of flags: a cell covered by two rectangles becomes 2 and no longer equals the
    // bitmap's 1, which is how overlaps are caught.
    std::vector<int> cover(kW * kH, 0);
    ConRect r;
    *rects = 0;
    while (region->TakeFirst(&r)) {
        ++*rects;
        EXPECT_LT(r.left, r.right);
        EXPECT_LT(r.top, r.bottom);
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                ++cover[y * kW + x];
    }
    EXPECT_TRUE(region->IsEmpty());
    return cover;
}

TEST(DirtyRegion, RandomAddsAndCutsMatchBitmap)
{
    // A fixed seed repeats the same operations on each run, so a reported round can be reproduced.
    std::mt19937 random(17);
    for (int round = 0; round < 200; ++round) {
        Ref<DirtyRegion> region = DirtyRegion::Create();
        ASSERT_TRUE(region);
        Bitmap expected;
        Bitmap cut_expected;
        Ref<DirtyRegion> cut_total = DirtyRegion::Create();
        for (int op = 0; op < 12; ++op) {
            int l = static_cast<int>(random() % kW), t = static_cast<int>(random() % kH);
            // At least one cell wide and high, then clipped to the area: l = 35 with a width of 12
            // would reach 47 and is cut to 40.
            int r = l + 1 + static_cast<int>(random() % 12), b = t + 1 + static_cast<int>(random() % 8);
            if (r > kW)
                r = kW;
            if (b > kH)
                b = kH;
            if (random() % 4 == 0) {
                // The cut part holds exactly the cells that were inside.
                Ref<DirtyRegion> cut = region->CutRect(l, t, r, b);
                ASSERT_TRUE(cut);
                // Has to read the expected cells before they are cleared below. A cell added again
                // and cut again later simply stays 1.
                for (int y = t; y < b; ++y)
                    for (int x = l; x < r; ++x)
                        if (expected.cells[y * kW + x])
                            cut_expected.cells[y * kW + x] = 1;
                expected.Set(l, t, r, b, 0);
                cut_total->AddRegion(cut.Get());
            } else {
                region->AddRect(l, t, r, b);
                expected.Set(l, t, r, b, 1);
            }
        }
        int rects = 0;
        EXPECT_EQ(Drain(region.Get(), &rects), expected.cells) << "round " << round;
        EXPECT_EQ(Drain(cut_total.Get(), &rects), cut_expected.cells) << "round " << round;
    }
}

TEST(DirtyRegion, NeighboursSharingAnEdgeMerge)
{
    // In the row of cells, the first two rectangles do not touch until the third fills the gap. In
    // the case grown by a merge, the third joins the first into 0,0,4,1, which then shares its
    // full lower edge with the second and becomes 0,0,4,2.
    struct Case {
        const char* name;
        std::vector<ConRect> adds;
        ConRect merged;
    } cases[] = {
        {"side by side", {{0, 0, 5, 3}, {5, 0, 9, 3}}, {0, 0, 9, 3}},
        {"stacked", {{2, 1, 6, 3}, {2, 3, 6, 7}}, {2, 1, 6, 7}},
        {"a row of cells", {{0, 4, 1, 5}, {2, 4, 3, 5}, {1, 4, 2, 5}}, {0, 4, 3, 5}},
        {"grown by a merge, then merged again", {{0, 0, 2, 1}, {0, 1, 4, 2}, {2, 0, 4, 1}}, {0, 0, 4, 2}},
        {"inside one already", {{0, 0, 10, 10}, {3, 3, 5, 5}}, {0, 0, 10, 10}},
        {"covering one", {{3, 3, 5, 5}, {0, 0, 10, 10}}, {0, 0, 10, 10}},
    };
    for (const Case& c : cases) {
        Ref<DirtyRegion> region = DirtyRegion::Create();
        for (const ConRect& r : c.adds)
            region->AddRect(r.left, r.top, r.right, r.bottom);
        ConRect got;
        ASSERT_TRUE(region->TakeFirst(&got)) << c.name;
        EXPECT_EQ(got.left, c.merged.left) << c.name;
        EXPECT_EQ(got.top, c.merged.top) << c.name;
        EXPECT_EQ(got.right, c.merged.right) << c.name;
        EXPECT_EQ(got.bottom, c.merged.bottom) << c.name;
        // A second rectangle here would mean that the pieces were kept apart.
        EXPECT_FALSE(region->TakeFirst(&got)) << c.name;
    }
}

TEST(DirtyRegion, OverflowStandsForEverythingUntilCleared)
{
    Ref<DirtyRegion> region = DirtyRegion::Create();
    Ref<DirtyRegion> other = DirtyRegion::Create();
    DirtyRegion::SetNodeLimitForTesting(2);
    region->AddRect(0, 0, 2, 2);
    region->AddRect(5, 5, 6, 6);
    region->AddRect(10, 0, 11, 1);  // a third node cannot be had
    // Lifted before the checks, since the later additions need nodes again; the overflow must
    // persist regardless.
    DirtyRegion::SetNodeLimitForTesting(-1);
    EXPECT_TRUE(region->IsOverflowed());
    EXPECT_FALSE(region->IsEmpty());
    ConRect r;
    // An overflowed region is not empty yet yields no rectangle, so a caller that drains it has to
    // ask IsOverflowed as well.
    EXPECT_FALSE(region->TakeFirst(&r));
    region->AddRect(0, 0, 1, 1);
    EXPECT_FALSE(region->TakeFirst(&r));  // adding does nothing while overflowed
    EXPECT_FALSE(region->CutRect(0, 0, 3, 3));
    other->AddRect(1, 1, 2, 2);
    // Adding an overflowed region passes the overflow on, although this one held a rectangle of
    // its own.
    other->AddRegion(region.Get());
    EXPECT_TRUE(other->IsOverflowed());
    region->Clear();
    EXPECT_TRUE(region->IsEmpty());
    region->AddRect(0, 0, 1, 1);
    EXPECT_TRUE(region->TakeFirst(&r));
}

TEST(DirtyRegion, EmptyRectanglesAddNothing)
{
    Ref<DirtyRegion> region = DirtyRegion::Create();
    region->AddRect(3, 3, 3, 9);
    // Right and bottom lie before left and top; such a rectangle counts as empty and is not turned
    // round.
    region->AddRect(5, 5, 2, 2);
    EXPECT_TRUE(region->IsEmpty());
    region->AddRect(0, 0, 4, 4);
    region->RemoveRect(0, 0, 4, 4);
    EXPECT_TRUE(region->IsEmpty());
}

}  // namespace
}  // namespace tsl
