// The dirty-line list: merging, ordering, the 25-range limit.
#include "windowed/dirty_lines.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

namespace tsl {
namespace {

// Feeds line ranges to DirtyLines and compares the list it keeps. Spans renders the list in index
// order as text such as [2,4)[10,13), so one string comparison checks order, bounds and count
// together. Add takes two inclusive line numbers in either order while the stored spans are
// half-open, so Add(5, 5) reads back as [5,6).
std::string Spans(const DirtyLines& lines)
{
    std::string text;
    for (std::size_t i = 0; i < lines.Count(); ++i) {
        const DirtySpan& s = lines.At(i);
        // An end of INT64_MAX has no line after it, so it is stored as it is and printed as max.
        text += "[" + std::to_string(s.start) + "," + (s.end == INT64_MAX ? std::string("max") : std::to_string(s.end)) + ")";
    }
    return text;
}

struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::int64_t>> adds;
    const char* expected;
};

TEST(DirtyLinesTest, AddsMergeIntoSortedDisjointRanges)
{
    const Case cases[] = {
        {"one line", {{5, 5}}, "[5,6)"},
        {"reversed ends", {{9, 4}}, "[4,10)"},
        {"to the end", {{7, INT64_MAX}}, "[7,max)"},
        {"before an existing one", {{10, 12}, {2, 3}}, "[2,4)[10,13)"},
        {"touching at the end joins", {{2, 3}, {4, 6}}, "[2,7)"},
        {"touching at the start joins", {{4, 6}, {2, 3}}, "[2,7)"},
        {"inside changes nothing", {{2, 9}, {4, 5}}, "[2,10)"},
        {"extends down", {{4, 6}, {1, 5}}, "[1,7)"},
        {"swallows following ranges", {{1, 1}, {4, 4}, {8, 8}, {20, 20}, {0, 9}}, "[0,10)[20,21)"},
        {"to the end swallows all below", {{3, 3}, {9, 9}, {2, INT64_MAX}}, "[2,max)"},
    };
    for (const Case& c : cases) {
        DirtyLines lines;
        for (const auto& [a, b] : c.adds)
            lines.Add(a, b);
        EXPECT_EQ(Spans(lines), c.expected) << c.name;
    }
}

TEST(DirtyLinesTest, TwentySixthRangeMergesTheLastTwoFirst)
{
    DirtyLines lines;
    // Builds [0,1), [10,11) and so on up to [240,241); the nine clean lines between neighbours
    // keep them from joining.
    for (std::int64_t i = 0; i < 25; ++i)
        lines.Add(i * 10, i * 10);
    ASSERT_EQ(lines.Count(), 25u);
    lines.Add(1000, 1000);
    ASSERT_EQ(lines.Count(), 25u);
    // The old last two (230 and 240) became one span covering the gap.
    EXPECT_EQ(lines.At(23).start, 230);
    EXPECT_EQ(lines.At(23).end, 241);
    EXPECT_EQ(lines.At(24).start, 1000);
    EXPECT_EQ(lines.At(24).end, 1001);
}

TEST(DirtyLinesTest, WholeWindowAndClear)
{
    DirtyLines lines;
    EXPECT_TRUE(lines.Empty());
    lines.AddAll();
    EXPECT_FALSE(lines.Empty());
    EXPECT_TRUE(lines.Whole());
    lines.Add(3, 4);  // the whole window covers it already
    // The whole window is a state beside the list: Count is 0 although Empty is false, so Whole
    // has to be asked before the spans are walked.
    EXPECT_EQ(lines.Count(), 0u);
    lines.Clear();
    EXPECT_TRUE(lines.Empty());
    EXPECT_FALSE(lines.Whole());
}

}  // namespace
}  // namespace tsl
