// The window's colour schemes as RGB tables.
#include "windowed/color_table.h"

#include "editor/color_roles.h"

namespace tsl {
namespace {

// One entry type serves text and background colours alike, since the attributes do not overlap:
// text uses 0x01 and 0x02, backgrounds 0x10 and 0x20.
struct ColorEntry {
    std::uint8_t attribute;
    Rgb color;
};

// Holds only what a scheme changes against kDefaults. Just the first `count` pairs are meant:
// kGreen fills one, and its second is a zeroed entry that must not be looked at.
struct WindowScheme {
    ColorSchemeId id;
    ColorEntry pairs[2];
    std::size_t count;
};

constexpr std::uint8_t kText = ForegroundOf(ColorRole::kPlainText);
constexpr std::uint8_t kSelectedText = ForegroundOf(ColorRole::kSelected);
constexpr std::uint8_t kBackground = BackgroundOf(ColorRole::kPlainText);
constexpr std::uint8_t kSelectedBackground = BackgroundOf(ColorRole::kSelected);

// Used for a foreground attribute that no list names.
constexpr Rgb kBeige = 0xDCD296;

// Names all four attributes of the window, so a scheme with a count of 0, such as kBlack, still
// gets every colour from here.
constexpr ColorEntry kDefaults[] = {
    {kBackground, 0x000000},
    {kText, kBeige},
    {kSelectedBackground, 0x1E1E82},
    {kSelectedText, 0xFFFFD7},
};

// Indexed by ColorSchemeId. "system" (and no scheme at all) takes its two
// pairs from the palette.
constexpr WindowScheme kSchemes[] = {
    {ColorSchemeId::kDefault, {{kBackground, 0}, {kText, 0}}, 2},
    {ColorSchemeId::kSystem, {{kBackground, 0}, {kText, 0}}, 2},
    {ColorSchemeId::kBlack, {}, 0},
    {ColorSchemeId::kWhite, {{kBackground, 0xFFFFFF}, {kText, 0x000000}}, 2},
    {ColorSchemeId::kGray, {{kBackground, kBeige}, {kText, 0x000000}}, 2},
    {ColorSchemeId::kAmber, {{kBackground, kBeige}, {kText, 0x000000}}, 2},
    {ColorSchemeId::kRed, {{kBackground, 0xB43C3C}, {kText, 0x000000}}, 2},
    {ColorSchemeId::kGreen, {{kBackground, 0x1E641E}}, 1},
    {ColorSchemeId::kBlue, {{kBackground, 0x1E1E82}, {kSelectedBackground, 0x1E641E}}, 2},
    {ColorSchemeId::kCyan, {{kBackground, 0x1E7878}, {kText, 0x000000}}, 2},
    {ColorSchemeId::kMono, {}, 0},
    {ColorSchemeId::kInverse, {{kBackground, kBeige}, {kText, 0x000000}}, 2},
};
constexpr std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];
static_assert(kSchemeCount == kColorSchemeIdCount, "one table per scheme of the core");

// Runs at compile time. A scheme out of order would give its colours to another scheme's name, and
// a count above 2 would make Lookup read past `pairs`.
constexpr bool InCoreOrder()
{
    for (std::size_t i = 0; i < kSchemeCount; ++i)
        if (static_cast<std::size_t>(kSchemes[i].id) != i || kSchemes[i].count > 2)
            return false;
    return true;
}
static_assert(InCoreOrder(), "kSchemes is indexed by ColorSchemeId");

bool FromPalette(ColorSchemeId id) { return id == ColorSchemeId::kDefault || id == ColorSchemeId::kSystem; }

// The scheme's own pairs win over kDefaults, and the last line catches the rest. With kGreen,
// kBackground gives 0x1E641E from its pair, while kText is not listed there and falls through to
// kBeige.
Rgb Lookup(const WindowScheme& scheme, std::uint8_t attribute, Rgb system_background, Rgb system_text)
{
    for (std::size_t i = 0; i < scheme.count; ++i) {
        if (scheme.pairs[i].attribute != attribute)
            continue;
        // The zeros in the pairs of these two schemes are never used as colours; a pair only marks
        // its attribute as taken from the palette. The selection attributes have no pair, so they
        // keep the defaults.
        if (FromPalette(scheme.id))
            return attribute == kBackground ? system_background : system_text;
        return scheme.pairs[i].color;
    }
    for (const ColorEntry& entry : kDefaults)
        if (entry.attribute == attribute)
            return entry.color;
    // A foreground attribute has bits in its low nibble: 0x07 would give kBeige, 0x70 black.
    return (attribute & 0x0F) ? kBeige : 0x000000;
}

}  // namespace

WindowColors ColorsForScheme(const char* name, Rgb system_background, Rgb system_text)
{
    // The id is used as the index without a search, which relies on the order checked by
    // InCoreOrder. A null name is looked up as an empty one.
    const WindowScheme& chosen = kSchemes[static_cast<std::size_t>(FindColorSchemeId(name ? name : ""))];
    WindowColors colors;
    colors.text = Lookup(chosen, kText, system_background, system_text);
    colors.selected_text = Lookup(chosen, kSelectedText, system_background, system_text);
    colors.background = Lookup(chosen, kBackground, system_background, system_text);
    colors.selected_background = Lookup(chosen, kSelectedBackground, system_background, system_text);
    return colors;
}

}  // namespace tsl
