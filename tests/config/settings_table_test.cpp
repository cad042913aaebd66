// The settings table: the checked-in reference is made from it, it lists
// every setting the code reads and the values tsl's default file gives, and
// values are checked against it.
#include "config/settings_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/config.h"
#include "config/config_store.h"

namespace tsl {
namespace {

// Holds the settings table against four things: the checked-in reference, the keys that the
// sources read, the default file, and sample values with a known verdict. The first three read the
// source tree under TSL_SOURCE_DIR at run time, so the checkout must still be there. Table and
// default file are compared in both directions, so a key on one side alone fails. The last test
// builds a configuration from command-line definitions and checks the message for the first bad
// value. Slurp returns an empty string for a file it cannot open, so callers that care must test
// for that.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Generated()
{
    std::string text;
    // The lambda captures nothing; the string it appends to reaches it through the context
    // pointer, the call's second argument.
    EXPECT_TRUE(WriteSettingsReference(
        [](void* context, const char* piece) {
            *static_cast<std::string*>(context) += piece;
            return true;
        },
        &text));
    return text;
}

TEST(SettingsTable, CheckedInDocumentMatchesTheTable)
{
    const std::string file = Slurp(TSL_SOURCE_DIR "/docs/settings.md");
    // A missing file also reads as empty, so this stops here with its own message instead of
    // reporting a difference.
    ASSERT_FALSE(file.empty()) << "docs/settings.md is missing: run make settings-doc";
    // Compared with == inside EXPECT_TRUE so that a failure prints the hint and not both
    // documents.
    EXPECT_TRUE(file == Generated()) << "docs/settings.md differs from the settings table: run make settings-doc";
}

// Every key the editors read by name has its row: a setting added to the
// code without one fails here.
TEST(SettingsTable, ListsEverySettingTheCodeReads)
{
    // Skips up to two arguments without a comma, semicolon or quote, then takes a quoted name that
    // begins with a capital: GetString(nullptr, "TabSize" skips one and yields TabSize as group 3.
    // The raw string needs its "re" delimiter because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex read(
        R"re((ReadBoolean|GetString|GetNumber)\(([^,;"]*,\s*){0,2}"([A-Z][A-Za-z0-9]+)")re");
    const std::set<std::string> not_settings = {"FileTypes"};  // a section's name
    std::set<std::string> found;
    for (const char* folder : {"config", "editor", "console", "windowed", "text"}) {
        const std::filesystem::path root = std::filesystem::path(TSL_SOURCE_DIR) / folder;
        // The directory iterator would throw on a folder that does not exist.
        if (!std::filesystem::exists(root))
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".cpp")
                continue;
            // Kept in a named variable because the regex iterators point into it.
            const std::string source = Slurp(entry.path().string());
            for (std::sregex_iterator m(source.begin(), source.end(), read), end; m != end; ++m)
                found.insert((*m)[3].str());
        }
    }
    // Without this, renamed readers would leave the set nearly empty and the loop below would pass
    // without checking much.
    EXPECT_GT(found.size(), 10u) << "the pattern no longer finds the readers";
    for (const std::string& key : found) {
        const bool listed = not_settings.count(key) > 0 || FindSetting(key.c_str()) != nullptr;
        EXPECT_TRUE(listed) << key << " is read but not in the settings table";
    }
}

// The "tsl.cfg" column is what programs/tsl.cfg gives, key for key.
TEST(SettingsTable, ShippedValuesAreThoseOfTheDefaultFile)
{
    Ref<ConfigStore> store = ConfigStore::Open(TSL_SOURCE_DIR "/programs/tsl.cfg", StoreOpen::kReadOnly);
    ASSERT_TRUE(store);
    std::size_t count = 0;
    const SettingRecord* table = Settings(&count);
    for (std::size_t i = 0; i < count; ++i) {
        const SettingRecord& r = table[i];
        char value[100] = "";
        const bool given = store->GetString(nullptr, r.key, nullptr, value, sizeof value);
        SCOPED_TRACE(r.key);
        // A null shipped value states that the default file leaves the key out, so a key present
        // there fails too.
        EXPECT_EQ(given, r.shipped != nullptr);
        if (given && r.shipped) {
            EXPECT_STREQ(value, r.shipped);
        }
    }
    // The other direction: the loop above walks the table and cannot notice a key that only the
    // file has.
    Ref<NameList> keys = store->ListKeys(nullptr);
    ASSERT_TRUE(keys);
    char key[100];
    while (keys->Next(key, sizeof key)) {
        const SettingRecord* r = FindSetting(key);
        EXPECT_TRUE(r && r->shipped) << key << " is in tsl.cfg but not in the table's tsl.cfg column";
    }
}

TEST(SettingsTable, ChecksValuesByType)
{
    // The pairs fix the edges: names match in any case but not by prefix ("blu"), TabSize accepts
    // 256 and refuses 0 and 257, and a number too long for 64 bits is refused, not wrapped.
    struct Case {
        const char* key;
        const char* value;
        bool valid;
    } cases[] = {
        {"ColorScheme", "system", true}, {"ColorScheme", "BLUE", true}, {"ColorScheme", "bogus", false},
        {"ColorScheme", "", false}, {"ColorScheme", "blu", false},
        {"TabSize", "4", true}, {"TabSize", "256", true}, {"TabSize", "0", false}, {"TabSize", "257", false},
        {"TabSize", "four", false}, {"TabSize", "", false}, {"TabSize", "99999999999999999999999", false},
        {"UseHardTabs", "1", true}, {"UseHardTabs", "yes", true}, {"UseHardTabs", "Off", true},
        {"UseHardTabs", "false", true}, {"UseHardTabs", "maybe", false}, {"UseHardTabs", "", false},
        {"Title", "", true}, {"Title", "anything at all", true},
    };
    for (const Case& c : cases) {
        const SettingRecord* r = FindSetting(c.key);
        ASSERT_NE(r, nullptr) << c.key;
        EXPECT_EQ(IsValidSetting(*r, c.value), c.valid) << c.key << "=" << c.value;
    }
}

TEST(SettingsTable, TheFirstBadValueInForceIsNamedWithItsFallback)
{
    // A value inside a section (make:TabSize=0) is not reported, and neither is an empty
    // ColorScheme, although IsValidSetting refuses the empty text.
    struct Case {
        std::vector<const char*> definitions;  // the command line's
        const char* message;  // "" when every value is valid
    } cases[] = {
        {{"ColorScheme=bogus"}, "ColorScheme: unknown value bogus, using black"},
        {{"TabSize=0"}, "TabSize: unknown value 0, using 4"},
        {{"TabSize=8", "ColorScheme=white", "make:TabSize=0"}, ""},
        {{"Title=", "ColorScheme="}, ""},
        {{"StartHint=maybe"}, "StartHint: unknown value maybe, using 0"},
    };
    for (const Case& c : cases) {
        Ref<ConfigStore> override_layer = ConfigStore::MakeMemory();
        for (const char* definition : c.definitions)
            ASSERT_TRUE(ApplyDefinition(override_layer.Get(), definition));
        // Only the override layer is given, so the fallback named in a message cannot come from a
        // file.
        Ref<Config> config = Config::FromLayers(override_layer.Get(), nullptr, nullptr, nullptr, nullptr);
        // Left uninitialized: FirstBadSetting has to write the empty string itself when it finds
        // nothing.
        char message[200];
        EXPECT_EQ(FirstBadSetting(config.Get(), message, sizeof message), c.message[0] != '\0') << c.message;
        EXPECT_STREQ(message, c.message);
    }
}

}  // namespace
}  // namespace tsl
