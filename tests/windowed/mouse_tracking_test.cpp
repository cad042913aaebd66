// The mouse arithmetic: clamping into the text area with the edge speeds,
// the nearer character boundary, automatic-scroll speeds and pointer
// directions, and accumulators that keep their remainders.
#include "windowed/mouse_tracking.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

constexpr CellSize kCell{8, 16};

TEST(MouseTrackingTest, PointsAreClampedIntoTheTextAndSetTheEdgeSpeeds)
{
    // 400 x 300 with a 20-pixel dialog margin at the top: x from 3 to 392,
    // y from 23 to 296.
    const TextViewport area{400, 300, 20, 0};
    const struct {
        std::int64_t x, y;
        TextPoint expected;
    } cases[] = {
        {100, 100, {100, 100, 0, 0}},
        {3, 23, {3, 23, 0, 0}},
        {392, 296, {392, 296, 0, 0}},
        {2, 100, {3, 100, -kEdgeSpeed, 0}},
        {393, 100, {392, 100, kEdgeSpeed, 0}},
        {100, 10, {100, 23, 0, -kEdgeSpeed}},
        {100, 297, {100, 296, 0, kEdgeSpeed}},
        {-50, 900, {3, 296, -kEdgeSpeed, kEdgeSpeed}},
    };
    for (const auto& c : cases) {
        const TextPoint p = ClampToText(kCell, area, c.x, c.y);
        EXPECT_EQ(p.x, c.expected.x) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.expected.y) << c.x << "," << c.y;
        EXPECT_EQ(p.speed_x, c.expected.speed_x) << c.x << "," << c.y;
        EXPECT_EQ(p.speed_y, c.expected.speed_y) << c.x << "," << c.y;
    }
    // Too small for any text: the top left of the text, never beyond it.
    const TextPoint tiny = ClampToText(kCell, TextViewport{4, 4, 0, 0}, 2, 2);
    EXPECT_EQ(tiny.x, 3);
    EXPECT_EQ(tiny.y, 3);
}

TEST(MouseTrackingTest, APointSelectsTheNearerBoundaryOfTheLineUnderIt)
{
    const TextViewport area{400, 300, 16, 0};
    const struct {
        std::int64_t vertical, horizontal, x, y;
        std::uint64_t line, column;
    } cases[] = {
        {0, 0, 3, 19, 0, 0},
        {0, 0, 3 + 3, 19 + 15, 0, 0},  // left half of the first cell
        {0, 0, 3 + 4, 19 + 16, 1, 1},  // right half: the boundary after it
        {0, 0, 3 + 8 * 10 + 3, 19 + 16 * 4, 4, 10},
        {160, 80, 3, 19, 10, 10},  // scrolled by ten lines and ten columns
    };
    for (const auto& c : cases) {
        const Position p = CellForPoint(kCell, area, c.vertical, c.horizontal, TextPoint{c.x, c.y, 0, 0});
        EXPECT_EQ(p.line.Get(), c.line) << c.x << "," << c.y;
        EXPECT_EQ(p.column.Get(), c.column) << c.x << "," << c.y;
    }
}

TEST(MouseTrackingTest, AutomaticScrollingHasADeadZoneAndATopSpeed)
{
    const struct {
        std::int64_t offset, speed;
    } cases[] = {
        {0, 0}, {10, 0}, {-10, 0}, {11, 16 * 1 / 15}, {25, 30 * 15 / 15}, {-25, -30 * 15 / 15},
        {100, 105 * 90 / 15}, {410, 415 * 400 / 15}, {1000, 415 * 990 / 15}, {-1000, -415 * 990 / 15},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AutoScrollSpeed(c.offset), c.speed) << c.offset;
}

TEST(MouseTrackingTest, ThePointerPointsTheWayTheTextMoves)
{
    const struct {
        std::int64_t x, y;
        int index;
    } cases[] = {
        {0, 0, 0},     {0, -5, 1},   {1, -9, 2},    {5, -5, 3},   {9, -1, 4},   {5, 0, 5},
        {9, 1, 6},     {5, 5, 7},    {1, 9, 8},     {0, 5, 9},    {-1, 9, 10},  {-5, 5, 11},
        {-9, 1, 12},   {-5, 0, 13},  {-9, -1, 14},  {-5, -5, 15}, {-1, -9, 16},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PointerIndex(c.x, c.y), c.index) << c.x << "," << c.y;
}

TEST(MouseTrackingTest, AccumulatorsGiveWholeUnitsTowardMinusInfinityAndKeepTheRest)
{
    const struct {
        std::int64_t before, unit, whole, rest;
    } cases[] = {
        {0, 1000, 0, 0}, {999, 1000, 0, 999}, {1000, 1000, 1, 0}, {2500, 1000, 2, 500},
        {-1, 1000, -1, 999}, {-1000, 1000, -1, 0}, {-2500, 1000, -3, 500},
    };
    for (const auto& c : cases) {
        std::int64_t accumulator = c.before;
        EXPECT_EQ(TakeWhole(&accumulator, c.unit), c.whole) << c.before;
        EXPECT_EQ(accumulator, c.rest) << c.before;
    }
    // A wheel turned in small steps scrolls as far as in whole notches.
    std::int64_t wheel = 0;
    std::int64_t lines = 0;
    for (int i = 0; i < 10; ++i) {
        wheel -= -12 * WheelNotchPixels(3, 16, 600);
        lines += TakeWhole(&wheel, kWheelNotch * 16);
    }
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(wheel, 0);
}

TEST(MouseTrackingTest, ANotchIsItsLinesOrAPageAtMost)
{
    EXPECT_EQ(WheelNotchPixels(3, 16, 600), 48);
    EXPECT_EQ(WheelNotchPixels(-1, 16, 600), 600);
    EXPECT_EQ(WheelNotchPixels(50, 16, 600), 600);
}

}  // namespace
}  // namespace tsl
