// ConfigStore on real files: lookup rules, changes in place, saving byte for
// byte, the size limit, reloading, listing and definitions.
#include "config/config_store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config/config_value.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"
#include "tests/config/name_lists.h"

namespace tsl {
namespace {

namespace fs = std::filesystem;

// Runs ConfigStore against real files in a temporary directory and compares its text and the bytes
// on disk with exact expectations. Open writes t.cfg and then opens it, Text shows the store's
// memory and Disk shows what was saved, so a test can tell a pending change from a stored one.
// Tables of cases give a state before, one operation and the state after, with a fresh store for
// each case. Tests of reloading and saving depend on the order of writes to the file and calls to
// the store, and some set the file's write time by hand. The tests after the fixture's own make
// their own directories.
class ConfigStoreTest : public ::testing::Test {
protected:
    std::string Path() const { return dir_ / "t.cfg"; }
    // Replaces t.cfg on each call, so a loop over cases starts every round from the given
    // contents.
    Ref<ConfigStore> Open(const std::string& contents, StoreOpen mode = StoreOpen::kReadWrite)
    {
        dir_.WriteFile("t.cfg", contents);
        return ConfigStore::Open(Path().c_str(), mode);
    }
    std::string Disk() const { return dir_.ReadFile("t.cfg"); }
    static std::string Text(ConfigStore* store) { return std::string(store->Text(), store->TextSize()); }
    // Puts the file's write time an hour back, so that any rewrite shows.
    fs::file_time_type AgeFile() const
    {
        auto old = fs::last_write_time(Path()) - std::chrono::hours(1);
        fs::last_write_time(Path(), old);
        return old;
    }
    static std::vector<std::string> Names(NameList* list) { return test::Names(list); }

