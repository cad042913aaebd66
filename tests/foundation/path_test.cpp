// Path splitting, normalising, joining, making absolute, the home directory
// and both wildcard matchers.
#include "foundation/path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>

#include "foundation/file_system.h"

namespace tsl {
namespace {

std::string Repeat(std::size_t n, char c) { return std::string(n, c); }

// The expected offsets are plain indexes into the path. root_length has to be 0 throughout, even
// for a rooted path, whose leading "/" is counted in directory_end instead.
TEST(PathTest, SplitFindsDirectoryEndAndExtension)
{
    struct Case {
        const char* path;
        bool rooted;
        std::size_t directory_end;
        const char* extension;
    };
    // directory_end lies just past the last "/": in "/dir/file.tar.gz" that slash has index 4, so
    // the value is 5 and the name starts there. Without a slash it is 0.
    const Case cases[] = {
        {"/dir/file.tar.gz", true, 5, ".gz"},
        {"/dir/README", true, 5, ""},
        {"/dir/.profile", true, 5, ""},
        {"x.config", false, 0, ""},  // the extension would be 7 characters
        {"a.1234", false, 0, ".1234"},  // 5 characters with the dot
        {"a.12345", false, 0, ""},
        {"/dir.d/file", true, 7, ""},  // a dot in the directory is no extension
        {"sub\\file.c", false, 0, ".c"},  // "\" is an ordinary character
        {"a/b.", false, 2, "."},
        {"a/..", false, 2, ""},
        {"...", false, 0, ""},
        {"/", true, 1, ""},
        {"", false, 0, ""},
    };
    for (const Case& c : cases) {
        PathParts parts{};
        ASSERT_TRUE(SplitPath(c.path, &parts)) << c.path;
        EXPECT_EQ(parts.root_length, 0u) << c.path;
        EXPECT_EQ(parts.rooted, c.rooted) << c.path;
        EXPECT_EQ(parts.directory_end, c.directory_end) << c.path;
        // extension_start is used as an offset into the path itself. A path without an extension
        // must give its full length, so that the text from there on is the empty string.
        EXPECT_EQ(std::string(c.path + parts.extension_start), c.extension) << c.path;
    }
}

TEST(PathTest, SplitRejectsPathsBeyondTheBuffer)
{
    PathParts parts{};
    // One slash and kPathSize - 2 letters make kPathSize - 1 characters, which with the
    // terminating zero fill a buffer exactly. One letter more has to be refused.
    std::string fits = "/" + Repeat(kPathSize - 2, 'a');
    EXPECT_TRUE(SplitPath(fits.c_str(), &parts));
    EXPECT_EQ(parts.directory_end, 1u);
    std::string too_long = "/" + Repeat(kPathSize - 1, 'a');
    EXPECT_FALSE(SplitPath(too_long.c_str(), &parts));
    EXPECT_FALSE(SplitPath(nullptr, &parts));
}

TEST(PathTest, NormaliseAppliesTheDotRules)
{
    struct Case {
        const char* path;
        const char* expected;
    };
    // A run of dots is a count of levels. In "a/..." the three dots go up two levels: one removes
    // "a", the other has nothing left to remove and stays as "..". In a rooted path such surplus
    // levels are dropped at "/".
    const Case cases[] = {
        {"a/./b//c", "a/b/c"},
        {"/../x", "/x"},
        {"a/../../b", "../b"},
        {".../x", ".../x"},
        {"../../x", ".../x"},  // unremovable levels collect in one prefix
        {"a/...", ".."},
        {"../a/..", ".."},
        {"a/b/.../c", "c"},  // n dots go up n - 1 levels
        {"/a/b/...", "/"},
        {"/a/b/../../../..", "/"},
        {"//a///b/", "/a/b"},
        {"./", ""},
        {"/", "/"},
        {"a\\b/../c", "c"},  // "a\b" is one component
        {"a/b../..x/.c", "a/b../..x/.c"},  // dots with other characters are names
    };
    for (const Case& c : cases) {
        char output[kPathSize];
        ASSERT_TRUE(NormalisePath(c.path, output, sizeof output)) << c.path;
        EXPECT_STREQ(output, c.expected) << c.path;
    }
}

TEST(PathTest, NormaliseIsBoundedAndLeavesTheOutputAloneOnFailure)
{
    char output[kPathSize];
    std::string fits = "/" + Repeat(kPathSize - 2, 'a');
    ASSERT_TRUE(NormalisePath(fits.c_str(), output, sizeof output));
    EXPECT_EQ(output, fits);

    // The marker text shows whether a refused call wrote anything, since even a partial result
    // would replace it.
    std::strcpy(output, "keep");
    std::string too_long = "/" + Repeat(kPathSize - 1, 'a');
    EXPECT_FALSE(NormalisePath(too_long.c_str(), output, sizeof output));
    // A bigger buffer does not lift the system's limit.
    char big[2 * kPathSize] = "keep";
    EXPECT_FALSE(NormalisePath(too_long.c_str(), big, sizeof big));
    EXPECT_STREQ(big, "keep");
    // The path must be shorter than the size, even when its result is not.
    EXPECT_FALSE(NormalisePath("a/../b", output, 4));
    // Three characters and the terminating zero just fill the four bytes. The refused call after
    // it must leave this "abc" in place, which is why the buffer is compared only at the end.
    EXPECT_TRUE(NormalisePath("abc", output, 4));
    EXPECT_FALSE(NormalisePath("abcd", output, 4));
    EXPECT_STREQ(output, "abc");

    // In place.
    char in_place[kPathSize] = "/x/./y/../z";
    // Source and destination are the same buffer here, so the result may not overwrite any input
    // that is still to be read.
    ASSERT_TRUE(NormalisePath(in_place, in_place, sizeof in_place));
    EXPECT_STREQ(in_place, "/x/z");
}

TEST(PathTest, JoinAddsOneSeparator)
{
    struct Case {
        const char* directory;
        const char* name;
        const char* expected;
    };
    // The table covers a slash on both sides, on one side and on neither. An empty directory adds
    // no separator, so "b" stays relative, while an empty name still gets one: "a" becomes "a/".
    const Case cases[] = {
        {"/a", "b", "/a/b"},   {"/a/", "b", "/a/b"},   {"", "b", "b"},
        {"", "/b", "/b"},      {"/a", "/b", "/a/b"},   {"/a/", "/b", "/a/b"},
        {"/a", "//b", "/a//b"},  // only one leading separator is skipped
        {"a", "", "a/"},
    };
    for (const Case& c : cases) {
        char output[kPathSize];
        ASSERT_TRUE(JoinPath(c.directory, c.name, output, sizeof output)) << c.directory;
        EXPECT_STREQ(output, c.expected) << c.directory << " + " << c.name;
    }

    char output[kPathSize] = "keep";
    // The directory has kPathSize - 100 characters. A separator and 98 more give kPathSize - 1,
    // the longest text that leaves room for the terminating zero; with 99 the join must fail and
    // keep the output.
    std::string directory = "/" + Repeat(kPathSize - 101, 'd');
    EXPECT_TRUE(JoinPath(directory.c_str(), Repeat(98, 'n').c_str(), output, sizeof output));
    EXPECT_EQ(std::strlen(output), kPathSize - 1);
    std::strcpy(output, "keep");
    EXPECT_FALSE(JoinPath(directory.c_str(), Repeat(99, 'n').c_str(), output, sizeof output));
    EXPECT_STREQ(output, "keep");
    // "/a/b" has four characters and so needs five bytes.
    EXPECT_FALSE(JoinPath("/a", "b", output, 4));
    EXPECT_TRUE(JoinPath("/a", "b", output, 5));
}

TEST(PathTest, MakeAbsoluteAgainstABase)
{
    struct Case {
        const char* base;
        const char* path;
        const char* expected;
    };
    // The base is normalised together with the path, as "/a/./b/.." with "f" shows. From "/a/b",
    // ".../x" goes up two levels and gives "/x"; "../../../x" asks for one level more than there
    // is and also ends at "/x".
    const Case cases[] = {
        {"/a/b", "../f", "/a/f"},
        {"/a/b", "/x/./y", "/x/y"},  // rooted: only normalised
        {"/a/b", "c//d/", "/a/b/c/d"},
        {"/a/b/", "", "/a/b"},
        {"/", "x", "/x"},
        {"/a/b", "../../../x", "/x"},
        {"/a/b", ".../x", "/x"},
        {"/a/b", "x/..", "/a/b"},
        {"/a/./b/..", "f", "/a/f"},
    };
    for (const Case& c : cases) {
        char output[kPathSize];
        ASSERT_TRUE(MakeAbsolutePath(c.base, c.path, output, sizeof output)) << c.path;
        EXPECT_STREQ(output, c.expected) << c.base << " + " << c.path;
    }
}

TEST(PathTest, MakeAbsoluteUsesTheCurrentDirectory)
{
    const std::string cwd = std::filesystem::current_path().string();
    // A current directory of "/" already ends in the separator, and adding another would make the
    // expected text "//f".
    const std::string prefix = cwd == "/" ? "/" : cwd + "/";
    char output[kPathSize];
    // A null base and an empty one both stand for the current directory.
    ASSERT_TRUE(MakeAbsolutePath(nullptr, "f", output, sizeof output));
    EXPECT_EQ(output, prefix + "f");
    ASSERT_TRUE(MakeAbsolutePath("", "./g", output, sizeof output));
    EXPECT_EQ(output, prefix + "g");
    // A relative base is itself taken from the current directory.
    ASSERT_TRUE(MakeAbsolutePath("rel", "f", output, sizeof output));
    EXPECT_EQ(output, prefix + "rel/f");
}

TEST(PathTest, MakeAbsoluteLimitsOnlyTheResult)
{
    // The joined path is longer than a buffer, the normalised one is not.
    std::string base = "/" + Repeat(100, 'a') + "/" + Repeat(kPathSize - 110, 'b');
    // The base has kPathSize - 8 characters, and joining adds a slash and 153 more, well past a
    // buffer. The ".." then removes the long second component, which leaves 252 characters.
    std::string path = "../" + Repeat(150, 'c');
    char output[kPathSize];
    ASSERT_TRUE(MakeAbsolutePath(base.c_str(), path.c_str(), output, sizeof output));
    EXPECT_EQ(output, "/" + Repeat(100, 'a') + "/" + Repeat(150, 'c'));

    std::string base2 = "/" + Repeat(kPathSize - 100, 'a');
    // base2 has kPathSize - 99 characters; a slash and 97 more make kPathSize - 1, which just
    // fits. With 98 the result itself is too long.
    ASSERT_TRUE(MakeAbsolutePath(base2.c_str(), Repeat(97, 'n').c_str(), output, sizeof output));
    EXPECT_EQ(std::strlen(output), kPathSize - 1);
    std::strcpy(output, "keep");
    EXPECT_FALSE(MakeAbsolutePath(base2.c_str(), Repeat(98, 'n').c_str(), output, sizeof output));
    EXPECT_STREQ(output, "keep");
    EXPECT_FALSE(MakeAbsolutePath("/a", "b", output, 4));
    // The seven characters of the input exceed the three bytes, but the result "/b" fits.
    // NormalisePath differs here: it refuses "a/../b" for a four-byte output.
    ASSERT_TRUE(MakeAbsolutePath(nullptr, "/a/../b", output, 3));
    EXPECT_STREQ(output, "/b");
}

// HOME belongs to the whole process, so the fixture saves it before each test and puts it back
// afterwards; otherwise a changed value would reach tests that run later in the same process.
class HomeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied into a string because the pointer from getenv may become invalid
        // once setenv changes the variable.
        if (const char* home = std::getenv("HOME"))
            saved_ = home;
    }
    void TearDown() override
    {
        if (saved_)
            setenv("HOME", saved_->c_str(), 1);
        else
            unsetenv("HOME");
    }
    // Without a value HOME was not set at all, and TearDown removes it again. That differs from a
    // HOME that was set but empty.
    std::optional<std::string> saved_;
};

