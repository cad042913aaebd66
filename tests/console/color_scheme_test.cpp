// Colour schemes: lookup through the scheme and the default table, the
// choice from "ColorScheme" and "ForceMono", and the toolkit's colours.
#include "console/color_scheme.h"

#include <gtest/gtest.h>

#include "config/config.h"
#include "config/config_store.h"
#include "console/text_screen.h"
#include "tests/console/toolkit_support.h"

namespace tsl {
namespace {

// Checks the way from a configured scheme name to the colours on the screen: the mapping of
// logical bytes to attributes, the choice of a scheme from the settings, and the toolkit colours
// that result once a window is created. The chosen scheme is shared state, which
// CurrentColorScheme returns after ChooseColorScheme has run.
TEST(ColorSchemeTest, NibblesLookUpTheSchemeThenTheDefaultTable)
{
    struct Case {
        const char* scheme;
        std::uint8_t logical;
        std::uint8_t attribute;
    } cases[] = {
        {"", 0x11, 0x07},       {"", 0x22, 0x1F},       {"white", 0x11, 0xF0},  {"white", 0x33, 0x3F},
        {"blue", 0x11, 0x1F},   {"blue", 0x22, 0x2F},   {"mono", 0x44, 0x07},   {"inverse", 0x99, 0x07},
        {"gray", 0x99, 0x07},   {"amber", 0x99, 0x07},  {"red", 0x10, 0x40},    {"cyan", 0x03, 0x0F},
        {"system", 0x55, 0x74}, {"", 0x66, 0x00},       {"", 0x00, 0x00},       {"green", 0x01, 0x0F},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scheme) + " " + std::to_string(c.logical));
        // Each nibble looks up its own role, and the result takes the same half of that role's
        // attribute. Role 0 gives 0 here, so 0x10 in "red" yields 0x40 and 0x01 in "green" yields
        // 0x0F.
        EXPECT_EQ(MapColor(FindColorScheme(c.scheme), c.logical), c.attribute);
    }
    ColorMapper mapper(FindColorScheme("white"));
    EXPECT_EQ(mapper.Map(0x11), 0xF0);
    EXPECT_EQ(mapper.Map(0x11), 0xF0);
    mapper.SetScheme(nullptr);
    // A result from the old scheme must not linger: 0x11 was 0xF0 under "white".
    EXPECT_EQ(mapper.Map(0x11), 0x07);
}

TEST(ColorSchemeTest, ChoiceFromTheConfiguration)
{
    struct Case {
        const char* name;
        const char* force_mono;
        const char* chosen;
        bool sets_force_mono;
    } cases[] = {
        {"BLUE", nullptr, "blue", false},     {"nonsense", nullptr, nullptr, false},
        {"", nullptr, nullptr, false},        {"white", "1", "inverse", false},
        {"blue", "yes", "mono", false},       {"mono", nullptr, "mono", true},
        {"Inverse", "0", "inverse", true},    {"black", "1", "mono", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ref<ConfigStore> store = ConfigStore::MakeMemory();
        store->SetString(nullptr, "ColorScheme", nullptr, c.name);
        if (c.force_mono)
            store->SetString(nullptr, "ForceMono", nullptr, c.force_mono);
        Ref<Config> config = Config::FromLayers(store.Get(), nullptr, nullptr, nullptr, nullptr);
        const ColorScheme* scheme = ChooseColorScheme(config.Get());
        EXPECT_EQ(scheme, FindColorScheme(c.chosen ? c.chosen : ""));
        EXPECT_EQ(CurrentColorScheme(), scheme);
        // Choosing a monochrome scheme by name turns ForceMono on in the configuration, even where
        // it was set to "0", as with "Inverse".
        if (c.sets_force_mono) {
            EXPECT_TRUE(ReadBoolean(config.Get(), nullptr, "ForceMono", false));
        }
    }
    std::size_t count = 0;
    ColorSchemes(&count);
    // Adding or removing a scheme means changing this number too.
    EXPECT_EQ(count, 11u);
}

class ScreenColorTest : public test::ToolkitTest {};

TEST_F(ScreenColorTest, TheScreenFixesTheToolkitColoursFromTheScheme)
{
    Set("ColorScheme", "white");
    Ref<TextWindow> w = TextWindow::Create(nullptr, nullptr, 0, 0, 1, 1, 0, config_.Get());
    ASSERT_TRUE(w);
    const ToolkitColors& colors = GetToolkitColors();
    EXPECT_TRUE(colors.light);
    EXPECT_TRUE(colors.three_d);
    // The title and focus values are those that "white" gives for 0x33 and 0x11 in the lookup
    // test.
    EXPECT_EQ(colors.title, 0x3F);
    EXPECT_EQ(colors.focus, 0xF0);
    EXPECT_EQ(colors.progress, 0xF9);
    w->Close();
    test::Pump();

    // ColorScheme is still "white", and together with ForceMono that selects "inverse", as in the
    // table of choices above.
    Set("ForceMono", "1");
    w = TextWindow::Create(nullptr, nullptr, 0, 0, 1, 1, 0, config_.Get());
    ASSERT_TRUE(w);
    EXPECT_FALSE(GetToolkitColors().three_d);
    EXPECT_TRUE(GetToolkitColors().force_mono);
    EXPECT_EQ(GetToolkitColors().progress, 0x70);  // role 7 of "inverse", both nibbles
}

}  // namespace
}  // namespace tsl
