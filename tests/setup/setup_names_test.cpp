// The installer's name validator and the escaping of desktop entries, sh
// launchers and XML, and the checksummed record names.
#include "setup/setup_names.h"

#include <gtest/gtest.h>

#include <string>

#include "config/config_store.h"

namespace tsl::setup {
namespace {

// Checks the text functions by comparing exact results, mostly from tables of input and expected
// output. One group decides whether a name from a configuration may be used as a path; the others
// escape text for desktop entries, sh and XML, derive record names from paths, and make control
// bytes visible. Limits are tested too: output that does not fit is refused or cut at a whole
// character or escape.
TEST(SetupNamesTest, ValidatorRefusesEverythingThatCouldLeaveItsFolder)
{
    struct Case {
        const char* name;
        NameKind kind;
        NameProblem expected;
    };
    // Paths are judged part by part: "a..b" is fine because the dots are inside a longer part,
    // while "..." consists of dots alone. A trailing slash leaves an empty last part, and
    // "dir.setup~old/x" shows that the staging suffix is refused in a folder name too. A backslash
    // is an ordinary character here.
    const Case cases[] = {
        {"tsl", NameKind::kRelativePath, NameProblem::kNone},
        {"doc/guide.txt", NameKind::kRelativePath, NameProblem::kNone},
        {".hidden", NameKind::kRelativePath, NameProblem::kNone},
        {"a..b", NameKind::kRelativePath, NameProblem::kNone},
        {"back\\slash", NameKind::kRelativePath, NameProblem::kNone},
        {"", NameKind::kRelativePath, NameProblem::kEmpty},
        {"/etc/passwd", NameKind::kRelativePath, NameProblem::kAbsolute},
        {"..", NameKind::kRelativePath, NameProblem::kDotsPart},
        {"a/../../b", NameKind::kRelativePath, NameProblem::kDotsPart},
        {"a/./b", NameKind::kRelativePath, NameProblem::kDotsPart},
        {"...", NameKind::kRelativePath, NameProblem::kDotsPart},
        {"a//b", NameKind::kRelativePath, NameProblem::kEmptyPart},
        {"a/", NameKind::kRelativePath, NameProblem::kEmptyPart},
        {"a\nb", NameKind::kRelativePath, NameProblem::kControl},
        {"a\x7f", NameKind::kRelativePath, NameProblem::kControl},
        {"tsl.setup~new", NameKind::kRelativePath, NameProblem::kStagingSuffix},
        {"dir.setup~old/x", NameKind::kRelativePath, NameProblem::kStagingSuffix},
        {"sub/link", NameKind::kSingleName, NameProblem::kSeparator},
        {"Hello World", NameKind::kSingleName, NameProblem::kNone},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CheckName(c.name, c.kind), c.expected) << c.name;
    // kPathSize characters leave no room for the terminator in a buffer of kPathSize, so this is
    // the shortest name that is too long.
    std::string long_name(kPathSize, 'a');
    EXPECT_EQ(CheckName(long_name.c_str(), NameKind::kRelativePath), NameProblem::kTooLong);
    EXPECT_TRUE(IsCleanAbsolutePath("/"));
    EXPECT_TRUE(IsCleanAbsolutePath("/opt/tsl"));
    EXPECT_FALSE(IsCleanAbsolutePath("/opt/../etc"));
    EXPECT_FALSE(IsCleanAbsolutePath("opt"));
}

TEST(SetupNamesTest, ExecArgumentsAreQuotedAndEscapedTwice)
{
    struct Case {
        const char* argument;
        const char* expected;  // the value as it stands in the file
    };
    // Quoting puts a backslash before a quote, dollar, backtick or backslash; the desktop file's
    // own string rule then doubles each backslash. So one backslash in a path becomes two, then
    // four. A percent sign is doubled instead, as it would otherwise start a field code.
    const Case cases[] = {
        {"/opt/tsl/tsl", "\"/opt/tsl/tsl\""},
        {"/opt/my editor/tsl", "\"/opt/my editor/tsl\""},
        {"/opt/a\"b", "\"/opt/a\\\\\"b\""},
        {"/opt/$HOME", "\"/opt/\\\\$HOME\""},
        {"/opt/`x`", "\"/opt/\\\\`x\\\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\\\\\slash\""},
        {"/opt/100%", "\"/opt/100%%\""},
        {"/opt/caf\xc3\xa9", "\"/opt/caf\xc3\xa9\""},
    };
    for (const Case& c : cases) {
        char out[kPathSize] = {};
        ASSERT_TRUE(AppendExecArgument(out, sizeof out, c.argument)) << c.argument;
        EXPECT_STREQ(out, c.expected) << c.argument;
    }
    // A byte that UTF-8 never uses, a line feed that would end the entry's line, and an overlong
    // encoding of a slash. A refusal must leave the text already in the buffer untouched.
    for (const char* bad : {"/opt/\xff", "/opt/a\nb", "/opt/\xc0\xaf"}) {
        char out[kPathSize] = "keep";
        EXPECT_FALSE(AppendExecArgument(out, sizeof out, bad));
        EXPECT_STREQ(out, "keep");
    }
    // The 12 characters need 15 bytes with quotes and terminator; with 8 available, not even the
    // opening quote may remain.
    char small[8] = {};
    EXPECT_FALSE(AppendExecArgument(small, sizeof small, "/opt/tsl/tsl"));
    EXPECT_STREQ(small, "");
}

TEST(SetupNamesTest, StringsShellAndXml)
{
    char out[kPathSize] = {};
    ASSERT_TRUE(AppendDesktopString(out, sizeof out, "a\\b c"));
    EXPECT_STREQ(out, "a\\\\b c");
    // The Append functions add to what the buffer holds, so it is emptied between cases.
    out[0] = '\0';
    ASSERT_TRUE(AppendShellQuoted(out, sizeof out, "/opt/it's here"));
    // Single quotes in sh cannot contain an apostrophe, so the quoting is closed, an escaped
    // apostrophe added, and the quoting reopened.
    EXPECT_STREQ(out, "'/opt/it'\\''s here'");
    out[0] = '\0';
    ASSERT_TRUE(AppendXmlText(out, sizeof out, "<a & 'b'>\""));
    EXPECT_STREQ(out, "&lt;a &amp; &apos;b&apos;&gt;&quot;");
    out[0] = '\0';
    ASSERT_TRUE(MakeIdPart("My Tools/1.0", out, sizeof out));
    EXPECT_STREQ(out, "My_Tools_1.0");
}

TEST(SetupNamesTest, UniquePathNameUsesTheExactPathAndKeepsItsEnd)
{
    char a[60];
    char b[60];
    ASSERT_TRUE(UniquePathName("/opt/tsl/uninstal", a, sizeof a));
    ASSERT_TRUE(UniquePathName("/opt/TSL/uninstal", b, sizeof b));
    EXPECT_STRNE(a, b);  // names on disk differ by case, so do their records
    char expected[60];
    // The checksum covers the 17 characters of the path without the terminator. One underscore
    // separates it from the path, and the second one is the path's leading slash.
    std::snprintf(expected, sizeof expected, "0x%08X__opt_tsl_uninstal",
                  static_cast<unsigned>(Crc32("/opt/tsl/uninstal", 17)));
    EXPECT_STREQ(a, expected);
    // The path has 106 characters, but 59 fit: 11 for the checksum and its underscore, 48 for the
    // path's end. Those 48 are 33 times x and the last 15 characters, in which slash, space and
    // colon become underscores.
    std::string path = "/home/user/" + std::string(80, 'x') + "/a b:c/uninstal";
    ASSERT_TRUE(UniquePathName(path.c_str(), a, sizeof a));
    EXPECT_EQ(std::string(a).size(), 59u);
    EXPECT_EQ(std::string(a).substr(11), path.substr(path.size() - 48).replace(48 - 15, 15, "_a_b_c_uninstal"));
}

TEST(SetupNamesTest, MakeVisibleShowsControlBytesAndCutsWhole)
{
    struct Case {
        const char* text;
        std::size_t size;
        const char* expected;
    };
    // Tab and line feed pass through, while other control bytes become a four-character escape.
    // For "ab\x01", 2 + 4 + 1 for the terminator makes 7, one more than the size of 6.
    const Case cases[] = {
        {"plain\ttext\n", 64, "plain\ttext\n"},
        {"esc\x1b]0;x\x07.", 64, "esc\\x1B]0;x\\x07."},
        {"del\x7f", 64, "del\\x7F"},
        {"ab\x01", 6, "ab"},  // the escape does not fit: nothing of it is written
        {"abcdef", 4, "abc"},
    };
    for (const Case& c : cases) {
        // Left uninitialised, so the comparison also depends on MakeVisible writing the
        // terminator; c.size, not the array's size, sets the limit.
        char output[64];
        MakeVisible(c.text, output, c.size);
        EXPECT_STREQ(output, c.expected) << c.text;
    }
}

}  // namespace
}  // namespace tsl::setup