    test::TempDir dir_;
};

TEST_F(ConfigStoreTest, FindsValuesByTheFileRules)
{
    struct Case {
        const char* text;
        // Null and "" both mean the unnamed section, which a "[]" header enters again. Names are
        // compared without case but with their blanks: "S " does not find [S], while " s " finds [
        // S ].
        const char* section;
        // Blanks around a key do not count, so " k " finds "k=v". An empty or null key finds
        // nothing, even on a line such as "=v".
        const char* key;
        // Chooses among lines with the same key by their value, ignoring case: ".h" passes over
        // ".c" and takes ".H". With a leading "=" the value has to begin with the rest, so "=.h"
        // passes over "x.h" and takes ".h2".
        const char* match;
        const char* value;  // null: not found
    } cases[] = {
        {"# a=1\r\n; b=2\r\n   #c=3\r\n", nullptr, "a", nullptr, nullptr},
        {"# a=1\r\n; b=2\r\n   #c=3\r\n", nullptr, "c", nullptr, nullptr},
        {"  Key  =  some value  \r\n", nullptr, "key", nullptr, "some value"},
        {"k=v\r", nullptr, "k", nullptr, "v"},
        {"k=v", nullptr, " k ", nullptr, "v"},
        {"k=\" spaced \"\r\n", nullptr, "k", nullptr, " spaced "},
        {"k=\"\r\n", nullptr, "k", nullptr, "\""},
        {"k=\"\"\r\n", nullptr, "k", nullptr, ""},
        {"k=\"a\"b\"\r\n", nullptr, "k", nullptr, "a\"b"},
        {"k=a ; not a comment\r\n", nullptr, "k", nullptr, "a ; not a comment"},
        {"k=a=b\r\n", nullptr, "k", nullptr, "a=b"},
        {"bare\r\n", nullptr, "bare", nullptr, ""},
        {"=v\r\n", nullptr, "", nullptr, nullptr},
        {"=v\r\n", nullptr, nullptr, nullptr, nullptr},
        {"k=1\r\nk=2\r\n", nullptr, "k", nullptr, "1"},
        {"[S]\r\nk=1\r\n", "s", "k", nullptr, "1"},
        {"[S]\r\nk=1\r\n", "S ", "k", nullptr, nullptr},
        {"[ S ]\r\nk=1\r\n", " s ", "k", nullptr, "1"},
        {"[abc\r\nk=1\r\n", "abc", "k", nullptr, "1"},
        {"[a]rest\r\nk=1\r\n", "a", "k", nullptr, "1"},
        {"[s]\r\nk=1\r\n", nullptr, "k", nullptr, nullptr},
        {"[s]\r\nk=1\r\n", "", "k", nullptr, nullptr},
        {"k=0\r\n[s]\r\nk=1\r\n", "s", "k", nullptr, "1"},
        {"[s]\r\nk=1\r\n[]\r\nk=2\r\n", nullptr, "k", nullptr, "2"},
        {"[s]\r\na=1\r\n[t]\r\nb=2\r\n[S]\r\nb=3\r\n", "s", "b", nullptr, "3"},
        {"e=.c\r\ne=.H\r\n", nullptr, "e", ".h", ".H"},
        {"e=x.h\r\ne=.h2\r\n", nullptr, "e", "=.h", ".h2"},
        {"e=.c\r\n", nullptr, "e", ".h", nullptr},
        {"e\r\n", nullptr, "e", "x", nullptr},
        {"", nullptr, "k", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto store = Open(c.text);
        ASSERT_TRUE(store) << c.text;
        // The preset text shows that a miss leaves the caller's buffer alone.
        char value[64] = "untouched";
        bool found = store->GetString(c.section, c.key, c.match, value, sizeof value);
        EXPECT_EQ(found, c.value != nullptr) << c.text;
        EXPECT_STREQ(value, c.value ? c.value : "untouched") << c.text;
        // A null buffer of size 0 asks only whether the key exists, and must agree with the full
        // lookup.
        EXPECT_EQ(store->GetString(c.section, c.key, c.match, nullptr, 0), found) << c.text;
    }

    auto store = Open("k=hello\r\n");
    char small[3];
    EXPECT_TRUE(store->GetString(nullptr, "k", nullptr, small, sizeof small));
    // Three bytes hold two characters and the terminator. A cut value still counts as found.
    EXPECT_STREQ(small, "he");
}

TEST_F(ConfigStoreTest, SetStringChangesOnlyItsLine)
{
    // A replaced line is written anew as key=value in the caller's spelling, but keeps its own
    // line end: "  Key = old  \r\n" set through "key" becomes "key=new\r\n".
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        // When no line has a matching value, a line is added: ".h" on a file with only "Ext=.c"
        // gives a second ext line.
        const char* match;
        // Null and empty values are both written as the bare key without "=", which reads back as
        // an empty value.
        const char* value;
        // A new section starts with a line end. After "a=1\r\n" this makes a blank line before
        // [t]; after "a=1" it only finishes that line, so no blank line appears.
        const char* after;
    } cases[] = {
        {"", nullptr, "a", nullptr, "1", "a=1\n"},
        {"# head\r\n  Key = old  \r\n\tother = 1 \n", nullptr, "key", nullptr, "new",
         "# head\r\nkey=new\r\n\tother = 1 \n"},
        {"a=1\na=2\n", nullptr, "a", nullptr, "3", "a=3\na=2\n"},
        {"a=1\nb=2\n", nullptr, "b", nullptr, "3", "a=1\nb=3\n"},
        {"flag\r\n", nullptr, "flag", nullptr, "1", "flag=1\r\n"},
        {"k=1\r\n", nullptr, "k", nullptr, "", "k\r\n"},
        {"k=1\r\n", nullptr, "k", nullptr, nullptr, "k\r\n"},
        {"", nullptr, "  spaced key \t", nullptr, "v", "spaced key=v\n"},
        {"Ext=.c\r\nExt=.h\r\n", nullptr, "ext", ".h", ".hpp", "Ext=.c\r\next=.hpp\r\n"},
        {"Ext=.c\r\n", nullptr, "ext", ".h", ".h", "Ext=.c\r\next=.h\r\n"},
        // A new key goes after the section's last non-blank line.
        {"[s]\r\na=1\r\n\r\n\r\n[t]\r\n", "s", "b", nullptr, "2", "[s]\r\na=1\r\nb=2\r\n\r\n\r\n[t]\r\n"},
        {"[s]\r\na=1\r\n# note\r\n  \r\n[t]\r\n", "S", "b", nullptr, "2",
         "[s]\r\na=1\r\n# note\r\nb=2\r\n  \r\n[t]\r\n"},
        {"[s]\r\na=1 \t\r\n", "s", "b", nullptr, "2", "[s]\r\na=1 \t\r\nb=2\r\n"},
        {"[s]\na=1", "s", "b", nullptr, "2", "[s]\na=1\nb=2\n"},
        {"[s]", "s", "a", nullptr, "1", "[s]\na=1\n"},
        {"[s]\r\n", "s", "a", nullptr, "1", "[s]\r\na=1\r\n"},
        // ... in the first occurrence of a repeated section.
        {"[s]\r\na=1\r\n[t]\r\n[s]\r\nb=1\r\n", "s", "c", nullptr, "3",
         "[s]\r\na=1\r\nc=3\r\n[t]\r\n[s]\r\nb=1\r\n"},
        {"[s]\r\na=1\r\n[t]\r\n[s]\r\nb=1\r\n", "s", "b", nullptr, "2", "[s]\r\na=1\r\n[t]\r\n[s]\r\nb=2\r\n"},
        {"[s]\r\na=1\r\n[t]\r\n[s]\r\nb=1\r\n[u]\r\n", "s", "c", nullptr, "3",
         "[s]\r\na=1\r\nc=3\r\n[t]\r\n[s]\r\nb=1\r\n[u]\r\n"},
        // The unnamed section ends at the first header.
        {"[s]\r\nx=1\r\n", nullptr, "a", nullptr, "1", "a=1\r\n[s]\r\nx=1\r\n"},
        {"\r\n\r\n[s]\r\n", nullptr, "a", nullptr, "1", "a=1\r\n\r\n\r\n[s]\r\n"},
        {"x=1\r\n\r\n[s]\r\n", nullptr, "a", nullptr, "1", "x=1\r\na=1\r\n\r\n[s]\r\n"},
        // A new section is appended after a line end.
        {"a=1\r\n", "t", "b", nullptr, "2", "a=1\r\n\r\n[t]\r\nb=2\r\n"},
        {"a=1", "t", "b", nullptr, "2", "a=1\n[t]\nb=2\n"},
        {"", "t", "b", nullptr, "2", "\n[t]\nb=2\n"},
        // Values that would lose their ends are quoted.
        {"", nullptr, "k", nullptr, " lead", "k=\" lead\"\n"},
        {"", nullptr, "k", nullptr, "trail\t", "k=\"trail\t\"\n"},
        {"", nullptr, "k", nullptr, "\"open", "k=\"\"open\"\n"},
        {"", nullptr, "k", nullptr, "\"both\"", "k=\"\"both\"\"\n"},
        {"", nullptr, "k", nullptr, "in\"side", "k=in\"side\n"},
    };
    for (const Case& c : cases) {
        auto store = Open(c.before);
        ASSERT_TRUE(store) << c.before;
        EXPECT_TRUE(store->SetString(c.section, c.key, c.match, c.value)) << c.before;
        EXPECT_EQ(Text(store.Get()), c.after) << c.before;
        // Text is compared before the save and the disk after it, which shows that saving adds and
        // converts nothing.
        EXPECT_TRUE(store->Save());
        EXPECT_EQ(Disk(), c.after) << c.before;
    }
}

TEST_F(ConfigStoreTest, ValuesReadBackAsWritten)
{
    auto store = Open("");
    // Reading strips one pair of quotes, so a value that begins with a quote or has blanks at its
    // ends is stored inside an extra pair. A lone CR, as in "x\ry", is part of the value and does
    // not end the line.
    for (const char* value : {" lead", "trail ", "\"", "\"open", "close\"", "\"both\"", " \" ", "", "a\"b", "x\ry"}) {
        ASSERT_TRUE(store->SetString("s", "k", nullptr, value)) << value;
        char back[64];
        ASSERT_TRUE(store->GetString("s", "k", nullptr, back, sizeof back));
        EXPECT_STREQ(back, value);
    }
}

TEST_F(ConfigStoreTest, RefusesChangesThatWouldNotReadBack)
{
    // Each entry would be read as something else: "#k" and ";k" as comments, "[k" as a header,
    // "a=b" as key a. A line feed would split the line, and "a]b" would end the section name after
    // a.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {nullptr, "", "v"},  {nullptr, nullptr, "v"}, {nullptr, "  ", "v"}, {nullptr, "#k", "v"},
        {nullptr, ";k", "v"}, {nullptr, "[k", "v"},   {nullptr, "a=b", "v"}, {nullptr, "a\nb", "v"},
        {nullptr, "k", "two\nlines"}, {"a]b", "k", "v"}, {"a\nb", "k", "v"},
    };
    const char* before = "# keep\r\nk=1\r\n";
    for (const Case& c : cases) {
        auto store = Open(before);
        EXPECT_FALSE(store->SetString(c.section, c.key, nullptr, c.value)) << c.key;
        // The refusal comes before the text is touched, so no change is left pending.
        EXPECT_FALSE(store->IsModified());
        EXPECT_EQ(Text(store.Get()), before);
    }
}

TEST_F(ConfigStoreTest, DeleteRemovesTheWholeLine)
{
    // The line end goes with the line. When the last line has none, as in "a=1\r\nb=2", deleting b
    // leaves the line end of a in place.
    struct Case {
        const char* before;
        const char* section;
        const char* key;
        const char* match;
        const char* after;  // null: nothing found
    } cases[] = {
        {"a=1\r\nb=2\r\n", nullptr, "a", nullptr, "b=2\r\n"},
        {"a=1\r\nb=2", nullptr, "b", nullptr, "a=1\r\n"},
        {"e=.c\ne=.h\n", nullptr, "e", ".h", "e=.c\n"},
        {"a=1\r\n[s]\r\na=2\r\n", "s", "A", nullptr, "a=1\r\n[s]\r\n"},
        {"a=1\r\n", "s", "a", nullptr, nullptr},
        {"# a=1\r\n", nullptr, "a", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        auto store = Open(c.before);
        // The result, the text and the modified flag have to agree: a delete that finds nothing
        // leaves no pending change.
        EXPECT_EQ(store->Delete(c.section, c.key, c.match), c.after != nullptr) << c.before;
        EXPECT_EQ(Text(store.Get()), c.after ? c.after : c.before);
        EXPECT_EQ(store->IsModified(), c.after != nullptr);
    }
}

TEST_F(ConfigStoreTest, NumbersKeepTheirWrittenStyle)
{
    // The old value sets the style of the new one. The pairs yes/no, on/off and true/false are
    // kept for 0 and 1, and hexadecimal is kept in the 0x form, even from "10h". A 2 does not fit
    // "yes" and is written in decimal.
    struct Case {
        const char* before;
        int width;
        // Passed as 64 bits and reduced to the width: 0x1FF as kWidthU8 gives 255, 0xFF as
        // kWidthS8 gives -1, and 5 as kWidthBool gives 1. Width 3 leaves 0x123456789 whole.
        std::uint64_t value;
        const char* after;
    } cases[] = {
        {"k=yes\r\n", kWidthBool, 0, "k=no\r\n"},
        {"k=no\r\n", kWidthBool, 1, "k=yes\r\n"},
        {"k=Y\r\n", kWidthU32, 0, "k=no\r\n"},
        {"k=on\r\n", kWidthBool, 0, "k=off\r\n"},
        {"k=off\r\n", kWidthBool, 1, "k=on\r\n"},
        {"k=True\r\n", kWidthBool, 0, "k=false\r\n"},
        {"k=0x10\r\n", kWidthU32, 255, "k=0xFF\r\n"},
        {"k=10h\r\n", kWidthU32, 255, "k=0xFF\r\n"},
        {"k=-0x10\r\n", kWidthU32, 255, "k=0xFF\r\n"},
        {"k=-3\r\n", kWidthU32, 5, "k=5\r\n"},
        {"k=3\r\n", kWidthS32, static_cast<std::uint64_t>(-7), "k=-7\r\n"},
        {"k=-3\r\n", kWidthU64, ~0ull, "k=18446744073709551615\r\n"},  // the old sign is not kept
        {"k=yes\r\n", kWidthU32, 2, "k=2\r\n"},
        {"", kWidthU32, 12, "k=12\n"},
        {"", kWidthBool, 5, "k=1\n"},
        {"", kWidthS8, 0xFF, "k=-1\n"},
        {"", kWidthU8, 0x1FF, "k=255\n"},
        {"", kWidthU32, static_cast<std::uint64_t>(-1), "k=4294967295\n"},
        {"", 3, 0x123456789ull, "k=4886718345\n"},
    };
    for (const Case& c : cases) {
        auto store = Open(c.before);
        EXPECT_TRUE(store->SetNumber(nullptr, "k", c.width, c.value)) << c.before << " " << c.value;
        EXPECT_EQ(Text(store.Get()), c.after) << c.before << " " << c.value;
    }
}

TEST_F(ConfigStoreTest, GetNumberParsesAndStoresByWidth)
{
    auto store = Open("a=0x1F\r\nb=1Fh\r\nc=31\r\nd=-5\r\ne=nope\r\nf=Yesterday\r\ng=12abc\r\n");
    // The prefix 0x, the suffix h and plain decimal are three spellings of 31.
    for (const char* key : {"a", "b", "c"}) {
        std::uint32_t value = 0;
        EXPECT_TRUE(store->GetNumber(nullptr, key, kWidthU32, &value));
        EXPECT_EQ(value, 31u) << key;
    }
    std::int32_t negative = 0;
    EXPECT_TRUE(store->GetNumber(nullptr, "d", kWidthS32, &negative));
    EXPECT_EQ(negative, -5);
    // Starts at 7, so that the 0 read from "nope" proves a write. Words are judged by how they
    // begin: "nope" counts as no and "Yesterday" as yes.
    std::uint8_t flag = 7;
    EXPECT_TRUE(store->GetNumber(nullptr, "e", kWidthBool, &flag));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(store->GetNumber(nullptr, "f", kWidthBool, &flag));
    EXPECT_EQ(flag, 1);
    std::uint64_t wide = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12.
    EXPECT_TRUE(store->GetNumber(nullptr, "g", kWidthU64, &wide));
    EXPECT_EQ(wide, 12u);

    std::uint32_t untouched = 99;
    EXPECT_FALSE(store->GetNumber(nullptr, "missing", kWidthU32, &untouched));
    // The key exists, but a width of 12 is refused before anything is stored.
    EXPECT_FALSE(store->GetNumber(nullptr, "c", 12, &untouched));
    EXPECT_EQ(untouched, 99u);
    // Without a target the call only tells whether the number can be read.
    EXPECT_TRUE(store->GetNumber(nullptr, "c", kWidthU32, nullptr));
}

TEST_F(ConfigStoreTest, SaveKeepsEveryUntouchedByte)
{
    // Line ends are mixed and the last line has none, so a save that evened them out would show in
    // the comparison below.
    const std::string before =
        "; settings\r\n"
        "TabSize = 4\t# four\r\n"
        "\r\n"
        "[cpp]\n"
        "  Name=\" padded \"\n"
        "Ext=.c\r\n"
        "Ext=.h\r\n"
        "   \r\n"
        "[text]\r\n"
        "LineFeed=unix";
    auto store = Open(before);
    ASSERT_TRUE(store->SetString("CPP", "Ext", ".h", ".hpp"));
    // The section's last line has no line end. It is finished first and the new line follows, both
    // with CRLF, as the first line of the file has it.
    ASSERT_TRUE(store->SetNumber("text", "Wrap", kWidthU32, 72));
    ASSERT_TRUE(store->Save());
    EXPECT_FALSE(store->IsModified());
    EXPECT_EQ(Disk(),
              "; settings\r\n"
              "TabSize = 4\t# four\r\n"
              "\r\n"
              "[cpp]\n"
              "  Name=\" padded \"\n"
              "Ext=.c\r\n"
              "Ext=.hpp\r\n"
              "   \r\n"
              "[text]\r\n"
              "LineFeed=unix\r\n"
              "Wrap=72\r\n");

    // A shorter text cuts the file.
    ASSERT_TRUE(store->Delete("text", "Wrap", nullptr));
    // This empties the section, yet its header stays: the last eight bytes are the six of "[text]"
    // and its CRLF.
    ASSERT_TRUE(store->Delete("text", "LineFeed", nullptr));
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(Disk(), Text(store.Get()));
    EXPECT_EQ(Disk().substr(Disk().size() - 8), "[text]\r\n");
}

TEST_F(ConfigStoreTest, ChangesThatCancelOutLeaveTheFileUntouched)
{
    struct Case {
        const char* name;
        void (*changes)(ConfigStore*);
        // Depends on the final text, not on the number of changes. Deleting b leaves the [new]
        // header behind, so that case rewrites the file; z is the last line, so adding it again
        // restores the same bytes.
        bool rewritten;
    } cases[] = {
        {"set back", [](ConfigStore* s) { s->SetString(nullptr, "a", nullptr, "2"); s->SetString(nullptr, "a", nullptr, "1"); }, false},
        {"add and delete", [](ConfigStore* s) { s->SetString("new", "b", nullptr, "x"); s->Delete("new", "b", nullptr); }, true},
        {"delete and re-add", [](ConfigStore* s) { s->Delete(nullptr, "z", nullptr); s->SetString(nullptr, "z", nullptr, "9"); }, false},
        {"a real change", [](ConfigStore* s) { s->SetString(nullptr, "a", nullptr, "2"); }, true},
    };
    for (const Case& c : cases) {
        const std::string before = "a=1\r\nz=9\r\n";
        auto store = Open(before);
        auto old_time = AgeFile();
        c.changes(store.Get());
        // The flag records that changes were made, even if they cancel out. Only Save compares the
        // text with what the file holds.
        EXPECT_TRUE(store->IsModified()) << c.name;
        EXPECT_TRUE(store->Save()) << c.name;
        EXPECT_FALSE(store->IsModified()) << c.name;
        // The file was aged by an hour beforehand, so a different time means that it was written,
        // even with equal bytes.
        EXPECT_EQ(fs::last_write_time(Path()) != old_time, c.rewritten) << c.name;
        if (!c.rewritten) {
            EXPECT_EQ(Disk(), before) << c.name;
        }
    }
}

TEST_F(ConfigStoreTest, SizeLimitRefusesFilesAndChangesThatReachIt)
{
    // "k=1\r\n" and a comment that brings the file to `size` bytes.
    auto file_of = [](std::size_t size) { return "k=1\r\n#" + std::string(size - 8, 'x') + "\r\n"; };
    // Eight bytes are fixed, "k=1\r\n#" and the closing CRLF, so size - 8 fill bytes give the
    // exact size. A file of exactly the limit is already refused; the largest accepted one is a
    // byte smaller.
    dir_.WriteFile("t.cfg", file_of(kConfigSizeLimit));
    for (StoreOpen mode : {StoreOpen::kReadWrite, StoreOpen::kReadOnly})
        EXPECT_FALSE(ConfigStore::Open(Path().c_str(), mode));

    const std::string before = file_of(kConfigSizeLimit - 1);
    auto store = Open(before);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->SetString(nullptr, "k", nullptr, "2"));  // same size: 29999
    EXPECT_FALSE(store->SetString(nullptr, "k", nullptr, "12"));  // would be 30000
    EXPECT_FALSE(store->SetString(nullptr, "other", nullptr, "1"));
    EXPECT_FALSE(store->SetString("new", "k", nullptr, "1"));
    EXPECT_FALSE(store->SetNumber(nullptr, "k", kWidthU32, 10));
    EXPECT_EQ(Text(store.Get()).substr(0, 5), "k=2\r\n");
    // The refused changes have left the text as it was, still one byte below the limit.
    EXPECT_EQ(store->TextSize(), kConfigSizeLimit - 1);
    // Frees the five bytes of "k=2\r\n", which is just what the line added next needs.
    EXPECT_TRUE(store->Delete(nullptr, "k", nullptr));
    EXPECT_TRUE(store->SetString(nullptr, "k", nullptr, "9"));  // added again, 29999
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Disk().size(), kConfigSizeLimit - 1);

