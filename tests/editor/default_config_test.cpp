// The default configuration shipped beside the programs: the build puts it
// there under each editor's name, and documents get its Linux defaults.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "config/config.h"
#include "config/config_store.h"
#include "editor/text_file.h"
#include "tests/support/recording_tracker.h"
#include "tests/support/temp_dir.h"

namespace tsl {
namespace {

// Checks the shipped configuration in two steps: that the build's copies are in place and
// readable, and that documents created with it get the expected settings. Slurp serves the first
// step by comparing source and built file byte for byte. The second layers the source file into a
// Config, creates documents from small files of various names, and reads tabs, stripping and line
// ends back from their text.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(DefaultConfigTest, LiesBesideEachEditor)
{
    std::string source = Slurp(TSL_SOURCE_DIR "/programs/tsl.cfg");
    // Slurp returns an empty string for a file it cannot open, so without this check two missing
    // files would compare as equal.
    ASSERT_FALSE(source.empty());
    EXPECT_EQ(Slurp(TSL_BUILD_DIR "/programs/tsl.cfg"), source);
    // Each program names itself: tsl by its file, tslw by the built-in title;
    // only tsl takes the terminal's colours.
    struct Case {
        const char* file;
        const char* title;  // "" for none
        const char* scheme;
    } cases[] = {{"tsl.cfg", "tsl", "system"}, {"tslw.cfg", "", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = std::string(TSL_BUILD_DIR "/programs/") + c.file;
        Ref<ConfigStore> store = ConfigStore::Open(path.c_str(), StoreOpen::kReadOnly);
        ASSERT_TRUE(store);
        // Both buffers start empty and the lookup results are ignored, because a missing key is a
        // valid outcome: the tslw.cfg row expects "" for both.
        char title[50] = "";
        char scheme[20] = "";
        (void)store->GetString(nullptr, "Title", nullptr, title, sizeof title);
        (void)store->GetString(nullptr, "ColorScheme", nullptr, scheme, sizeof scheme);
        EXPECT_STREQ(title, c.title);
        EXPECT_STREQ(scheme, c.scheme);
        // The rest is the same file.
        char feed[10] = "";
        // Here the lookup itself must succeed, under both file names.
        EXPECT_TRUE(store->GetString(nullptr, "LineFeed", nullptr, feed, sizeof feed));
        EXPECT_STREQ(feed, "lf");
    }
}

TEST(DefaultConfigTest, GivesLinuxDefaultsAndTypes)
{
    Ref<ConfigStore> store = ConfigStore::Open(TSL_SOURCE_DIR "/programs/tsl.cfg", StoreOpen::kReadOnly);
    ASSERT_TRUE(store);
    Ref<Config> config = Config::FromLayers(ConfigStore::MakeMemory().Get(), nullptr, store.Get(), nullptr,
                                            TSL_SOURCE_DIR "/programs/tsl.cfg");
    test::TempDir dir;
    test::RecordingTracker tracker;
    // Set up before the first document is created, so that the check after the loop covers all of
    // them.
    ScopedTracker scoped(&tracker);
    struct Case {
        const char* name;
        const char* bytes;
        bool hard_tabs;
        std::uint32_t tab_size;
        bool strip;
        const char* new_line;
    } cases[] = {
        {"notes.txt", "", true, 4, true, "\n"},
        {"Makefile", "", true, 8, true, "\n"},
        {"x.py", "", false, 4, true, "\n"},
        {"README.md", "", true, 4, false, "\n"},
        {"fix.patch", "", true, 4, false, "\n"},
        {"run.BAT", "", true, 4, true, "\r\n"},
        // The file's own line ends win.
        {"old.txt", "a\r\nb", true, 4, true, "\r\n"},
    };
    for (const Case& c : cases) {
        // Most files are empty, so their line end can only come from the configuration. In old.txt
        // the "\r\n" in the content decides, where notes.txt with the same extension gets "\n".
        dir.WriteFile(c.name, c.bytes);
        Ref<Document> document = CreateDocument(config.Get(), (dir / c.name).c_str());
        // Tests the document before its text, as both are used below.
        ASSERT_TRUE(document && document->Text()) << c.name;
        EditText* text = document->Text();
        EXPECT_EQ(text->UsesHardTabs(), c.hard_tabs) << c.name;
        EXPECT_EQ(text->TabSize(), c.tab_size) << c.name;
        EXPECT_EQ(text->StripsTrailingSpace(), c.strip) << c.name;
        std::size_t length = 0;
        // The line end comes back as a pointer and a length, so the string is built from both
        // rather than up to a zero byte.
        const std::uint8_t* bytes = text->NewLine(&length);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), c.new_line) << c.name;
    }
    EXPECT_TRUE(tracker.errors.empty());
}

}  // namespace
}  // namespace tsl
