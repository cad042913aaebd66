// The dialogs' meaning shared by the front ends: Goto Line reading, and the
// texts of Getting Started and About.
#include "editor/dialog_models.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "config/startup.h"

namespace tsl {
namespace {

TEST(GotoLineOfTest, ReadsDigitsOnlySaturating)
{
    struct Case {
        const char* text;
        std::uint64_t line;
    };
    const Case cases[] = {
        {"", 0}, {"0", 0}, {"1", 0}, {"2", 1}, {" 42 ", 41},
        {"9223372036854775807", kGotoLineMax - 1},
        {"99999999999999999999999999", kGotoLineMax - 1},  // saturates below the core's limit
        {"-5", 0}, {"0x10", 0}, {"12ab", 0}, {"1 2", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GotoLineOf(c.text).Get(), c.line) << c.text;
}

TEST(GotoLine, FieldNumbersBecomeLinesFromZero)
{
    struct Case {
        std::uint64_t number;
        std::uint64_t line;
    } cases[] = {{0, 0}, {1, 0}, {2, 1}, {~std::uint64_t{0}, kGotoLineMax - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GotoLineOf(c.number).Get(), c.line) << c.number;
}

TEST(LastFolderOfTest, TheFolderIsCutToTheBuffer)
{
    struct Case {
        const char* name;
        std::size_t size;
        bool taken;
        const char* folder;  // after the call; "old" when untouched
    } cases[] = {
        {"/a/b/c.txt", 20, true, "/a/b"},
        {"/a/b/c.txt", 3, true, "/a"},  // cut to size - 1
        {"/x*/y", 20, true, "/"},  // the folder before the wildcard: the root
        {"name", 20, false, "old"},
        {"", 20, false, "old"},
        {nullptr, 20, false, "old"},
    };
    for (const Case& c : cases) {
        char folder[20] = "old";
        EXPECT_EQ(LastFolderOf(c.name, folder, c.size), c.taken) << (c.name ? c.name : "(null)");
        EXPECT_STREQ(folder, c.folder) << (c.name ? c.name : "(null)");
    }
}

TEST(DialogTexts, GettingStartedNamesTheReadmeAsInstalled)
{
    // setup installs README.md beside the program; there is no readme.txt.
    const std::string text = kGettingStartedText;
    EXPECT_NE(text.find("\"README.md\""), std::string::npos) << text;
    EXPECT_EQ(text.find("readme.txt"), std::string::npos) << text;
}

TEST(DialogTexts, AboutShowsTheStartUpBanner)
{
    SetBanner("tsl 9.9 test banner");
    EXPECT_STREQ(AboutText(), "tsl 9.9 test banner");
    SetBanner(nullptr);
    EXPECT_STREQ(AboutText(), Title());
}

}  // namespace
}  // namespace tsl