    // Growing an in-memory store stops below the limit too.
    auto memory = ConfigStore::MakeMemory();
    // With a key such as "k12", "=" and the line feed, a line takes 995 bytes, so each added line
    // stays below 1000.
    const std::string chunk(990, 'v');
    int added = 0;
    while (memory->SetString(nullptr, ("k" + std::to_string(added)).c_str(), nullptr, chunk.c_str()))
        ++added;
    EXPECT_LT(memory->TextSize(), kConfigSizeLimit);
    // The refused line would have been shorter than 1000 bytes, so the text must have come within
    // that distance of the limit.
    EXPECT_GT(memory->TextSize() + 1000, kConfigSizeLimit);
}

TEST_F(ConfigStoreTest, OpenModes)
{
    // The directory starts without t.cfg, and neither of these modes creates it.
    EXPECT_FALSE(ConfigStore::Open(Path().c_str(), StoreOpen::kReadWrite));
    EXPECT_FALSE(ConfigStore::Open(Path().c_str(), StoreOpen::kReadOnly));
    // The file is made by Open itself, empty and before any save. A file that already exists makes
    // this mode fail, as the second attempt below shows.
    auto created = ConfigStore::Open(Path().c_str(), StoreOpen::kCreate);
    ASSERT_TRUE(created);
    EXPECT_TRUE(dir_.Exists("t.cfg"));
    EXPECT_EQ(created->TextSize(), 0u);
    EXPECT_STREQ(created->FilePath(), Path().c_str());
    EXPECT_FALSE(ConfigStore::Open(Path().c_str(), StoreOpen::kCreate));  // exists now
    EXPECT_FALSE(ConfigStore::Open(nullptr, StoreOpen::kReadOnly));
    EXPECT_FALSE(ConfigStore::Open("", StoreOpen::kReadOnly));
    EXPECT_FALSE(ConfigStore::Open(dir_.Path().c_str(), StoreOpen::kReadOnly));  // a directory

    auto memory = ConfigStore::MakeMemory();
    EXPECT_EQ(memory->FilePath(), nullptr);
    EXPECT_TRUE(memory->SetString(nullptr, "a", nullptr, "1"));
    // There is no file to write, but the save still succeeds and clears the modified flag.
    EXPECT_TRUE(memory->Save());
    EXPECT_FALSE(memory->IsModified());
    EXPECT_EQ(Text(memory.Get()), "a=1\n");
}