TEST_F(HomeTest, HomeComesFromHomeNormalised)
{
    char output[kPathSize];
    setenv("HOME", "/home//u/./x/", 1);
    ASSERT_TRUE(HomeDirectory(output, sizeof output));
    EXPECT_STREQ(output, "/home/u/x");
    // "/home/u/x" needs ten bytes, so five are too few. An empty HOME and a missing one fail as
    // well; neither is taken as "/" or as the current directory.
    EXPECT_FALSE(HomeDirectory(output, 5));
    setenv("HOME", "", 1);
    EXPECT_FALSE(HomeDirectory(output, sizeof output));
    unsetenv("HOME");
    EXPECT_FALSE(HomeDirectory(output, sizeof output));
}

// A case asks whether at least one string fits both texts. A text without wildcards fits only
// itself, so matching a pattern against a plain name is the special case of this question.
struct MatchCase {
    const char* pattern;
    const char* name;
    bool match;
};

// Both arguments are treated alike, so every case must hold both ways round.
template <class Matcher>
void CheckBothWays(Matcher matcher, const MatchCase& c)
{
    EXPECT_EQ(matcher(c.pattern, c.name), c.match) << c.pattern << " ~ " << c.name;
    EXPECT_EQ(matcher(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

TEST(PathTest, NameMatcher)
{
    // Fifty "*a" against sixty letters match, as the stars can share the ten spare letters. The 25
    // "*a" with "*b" fail on a hundred letters for want of a "b", and simple backtracking would
    // try a huge number of ways to share them before giving up.
    std::string many_stars;
    for (int i = 0; i < 50; ++i)
        many_stars += "*a";
    const std::string sixty_a = Repeat(60, 'a');
    std::string stars_then_b;
    for (int i = 0; i < 25; ++i)
        stars_then_b += "*a";
    stars_then_b += "*b";
    const std::string hundred_a = Repeat(100, 'a');
    const std::string hundred_a_b = hundred_a + "b";

    // The table keeps c_str() pointers, so the strings built above must stay alive and unchanged
    // until the loop is done. For two patterns one common string decides: "notes~.txt" fits both
    // "notes*.txt" and "notes~*.txt", whereas "a*z" and "*m" demand different last letters.
    const MatchCase cases[] = {
        {"*.txt", "a.txt", true},
        {"*.txt", "a.TXT", false},  // letter case counts
        {"A.txt", "a.txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*", "", true},
        {"?", "", false},
        {"", "", true},
        {"", "a", false},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false},
        {"a*b", "a/b", true},  // a name has no separators to respect
        {"a\\*", "a\\b", true},
        {"a\\*", "ab", false},
        // Wildcards on both sides: can the two name the same string?
        {"a*", "*b", true},
        {"a*", "b*", false},
        {"notes*.txt", "notes~*.txt", true},
        {"*.c", "*.h", false},
        {"a?", "?b", true},
        {"??", "*", true},
        {"???", "a?", false},
        {"*x*", "*y*", true},
        {"a*z", "*m*", true},
        {"a*z", "*m", false},
        // Many stars: no limit on alternatives, no exponential time.
        {many_stars.c_str(), sixty_a.c_str(), true},
        {stars_then_b.c_str(), hundred_a.c_str(), false},
        {stars_then_b.c_str(), hundred_a_b.c_str(), true},
    };
    for (const MatchCase& c : cases)
        CheckBothWays(MatchName, c);
    // A null pattern is no match, not even a reason to read the name.
    EXPECT_FALSE(MatchName(nullptr, "a"));
}

TEST(PathTest, PathMatcher)
{
    const MatchCase cases[] = {
        {"/d/*.c", "/d/x.c", true},
        {"/d/*.c", "/d/e/x.c", false},  // "*" stays inside one level
        {"a?b", "a/b", false},
        {"/D/*.c", "/d/x.c", false},
        {"a/**/*.c", "a/x.c", true},  // no levels
        {"a/**/*.c", "a/b/c/x.c", true},
        {"a/**/*.c", "a/b/x.h", false},
        {"a/**/*.c", "ab/x.c", false},
        {"**/*.c", "x.c", true},
        {"**/*.c", "p/q/x.c", true},
        {"a/**/b", "a/b", true},
        {"a/**/b", "a/x/y/b", true},
        {"a/**/b", "a/xb", false},
        {"a**/b", "ax/b", true},  // "**" inside a name is an ordinary star
        {"a**/b", "ax/y/b", false},
        {"/d/**x", "/d/a/bx", false},
        // A trailing "**" covers everything below: a directory can hold matches.
        {"/d/sub/**", "/d/*/e/*.c", true},
        {"/d/sub/**", "/d/**/*.c", true},
        {"/d/sub/**", "/d/*.c", false},
        {"/d/sub/**", "/d/sub", false},
        {"src/**", "src/a/b", true},
        // Wildcards on both sides.
        {"/a/*/c", "/a/b/*", true},
        {"/a/**/x", "/a/*/y", false},
        {"/a/**/x", "/a/*/*/x", true},
    };
    for (const MatchCase& c : cases)
        CheckBothWays(MatchPath, c);
}

// Reference matchers by plain backtracking, for short inputs only.

// Can `p` (from i) and `n` (from j) name the same string? A star on either
// side either ends or takes one character of the other side; two stars
// facing each other need no more than that.
bool ReferenceName(const std::string& p, std::size_t i, const std::string& n, std::size_t j)
{
    // Both texts must be used up at the same moment.
    if (i == p.size() && j == n.size())
        return true;
    // Here the star ends and takes nothing more. Both stars get this chance before the check for a
    // used-up text, so trailing stars can match nothing.
    if (i < p.size() && p[i] == '*' && ReferenceName(p, i + 1, n, j))
        return true;
    if (j < n.size() && n[j] == '*' && ReferenceName(p, i, n, j + 1))
        return true;
    if (i == p.size() || j == n.size())
        return false;
    // The star takes one character of the other text and i stays, so it may take more. For "a*"
    // and "*b", the right star takes "a", the left one takes "b", and both fit "ab".
    if (p[i] == '*')
        return ReferenceName(p, i, n, j + 1);
    if (n[j] == '*')
        return ReferenceName(p, i + 1, n, j);
    // No star is left on either side at this point, so one character is compared with one, and a
    // "?" on either side fits whatever faces it.
    return (p[i] == '?' || n[j] == '?' || p[i] == n[j]) && ReferenceName(p, i + 1, n, j + 1);
}

// Does the path pattern `p` (from i) match the plain path `s` (from j)?
bool ReferencePath(const std::string& p, std::size_t i, const std::string& s, std::size_t j)
{
    if (i == p.size())
        return j == s.size();
    if (p[i] == '*') {
        std::size_t run = 1;
        // The whole run of stars is handled at once, so three or more act like two.
        while (i + run < p.size() && p[i + run] == '*')
            ++run;
        const bool component_start = i == 0 || p[i - 1] == '/';
        if (run >= 2 && component_start && i + run == p.size())
            return true;  // everything below
        // The previous test has dealt with a run at the end of the pattern, so there is a
        // character after the stars to look at.
        if (run >= 2 && component_start && p[i + run] == '/') {
            // Whole levels "name/", none included.
            if (ReferencePath(p, i + run + 1, s, j))
                return true;
            for (std::size_t k = j; k < s.size() && s[k] != '/'; ++k)
                if (k + 1 < s.size() && s[k + 1] == '/' && ReferencePath(p, i, s, k + 2))
                    return true;
            return false;
        }
        for (std::size_t k = j;; ++k) {
            if (ReferencePath(p, i + run, s, k))
                return true;
            if (k == s.size() || s[k] == '/')
                return false;
        }
    }
    // This check has to follow the star handling, because stars can still match when the path is
    // used up but other characters cannot.
    if (j == s.size())
        return false;
    if (p[i] == '?')
        return s[j] != '/' && ReferencePath(p, i + 1, s, j + 1);
    return p[i] == s[j] && ReferencePath(p, i + 1, s, j + 1);
}

// The length runs from 0 to max_length inclusive, so empty texts occur too. The standard fixes the
// numbers std::mt19937 yields for a seed, and taking remainders keeps the texts the same with each
// library; a failing round can thus be repeated.
std::string RandomText(std::mt19937& random, const char* alphabet, std::size_t max_length)
{
    const std::size_t letters = std::strlen(alphabet);
    std::string text(random() % (max_length + 1), ' ');
    for (char& c : text)
        c = alphabet[random() % letters];
    return text;
}

// The texts stay at six characters because the reference takes exponential time in the worst case.
// Both sides may contain wildcards.
TEST(PathTest, NameMatcherAgreesWithBacktracking)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 4000; ++round) {
        const std::string p = RandomText(random, "ab*?", 6);
        const std::string n = RandomText(random, "ab*?", 6);
        EXPECT_EQ(MatchName(p.c_str(), n.c_str()), ReferenceName(p, 0, n, 0)) << p << " ~ " << n;
    }
}

