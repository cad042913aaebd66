// Strong position types: kinds do not mix, arithmetic within a kind, the
// sums that must not wrap, and the order of positions.
#include "foundation/units.h"

#include <gtest/gtest.h>

#include <sstream>
#include <type_traits>
#include <vector>

namespace tsl {
namespace {

// A concept turns a sum that would not compile into false, so the static_asserts below can check
// that an operator is missing without breaking the build.
template <class A, class B>
concept Addable = requires(A a, B b) { a + b; };
template <class A, class B>
concept Comparable = requires(A a, B b) { a == b; };

// Lines, columns and offsets are made explicitly and never mix.
static_assert(!std::is_convertible_v<std::uint64_t, Line>);
static_assert(!std::is_convertible_v<Line, Column>);
static_assert(!std::is_convertible_v<Column, std::uint64_t>);
static_assert(!Addable<Line, Column>);
static_assert(!Addable<Column, Offset>);
static_assert(!Comparable<Line, Offset>);
static_assert(!Comparable<Column, std::uint64_t>);
// A plain count may be added to a Line, though it never converts to one implicitly.
static_assert(Addable<Line, std::uint64_t>);
static_assert(sizeof(Line) == sizeof(std::uint64_t));

TEST(Units, Arithmetic)
{
    Line line{5};
    EXPECT_EQ(line + 1, Line{6});
    EXPECT_EQ(line - Line{2}, Line{3});
    // The sums above leave line at 5, so the steps from here run 6, 10, 9, 0.
    ++line;
    line += 4;
    EXPECT_EQ(line, Line{10});
    --line;
    line -= Line{9};
    EXPECT_EQ(line, Line{0});
    EXPECT_LT(Column{3}, Column{4});
    EXPECT_EQ(Column::Max().Get(), ~std::uint64_t{0});
}

TEST(Units, SumsThatMustNotWrap)
{
    struct Row {
        std::uint64_t value, added, saturated;
    };
    const std::uint64_t max = ~std::uint64_t{0};
    // max - 4 plus 4 lands exactly on max without overflow; max - 3 plus 4 is the first sum that
    // would wrap, to 0, and must stay at max.
    const std::vector<Row> rows = {
        {0, 4, 4}, {max - 4, 4, max}, {max - 3, 4, max}, {max, 1, max}, {max, 0, max}};
    for (const Row& row : rows)
        EXPECT_EQ(Column{row.value}.SaturatingAdd(row.added), Column{row.saturated})
            << row.value << " + " << row.added;
    EXPECT_EQ(Column{3}.DistanceTo(Column{10}), 7u);
    // Measured backwards the distance is 0, where a plain unsigned 3 - 10 would wrap to a huge
    // value.
    EXPECT_EQ(Column{10}.DistanceTo(Column{3}), 0u);

    struct Rows {
        std::uint64_t first, last, count;
    };
    // Both ends count, so 2..5 is 4 rows, and a last before first is none. 0..max would be max + 1
    // rows, which does not fit in 64 bits and is held at max; 1..max fits exactly.
    const std::vector<Rows> counts = {
        {0, 0, 1}, {2, 5, 4}, {5, 2, 0}, {0, max, max}, {1, max, max}, {max, max, 1}};
    for (const Rows& row : counts)
        EXPECT_EQ(RowCount(Line{row.first}, Line{row.last}), row.count)
            << row.first << ".." << row.last;
}

TEST(Units, PositionsOrderByLineThenColumn)
{
    // a has the largest column but the smallest line, so a < b holds only if the line decides
    // first.
    const Position a{Line{1}, Column{9}}, b{Line{2}, Column{0}}, c{Line{2}, Column{3}};
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_EQ(c, (Position{Line{2}, Column{3}}));
    EXPECT_NE((Range{a, b}), (Range{a, c}));
    std::ostringstream out;
    out << a.line << ":" << a.column;
    EXPECT_EQ(out.str(), "1:9");
}

TEST(Units, ClampHoldsToTheBoundsAndAHighBelowLowCountsAsLow)
{
    constexpr std::int64_t min = INT64_MIN;
    constexpr std::int64_t max = INT64_MAX;
    // With low 4 and high 2 no value fits both bounds, and the result is low, 4.
    struct Case {
        std::int64_t value, low, high, expected;
    } cases[] = {{5, 0, 10, 5}, {-3, 0, 10, 0}, {11, 0, 10, 10}, {7, 4, 2, 4}, {min, -1, 1, -1}, {max, 0, max, max}};
    for (const Case& c : cases)
        EXPECT_EQ(Clamp(c.value, c.low, c.high), c.expected) << c.value << " in " << c.low << ".." << c.high;
    // Clamp must stay usable in constant expressions, or this line does not compile.
    static_assert(Clamp(3, 5, 9) == 5);
}

}  // namespace
}  // namespace tsl