TEST_F(ConfigStoreTest, ReadOnlyStoreRefusesEveryChange)
{
    const std::string before = "a=1\r\n";
    auto store = Open(before, StoreOpen::kReadOnly);
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->IsReadOnly());
    EXPECT_FALSE(store->SetString(nullptr, "a", nullptr, "2"));
    EXPECT_FALSE(store->SetNumber(nullptr, "a", kWidthU32, 2));
    EXPECT_FALSE(store->Delete(nullptr, "a", nullptr));
    EXPECT_FALSE(store->IsModified());
    // Since no change was accepted, nothing is pending and the save has nothing to write.
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Disk(), before);
}

TEST_F(ConfigStoreTest, SaveRecreatesARemovedFileAndFailsWhenItCannotWrite)
{
    auto store = Open("a=1\r\n");
    fs::remove(Path());
    // With the file gone, the change builds on the text still in memory, so "a=1" is in the file
    // that Save makes again.
    ASSERT_TRUE(store->SetString(nullptr, "b", nullptr, "2"));
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(Disk(), "a=1\r\nb=2\r\n");

    // The file's place becomes a directory: the save fails and the change stays pending.
    fs::remove(Path());
    fs::create_directory(Path());
    ASSERT_TRUE(store->SetString(nullptr, "c", nullptr, "3"));
    EXPECT_FALSE(store->Save());
    EXPECT_TRUE(store->IsModified());
    // The directory is empty and can be removed. The next save then writes the change that stayed
    // pending, without another set.
    fs::remove(Path());
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Disk(), "a=1\r\nb=2\r\nc=3\r\n");
}

