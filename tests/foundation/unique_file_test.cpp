// Unique file creation in real directories.
#include "foundation/unique_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "foundation/file_system.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

// Runs CreateUniqueFile in temporary directories and checks the name it picks, the file behind the
// handle and what is left on disk. Small helpers build the lists of existing names and read a
// directory back as a set, so comparisons do not depend on listing order. A free name is used as
// it is; otherwise "~" and a number go before the extension. A handle of 0 means failure.
std::set<std::string> Names(const test::TempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

// Both ends are included: first 10, last 130 and step 5 give 25 names. The step must be positive,
// or the loop never moves towards last.
std::vector<std::string> Numbered(const std::string& base, const std::string& extension, int first,
                                  int last, int step = 1)
{
    std::vector<std::string> names;
    for (int n = first; n <= last; n += step)
        names.push_back(base + "~" + std::to_string(n) + extension);
    return names;
}

std::vector<std::string> Plus(std::vector<std::string> names, std::vector<std::string> more)
{
    names.insert(names.end(), more.begin(), more.end());
    return names;
}

TEST(UniqueFileTest, TakesTheSmallestFreeNumber)
{
    struct Case {
        std::vector<std::string> existing;
        const char* name;
        const char* expected;
    };
    // The new stem may be as long as the old one or 8 characters, whichever is more, and letters
    // are cut to make the suffix fit. "document" has 8, so "~1" leaves "docume" and "~10" leaves
    // "docum", while "longfilename" keeps its total of 12. In the last row 1 and 3 end up in one
    // range, so 2 is passed over and 4 is taken.
    const Case cases[] = {
        {{}, "notes.txt", "notes.txt"},
        {{"notes.txt"}, "notes.txt", "notes~1.txt"},
        {{"notes.txt", "notes~1.txt"}, "notes.txt", "notes~2.txt"},
        {{"notes.txt", "notes~2.txt"}, "notes.txt", "notes~1.txt"},
        {{"notes.txt", "notes~1.txt", "notes~3.txt"}, "notes.txt", "notes~2.txt"},
        // Letter case counts; "~0", leading zeros and non-numbers are no numbers.
        {{"notes.txt", "NOTES~1.txt", "notes~1.TXT"}, "notes.txt", "notes~1.txt"},
        {{"notes.txt", "notes~01.txt", "notes~0.txt", "notes~x.txt"}, "notes.txt", "notes~1.txt"},
        // Where the suffix goes.
        {{"longfilename.txt"}, "longfilename.txt", "longfilena~1.txt"},
        {{"a.txt"}, "a.txt", "a~1.txt"},
        {{"abcdefg.txt"}, "abcdefg.txt", "abcdef~1.txt"},
        {{"document.txt"}, "document.txt", "docume~1.txt"},
        {{"Makefile"}, "Makefile", "Makefi~1"},
        {Plus({"document.txt"}, Numbered("docume", ".txt", 1, 9)), "document.txt", "docum~10.txt"},
        {Plus({"a.txt"}, Numbered("a", ".txt", 1, 9)), "a.txt", "a~10.txt"},
        // 27 ranges in use: past 20 the closest neighbours merge, here always
        // across the gap at 2, whatever order the directory lists them in.
        {Plus({"notes.txt", "notes~1.txt", "notes~3.txt"}, Numbered("notes", ".txt", 10, 130, 5)),
         "notes.txt", "notes~4.txt"},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        // Each file holds its own name, so one that was overwritten shows up in the reads below.
        for (const std::string& name : c.existing)
            dir.WriteFile(name, "old " + name);
        char output[kPathSize];
        FileHandle handle =
            CreateUniqueFile((dir / c.name).c_str(), output, sizeof output, nullptr);
        ASSERT_NE(handle, 0u) << c.expected;
        EXPECT_EQ(output, dir / c.expected);
        std::uint32_t written = 0;
        // Writing through the handle and reading back by name shows that both mean the same file.
        EXPECT_TRUE(file::Write(handle, "new", 3, &written));
        file::Close(handle);
        EXPECT_EQ(dir.ReadFile(c.expected), "new");
        for (const std::string& name : c.existing)
            EXPECT_EQ(dir.ReadFile(name), "old " + name);
        EXPECT_EQ(Names(dir).size(), c.existing.size() + 1);
    }
}

TEST(UniqueFileTest, TakesThePermissionBitsOfTheAttributeTemplate)
{
    test::TempDir dir;
    dir.WriteFile("model", "");
    fs::permissions(dir / "model", fs::perms::owner_read | fs::perms::owner_write |
                                       fs::perms::group_read);
    dir.WriteFile("x.sav", "");
    char output[kPathSize];
    // The same name is asked for twice: x.sav exists from the start, and the first round leaves
    // x~1.sav behind, so the second must move on to 2.
    for (const char* expected : {"x~1.sav", "x~2.sav"}) {
        FileHandle handle = CreateUniqueFile((dir / "x.sav").c_str(), output, sizeof output,
                                             (dir / "model").c_str());
        ASSERT_NE(handle, 0u);
        file::Close(handle);
        EXPECT_EQ(output, dir / expected);
        EXPECT_EQ(fs::status(output).permissions(), fs::status(dir / "model").permissions());
    }
}

TEST(UniqueFileTest, DefaultTemplateIsTempTmpInTheCurrentDirectory)
{
    test::TempDir dir;
    const fs::path previous = fs::current_path();
    // The current directory belongs to the whole process, so it is put back before the checks and
    // before the temporary directory goes out of scope.
    fs::current_path(dir.Path());
    char first[kPathSize] = "", second[kPathSize] = "";
    FileHandle a = CreateUniqueFile(nullptr, first, sizeof first, nullptr);
    FileHandle b = CreateUniqueFile(nullptr, second, sizeof second, nullptr);
    fs::current_path(previous);
    file::Close(a);
    file::Close(b);
    // The system may report the current directory by its real path, so symbolic links in
    // dir.Path() are resolved before comparing.
    EXPECT_EQ(fs::path(first), fs::canonical(dir.Path()) / "temp.tmp");
    EXPECT_EQ(fs::path(second), fs::canonical(dir.Path()) / "temp~1.tmp");
}

TEST(UniqueFileTest, FailsWithoutCreatingAnything)
{
    test::TempDir dir;
    dir.WriteFile("notes.txt", "");
    char output[kPathSize] = "keep";
    // No such directory.
    EXPECT_EQ(CreateUniqueFile((dir / "none/notes.txt").c_str(), output, sizeof output, nullptr),
              0u);
    // The name would not fit the output.
    const std::size_t fits = (dir / "notes.txt").size() + 1;
    // new.txt is two characters shorter than notes.txt and needs fits - 2 bytes, so fits - 5 is
    // three too few.
    EXPECT_EQ(CreateUniqueFile((dir / "new.txt").c_str(), output, fits - 5, nullptr), 0u);
    // The plain name would fit exactly, but it is taken, and notes~1.txt needs two bytes more.
    EXPECT_EQ(CreateUniqueFile((dir / "notes.txt").c_str(), output, fits, nullptr), 0u);
    EXPECT_EQ(Names(dir), std::set<std::string>{"notes.txt"});
    EXPECT_STREQ(output, "keep");
}

}  // namespace
}  // namespace tsl