TEST(PathTest, PathMatcherAgreesWithBacktracking)
{
    std::mt19937 random(99);
    // Against plain paths: exactly the backtracking answer.
    for (int round = 0; round < 4000; ++round) {
        const std::string p = RandomText(random, "ab/*?", 8);
        // The plain paths may start or end with a slash or have several in a row, so empty levels
        // are compared as well.
        const std::string s = RandomText(random, "ab/", 7);
        EXPECT_EQ(MatchPath(p.c_str(), s.c_str()), ReferencePath(p, 0, s, 0)) << p << " ~ " << s;
    }
    // Two patterns: every plain path both match shows that they can meet.
    std::vector<std::string> paths{""};
    // The list grows while it is read: each path shorter than six characters adds its three
    // extensions at the end. Paths therefore stand in order of length, and the first one with six
    // characters ends the loop, with all 1093 paths of up to six characters present.
    for (std::size_t first = 0; paths[first].size() < 6; ++first)
        for (char c : {'a', 'b', '/'})
            paths.push_back(paths[first] + c);
    for (int round = 0; round < 300; ++round) {
        const std::string p = RandomText(random, "a/*?", 6);
        const std::string q = RandomText(random, "a/*?", 6);
        bool meet = false;
        for (const std::string& s : paths)
            if (ReferencePath(p, 0, s, 0) && ReferencePath(q, 0, s, 0)) {
                meet = true;
                break;
            }
        if (meet) {
            EXPECT_TRUE(MatchPath(p.c_str(), q.c_str())) << p << " ~ " << q;
        }
        // The order of the arguments may not matter, and this holds for pairs without a known
        // common path too.
        EXPECT_EQ(MatchPath(p.c_str(), q.c_str()), MatchPath(q.c_str(), p.c_str())) << p << " ~ " << q;
    }
}