// Files may grow only to `limit` bytes while it lives (writes beyond fail
// with EFBIG instead of raising SIGXFSZ).
class FileSizeLimit {
public:
    // SIGXFSZ is ignored before the limit is lowered, because its default action would end the
    // test process at the first write that is too long.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved_);
        old_handler_ = signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        // Only the soft limit is lowered. The hard limit stays, so the destructor may raise the
        // soft one again without special rights.
        lowered.rlim_cur = limit;
        ok_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undoes the steps in reverse: the old limit comes back while the signal is still ignored.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, old_handler_);
    }
    // Lets a test stop when the limit is not in force, where the save would succeed for the wrong
    // reason.
    bool Ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*old_handler_)(int) = nullptr;
    bool ok_ = false;
};

TEST_F(ConfigStoreTest, SaveThatFailsMidwayLeavesTheOldFile)
{
    // The write stops after 100 of the new text's bytes: the user's file
    // must not be left half old, half new.
    const std::string before = "k=1\r\n#" + std::string(192, 'x') + "\r\n";
    auto store = Open(before);
    ASSERT_TRUE(store->Delete(nullptr, "k", nullptr));
    {
        // Lives in its own block, so that the limit is lifted before the file is read back and the
        // save is tried again.
        FileSizeLimit limit(100);
        ASSERT_TRUE(limit.Ok());
        EXPECT_FALSE(store->Save());
    }
    EXPECT_TRUE(store->IsModified());
    EXPECT_EQ(Disk(), before);
    // The failed save left the change pending, so this one writes the text without the five bytes
    // of "k=1\r\n".
    EXPECT_TRUE(store->Save());
    EXPECT_EQ(Disk(), before.substr(5));
}

