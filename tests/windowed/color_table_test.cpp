// The window's colour schemes.
#include "windowed/color_table.h"

#include <gtest/gtest.h>

namespace tsl {
namespace {

// These two colours occur in no named scheme, so finding them in a result shows that the defaults
// came through.
constexpr Rgb kSystemBackground = 0x102030;
constexpr Rgb kSystemText = 0x405060;

TEST(ColorTableTest, SchemesGiveTheirColoursOverTheDefaults)
{
    // Names match in either case, as CyAn shows. An empty, unknown or null name gives the same
    // colours as system.
    const struct {
        const char* name;
        WindowColors colors;  // text, selected text, background, selected background
    } cases[] = {
        {"system", {kSystemText, 0xFFFFD7, kSystemBackground, 0x1E1E82}},
        {"black", {0xDCD296, 0xFFFFD7, 0x000000, 0x1E1E82}},
        {"mono", {0xDCD296, 0xFFFFD7, 0x000000, 0x1E1E82}},
        {"white", {0x000000, 0xFFFFD7, 0xFFFFFF, 0x1E1E82}},
        {"gray", {0x000000, 0xFFFFD7, 0xDCD296, 0x1E1E82}},
        {"amber", {0x000000, 0xFFFFD7, 0xDCD296, 0x1E1E82}},
        {"inverse", {0x000000, 0xFFFFD7, 0xDCD296, 0x1E1E82}},
        {"red", {0x000000, 0xFFFFD7, 0xB43C3C, 0x1E1E82}},
        {"green", {0xDCD296, 0xFFFFD7, 0x1E641E, 0x1E1E82}},
        {"blue", {0xDCD296, 0xFFFFD7, 0x1E1E82, 0x1E641E}},
        {"cyan", {0x000000, 0xFFFFD7, 0x1E7878, 0x1E1E82}},
        {"CyAn", {0x000000, 0xFFFFD7, 0x1E7878, 0x1E1E82}},
        {"", {kSystemText, 0xFFFFD7, kSystemBackground, 0x1E1E82}},
        {"purple", {kSystemText, 0xFFFFD7, kSystemBackground, 0x1E1E82}},
        {nullptr, {kSystemText, 0xFFFFD7, kSystemBackground, 0x1E1E82}},
    };
    // The background is passed before the text, the reverse of their order in WindowColors. The
    // message replaces a null name, which must not be streamed as a string.
    for (const auto& c : cases)
        EXPECT_EQ(ColorsForScheme(c.name, kSystemBackground, kSystemText), c.colors) << (c.name ? c.name : "null");
}

TEST(ColorTableTest, CellAttributesPickPlainOrSelectedParts)
{
    // Four different values let each answer identify the field it came from. The low digit of the
    // attribute picks the foreground and the high digit the background, so 0x21 gives plain text,
    // 1, on the selected background, 4.
    const WindowColors colors{1, 2, 3, 4};
    EXPECT_EQ(colors.Foreground(0x11), 1u);
    EXPECT_EQ(colors.Background(0x11), 3u);
    EXPECT_EQ(colors.Foreground(0x22), 2u);
    EXPECT_EQ(colors.Background(0x22), 4u);
    EXPECT_EQ(colors.Foreground(0x21), 1u);
    EXPECT_EQ(colors.Background(0x21), 4u);
}

}  // namespace
}  // namespace tsl