// Random text through every operation: nothing may crash, overrun or break
// the shape of a normalised path.
TEST(PathTest, RandomInputKeepsThePathRules)
{
    std::mt19937 random(7);
    for (int round = 0; round < 3000; ++round) {
        // One round in ten allows up to 320 characters instead of 14. Operations may refuse an
        // input that is too long, so the checks below apply only after a success.
        const std::string path = RandomText(random, "ab./\\*?", round % 10 == 0 ? 320 : 14);
        const std::string other = RandomText(random, "ab./*?", 14);
        char output[kPathSize];
        PathParts parts{};
        if (SplitPath(path.c_str(), &parts)) {
            // The offsets must keep their order: the directory ends no later than the extension
            // starts, and that lies within the path or at its end.
            EXPECT_LE(parts.directory_end, parts.extension_start) << path;
            EXPECT_LE(parts.extension_start, path.size()) << path;
        }
        if (NormalisePath(path.c_str(), output, sizeof output)) {
            const std::string normal = output;
            EXPECT_EQ(normal.find("//"), std::string::npos) << path;
            // The added slashes let one search find a "." at the start, in the middle or at the
            // end: "a/." becomes "/a/./".
            EXPECT_EQ(("/" + normal + "/").find("/./"), std::string::npos) << path;
            // A normalised path must come out unchanged a second time. The first result was copied
            // because this call overwrites the buffer.
            ASSERT_TRUE(NormalisePath(normal.c_str(), output, sizeof output)) << path;
            EXPECT_EQ(output, normal) << path;
        }
        if (MakeAbsolutePath("/base/dir", path.c_str(), output, sizeof output)) {
            EXPECT_EQ(output[0], '/') << path;
            // No component of dots alone is left in an absolute path.
            const std::string absolute = std::string(output) + "/";
            // The slash appended above gives the last component an end, so find succeeds each
            // time. at starts at 1, behind the root.
            for (std::size_t at = 1, next; at < absolute.size(); at = next + 1) {
                next = absolute.find('/', at);
                // For the result "/" the text is "//" and the component between is empty, so it is
                // skipped. For a component "..", the first character that is no dot would be the
                // slash at next, and the check would fail.
                if (next > at) {
                    EXPECT_LT(absolute.find_first_not_of('.', at), next) << path;
                }
            }
        }
        char small[8];
        // The eight bytes hold at most seven characters, so joins both succeed and fail here, and
        // a success must have left room for the terminating zero.
        if (JoinPath(other.c_str(), path.c_str(), small, sizeof small)) {
            EXPECT_LT(std::strlen(small), sizeof small);
        }
        // The results are ignored on purpose: these calls only have to return on odd patterns, as
        // the answers are compared with the reference in the tests above.
        MatchName(path.c_str(), other.c_str());
        MatchPath(path.c_str(), other.c_str());
    }
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

// Names the user gives for files on disk: three or more dots are a name
// there, while "." and ".." stay steps.
TEST(PathTest, DotRunsAreNamesWhenAskedFor)
{
    // Each path is made absolute twice from the same base, once per reading. In "a/..../b" the
    // four dots go up three levels from "/home/u/work/a", which gives "/home/b"; read as a name,
    // they stay as a component.
    struct Case {
        const char* base;
        const char* path;
        const char* levels;  // the designed reading
        const char* names;
    } cases[] = {
        {"/home/u/work", ".../my.cfg", "/home/my.cfg", "/home/u/work/.../my.cfg"},
        {"/home/u/work", "a/..../b", "/home/b", "/home/u/work/a/..../b"},
        {"/home/u/work", "../x", "/home/u/x", "/home/u/x"},
        {"/home/u/work", "./x/./y", "/home/u/work/x/y", "/home/u/work/x/y"},
        {"/", "/a/.../...", "/", "/a/.../..."},
    };
    for (const Case& c : cases) {
        char out[kPathSize];
        ASSERT_TRUE(MakeAbsolutePath(c.base, c.path, out, sizeof out)) << c.path;
        EXPECT_STREQ(out, c.levels) << c.path;
        // Only the last argument differs from the call above, which shows that counting levels is
        // the default.
        ASSERT_TRUE(MakeAbsolutePath(c.base, c.path, out, sizeof out, DotRuns::kNames)) << c.path;
        EXPECT_STREQ(out, c.names) << c.path;
    }
}

}  // namespace
}  // namespace tsl