TEST_F(ConfigStoreTest, ReloadsChangesOnDiskUnlessModified)
{
    auto store = Open("a=1\r\n");
    // One byte longer than the old file, so the change shows even if both writes get the same
    // time.
    dir_.WriteFile("t.cfg", "a=22\r\n");
    char value[16];
    ASSERT_TRUE(store->GetString(nullptr, "a", nullptr, value, sizeof value));
    EXPECT_STREQ(value, "1");  // lookups do not reload
    store->Reload();
    ASSERT_TRUE(store->GetString(nullptr, "a", nullptr, value, sizeof value));
    EXPECT_STREQ(value, "22");

    // A change of size alone is noticed too.
    auto time = fs::last_write_time(Path());
    dir_.WriteFile("t.cfg", "a=4444\r\n");
    // Puts the old time back, which leaves the size, now 8 bytes instead of 6, as the only sign of
    // a change.
    fs::last_write_time(Path(), time);
    store->Reload();
    ASSERT_TRUE(store->GetString(nullptr, "a", nullptr, value, sizeof value));
    EXPECT_STREQ(value, "4444");

    // A change reloads first, so it builds on what is on disk.
    dir_.WriteFile("t.cfg", "a=333\r\nb=1\r\n");
    // No Reload was called since the file changed; the set itself takes in the new a and b before
    // it adds c.
    ASSERT_TRUE(store->SetString(nullptr, "c", nullptr, "1"));
    EXPECT_EQ(Text(store.Get()), "a=333\r\nb=1\r\nc=1\r\n");

    // While modified it does not reload; the next save overwrites the disk.
    dir_.WriteFile("t.cfg", "x=1\r\n");
    // Does nothing here, because c has not been saved yet and reloading would drop it.
    store->Reload();
    ASSERT_TRUE(store->SetString(nullptr, "d", nullptr, "1"));
    ASSERT_TRUE(store->Save());
    EXPECT_EQ(Disk(), "a=333\r\nb=1\r\nc=1\r\nd=1\r\n");

    // A file grown to the limit is not taken.
    dir_.WriteFile("t.cfg", std::string(kConfigSizeLimit, '#'));
    // The store has no pending change, yet it keeps its last text instead of taking a file it
    // would refuse to open.
    store->Reload();
    EXPECT_EQ(Text(store.Get()), "a=333\r\nb=1\r\nc=1\r\nd=1\r\n");
}

