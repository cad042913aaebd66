// Bounded string helpers, keyword tables and byte counting.
#include "foundation/strings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tsl {
namespace {

// Exercises the string helpers on small inputs whose results can be counted by hand: appending and
// copying within a fixed size, comparing without letter case, looking up keywords, counting bytes
// and recognising hex digits. The first test carries one 8-byte buffer through its steps, and
// several appends start from what the step before left, so their order matters.
TEST(StringsTest, BoundedAppendCutsTerminatesAndNulFillsTheRest)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    buffer[0] = '\0';
    BoundedAppend(buffer, sizeof buffer, "abc");
    EXPECT_STREQ(buffer, "abc");
    for (std::size_t i = 3; i < sizeof buffer; ++i)
        EXPECT_EQ(buffer[i], '\0') << i;

    // Three bytes are in use and one is kept for the terminator, so four of the seven new letters
    // fit.
    BoundedAppend(buffer, sizeof buffer, "defghij");
    EXPECT_STREQ(buffer, "abcdefg");

    // A full buffer stays unchanged and terminated.
    BoundedAppend(buffer, sizeof buffer, "zz");
    EXPECT_STREQ(buffer, "abcdefg");

    // An unterminated buffer gets its last byte cut.
    std::memset(buffer, 'y', sizeof buffer);
    BoundedAppend(buffer, sizeof buffer, "q");
    EXPECT_EQ(std::string(buffer), "yyyyyyy");

    BoundedCopy(buffer, sizeof buffer, "hi");
    EXPECT_STREQ(buffer, "hi");
    AppendNumber(buffer, sizeof buffer, 18446744073709551615ull);
    EXPECT_STREQ(buffer, "hi18446");
    BoundedCopy(buffer, sizeof buffer, "");
    AppendNumber(buffer, sizeof buffer, 0);
    EXPECT_STREQ(buffer, "0");
}

TEST(StringsTest, PrefixAndComparisonIgnoreLetterCaseOnly)
{
    EXPECT_TRUE(StartsWithNoCase("ColorScheme", "colors"));
    EXPECT_TRUE(StartsWithNoCase("abc", ""));
    EXPECT_FALSE(StartsWithNoCase("ab", "abc"));
    // '[' and '{' are 0x20 apart, just like 'A' and 'a', so folding by that bit alone would
    // wrongly match them.
    EXPECT_FALSE(StartsWithNoCase("a[", "a{"));  // not letters: no folding
    EXPECT_EQ(CompareNoCase("Yes", "yES"), 0);
    EXPECT_LT(CompareNoCase("a", "B"), 0);
    EXPECT_GT(CompareNoCase("ab", "A"), 0);
}

TEST(StringsTest, KeywordTableLookup)
{
    // A null value takes the next value set further down: "yes" and "on" both reach the "1" of
    // "true".
    const Keyword table[] = {
        {"yes", nullptr}, {"on", nullptr}, {"true", "1"}, {"no", "0"}, {"odd", nullptr}, {nullptr, "default"},
    };
    struct Case {
        const char* name;
        const char* value;
    } cases[] = {
        {"YES", "1"}, {"On", "1"}, {"true", "1"}, {"no", "0"}, {"maybe", "default"}, {"", "default"},
        {"odd", "default"},  // a null value with no later value gives the end pair's
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LookUpKeyword(table, c.name), c.value) << c.name;

    const Keyword empty[] = {{nullptr, "none"}};
    EXPECT_STREQ(LookUpKeyword(empty, "x"), "none");
}

TEST(StringsTest, CountAndSkipOccurrences)
{
    const char text[] = "a\nbb\n\nccc";
    const std::size_t n = sizeof text - 1;
    EXPECT_EQ(CountByte(text, n, '\n'), 3u);
    EXPECT_EQ(CountByte(text, 0, '\n'), 0u);

    // The newlines are at 1, 4 and 5 of 9 bytes, so skipping two leaves 9 - 5 = 4. Asking for five
    // finds three and stops after the last, with 3 left.
    struct Case {
        std::size_t want, found, remaining;
    } cases[] = {
        {0, 0, 9}, {1, 1, 7}, {2, 2, 4}, {3, 3, 3}, {5, 3, 3},
    };
    for (const Case& c : cases) {
        std::size_t remaining = 99;
        EXPECT_EQ(SkipOccurrences(text, n, '\n', c.want, &remaining), c.found) << c.want;
        EXPECT_EQ(remaining, c.remaining) << c.want;
    }
}

TEST(StringsTest, HexDigits)
{
    for (char c : std::string("0123456789abcdefABCDEF"))
        EXPECT_TRUE(IsHexDigit(c)) << c;
    // The characters '/', ':', '@', 'G', '`' and 'g' sit directly beside a valid range, where a
    // bound that is off by one would show.
    for (char c : std::string("gG/:@`x "))
        EXPECT_FALSE(IsHexDigit(c)) << c;
}

}  // namespace
}  // namespace tsl