TEST_F(ConfigStoreTest, ListsSectionsAndKeysInFileOrder)
{
    // Comments and lines without a key are left out, "[open" counts as a header without its
    // bracket, and "[]" leads back to the unnamed section, so "last" belongs with "top".
    auto store = Open("top=1\r\n[b]\r\nx=1\r\n# c=2\r\n=skip\r\n[a]\r\ny\r\n[B]\r\nz=3\r\n[]\r\nlast=1\r\n[open\r\n");
    auto sections = store->ListSections();
    // Headers are listed as written, so "b" and "B" both appear, while the keys of "b" are
    // gathered from both parts.
    EXPECT_EQ(Names(sections.Get()), (std::vector<std::string>{"b", "a", "B", "", "open"}));
    auto keys = store->ListKeys("b");
    EXPECT_EQ(Names(keys.Get()), (std::vector<std::string>{"x", "z"}));
    EXPECT_EQ(Names(store->ListKeys(nullptr).Get()), (std::vector<std::string>{"top", "last"}));
    EXPECT_EQ(Names(store->ListKeys("none").Get()), std::vector<std::string>{});

    // Next with a small buffer cuts, with none skips; Reset starts over.
    keys->Reset();
    char two[2];
    // Passes over "x" without copying it. The next call then has room for one character and the
    // terminator, just enough for "z".
    ASSERT_TRUE(keys->Next(nullptr, 0));
    ASSERT_TRUE(keys->Next(two, sizeof two));
    EXPECT_STREQ(two, "z");
    EXPECT_FALSE(keys->Next(two, sizeof two));
    keys->Reset();
    EXPECT_EQ(Names(keys.Get()), (std::vector<std::string>{"x", "z"}));

    // A list is a snapshot.
    ASSERT_TRUE(store->SetString("b", "w", nullptr, "1"));
    keys->Reset();
    // The section now has three keys, but the list still gives the two it was made with.
    EXPECT_EQ(Names(keys.Get()).size(), 2u);
}

TEST_F(ConfigStoreTest, AppliesDefinitions)
{
    struct Case {
        // The first "=" ends the name part, and the first colon within that part ends the section.
        // So "s:k:x=1" sets k:x in s, while the colon in "k=a:b" belongs to the value.
        const char* definition;
        const char* text;  // null: refused
    } cases[] = {
        {"a=1", "a=1\n"},
        {"s:k=v", "\n[s]\nk=v\n"},
        {"k", "k\n"},
        {"k=", "k\n"},
        {"s:k", "\n[s]\nk\n"},
        {":k=v", "k=v\n"},
        {"a=b=c", "a=b=c\n"},
        {"s:k:x=1", "\n[s]\nk:x=1\n"},
        {"k=a:b", "k=a:b\n"},
        {"k= v", "k=\" v\"\n"},
        {"", nullptr},
        {"=v", nullptr},
        {"s:=v", nullptr},
        {"s:", nullptr},
    };
    for (const Case& c : cases) {
        auto store = ConfigStore::MakeMemory();
        EXPECT_EQ(ApplyDefinition(store.Get(), c.definition), c.text != nullptr) << c.definition;
        // A refused definition must leave the store empty, without a stray section header.
        EXPECT_EQ(Text(store.Get()), c.text ? c.text : "") << c.definition;
    }
    auto store = ConfigStore::MakeMemory();
    EXPECT_FALSE(ApplyDefinition(store.Get(), nullptr));
    EXPECT_FALSE(ApplyDefinition(nullptr, "a=1"));
    // The part before "=" is cut to 99 characters.
    std::string long_key(120, 'k');
    ASSERT_TRUE(ApplyDefinition(store.Get(), (long_key + "=1").c_str()));
    EXPECT_EQ(Text(store.Get()), long_key.substr(0, 99) + "=1\n");
}

TEST_F(ConfigStoreTest, RandomFilesReadAndChangeSafely)
{
    // Bytes that shape lines, NULs, lone CRs and high bytes, in random files:
    // every lookup and change must stay in bounds, and what is set reads back.
    static const char kBytes[] = "[]=#;\"\r\n\n \t\vab AB:s0x1h-\x00\x80\xff";
    const char* sections[] = {nullptr, "", "s", "S", "a b"};
    const char* keys[] = {"a", "B", " s ", "k:x"};
    // The fixed seed gives the same files in each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    // Gives 0 to n - 1, so n must not be zero. The plain remainder is used because the results of
    // the standard distributions may differ between libraries.
    auto pick = [&random](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    for (int round = 0; round < 2000; ++round) {
        std::string text(pick(120), '\0');
        for (char& c : text)
            c = kBytes[pick(sizeof kBytes - 1)];
        auto store = Open(text);
        ASSERT_TRUE(store);
        const char* section = sections[pick(5)];
        const char* key = keys[pick(4)];
        char value[40];
        // Whether this finds anything depends on the random text, so the result is not checked;
        // the call only has to stay in bounds.
        store->GetString(section, key, "=", value, sizeof value);
        std::uint64_t number = 0;
        store->GetNumber(section, key, kWidthU64, &number);
        ASSERT_TRUE(store->ListSections());
        ASSERT_TRUE(store->ListKeys(section));

        // At most seven bytes, so the buffer of 40 does not cut the value when it is read back.
        std::string wanted(pick(8), '\0');
        for (char& c : wanted)
            c = kBytes[pick(sizeof kBytes - 1)];
        // SetString takes a C string and sees nothing after a NUL, so the expected value is cut in
        // the same way.
        wanted = wanted.c_str();  // up to a NUL
        // A value with a line feed would be refused, so the empty value is tried in its place.
        if (wanted.find('\n') != std::string::npos)
            wanted.clear();
        ASSERT_TRUE(store->SetString(section, key, nullptr, wanted.c_str())) << text;
        ASSERT_TRUE(store->GetString(section, key, nullptr, value, sizeof value)) << text;
        EXPECT_EQ(value, wanted) << text;
        ASSERT_TRUE(store->SetNumber(section, "n", kWidthS32, 0));
        // Both keys were set just above, so both deletes must succeed whatever the random text
        // looks like.
        EXPECT_TRUE(store->Delete(section, "n", nullptr)) << text;
        EXPECT_TRUE(store->Delete(section, key, nullptr)) << text;
        EXPECT_TRUE(store->Save());
        EXPECT_EQ(Disk(), Text(store.Get()));
    }
}

TEST(Crc32Test, MatchesTheCommonCheckValue)
{
    // The digits 1 to 9 as text are the usual check input for CRC-32, and this is the result
    // common to its implementations.
    EXPECT_EQ(Crc32("123456789", 9), 0xCBF43926u);
    // With no bytes, the starting value of all ones and the final inversion cancel out to 0.
    EXPECT_EQ(Crc32("", 0), 0u);
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

// A hand-edited file keeps its own line ends in the lines the store writes.
TEST(ConfigStoreLineEndTest, WrittenLinesTakeTheFilesOwnLineEnds)
{
    // These cases all add a line, which has no line end of its own to keep and so takes that of
    // the file's first line. With "# a\r\nb=1\n" the new line gets CRLF, although the line before
    // it ends in a line feed.
    struct Case {
        const char* before;
        const char* section;
        const char* after;
    } cases[] = {
        {"a=1\n", nullptr, "a=1\nk=v\n"},
        {"a=1\n", "s", "a=1\n\n[s]\nk=v\n"},
        {"a=1\r\n", nullptr, "a=1\r\nk=v\r\n"},
        {"a=1\r\n", "s", "a=1\r\n\r\n[s]\r\nk=v\r\n"},
        {"a=1", nullptr, "a=1\nk=v\n"},  // no line end yet: a line feed
        {"", "s", "\n[s]\nk=v\n"},
        {"# a\r\nb=1\n", nullptr, "# a\r\nb=1\nk=v\r\n"},  // the first line decides
    };
    for (const Case& c : cases) {
        // Made anew in each round, so no case finds the file of the one before.
        test::TempDir dir;
        dir.WriteFile("t.cfg", c.before);
        auto store = ConfigStore::Open((dir / "t.cfg").c_str(), StoreOpen::kReadWrite);
        ASSERT_TRUE(store);
        ASSERT_TRUE(store->SetString(c.section, "k", nullptr, "v"));
        ASSERT_TRUE(store->Save());
        EXPECT_EQ(dir.ReadFile("t.cfg"), c.after) << c.before;
    }
}

}  // namespace
}  // namespace tsl

namespace tsl {
namespace {

// Someone else grew the file past the limit: the store cannot read it again,
// so its next save must not put the old text back over it.
TEST(ConfigStoreDiskChangeTest, AFileThatGrewTooLargeOnDiskIsNotOverwritten)
{
    test::TempDir dir;
    dir.WriteFile("t.cfg", "a=1\n");
    auto store = ConfigStore::Open((dir / "t.cfg").c_str(), StoreOpen::kReadWrite);
    ASSERT_TRUE(store);
    // The fill alone is as long as the limit, so the whole file is above it and cannot be loaded.
    const std::string grown = "a=2\n#" + std::string(kConfigSizeLimit, 'x') + "\n";
    // A different size and a later time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    dir.WriteFile("t.cfg", grown);
    test::RecordingTracker tracker;
    // Declared after the tracker, so it ends first and the tracker outlives its use.
    ScopedTracker scope(&tracker);
    // The larger file cannot be taken in, so the change is made to the old text in memory and
    // still succeeds.
    EXPECT_TRUE(store->SetString(nullptr, "b", nullptr, "1"));
    // This is where the clash shows: the store does not hold what is on disk, so it refuses to
    // write.
    EXPECT_FALSE(store->Save());
    EXPECT_EQ(dir.ReadFile("t.cfg"), grown);
    // One error for the set and the save together, so the user is not told twice.
    EXPECT_EQ(tracker.errors.size(), 1u);
    // The change stays pending in memory after the refused save.
    EXPECT_TRUE(store->IsModified());

}

}  // namespace
}  // namespace tsl
