// The window's colour schemes as RGB tables.
#include "windowed/color_table.h"

#include "foundation/strings.h"

namespace tsl {
namespace {

struct ColorEntry {
    std::uint8_t attribute;
    Rgb color;
};

struct WindowScheme {
    const char* name;
    ColorEntry pairs[2];
    std::size_t count;
};

constexpr std::uint8_t kText = 0x01;
constexpr std::uint8_t kSelectedText = 0x02;
constexpr std::uint8_t kBackground = 0x10;
constexpr std::uint8_t kSelectedBackground = 0x20;

// Used for a foreground attribute that no list names.
constexpr Rgb kBeige = 0xDCD296;

constexpr ColorEntry kDefaults[] = {
    {kBackground, 0x000000},
    {kText, kBeige},
    {kSelectedBackground, 0x1E1E82},
    {kSelectedText, 0xFFFFD7},
};

// "system" is first; its two pairs are filled in from the palette.
constexpr WindowScheme kSchemes[] = {
    {"system", {{kBackground, 0}, {kText, 0}}, 2},
    {"black", {}, 0},
    {"white", {{kBackground, 0xFFFFFF}, {kText, 0x000000}}, 2},
    {"gray", {{kBackground, kBeige}, {kText, 0x000000}}, 2},
    {"amber", {{kBackground, kBeige}, {kText, 0x000000}}, 2},
    {"red", {{kBackground, 0xB43C3C}, {kText, 0x000000}}, 2},
    {"green", {{kBackground, 0x1E641E}}, 1},
    {"blue", {{kBackground, 0x1E1E82}, {kSelectedBackground, 0x1E641E}}, 2},
    {"cyan", {{kBackground, 0x1E7878}, {kText, 0x000000}}, 2},
    {"mono", {}, 0},
    {"inverse", {{kBackground, kBeige}, {kText, 0x000000}}, 2},
};
constexpr std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];
static_assert(kSchemeCount == 11, "the eleven scheme names both front ends accept");

constexpr const char* kNames[] = {
    kSchemes[0].name, kSchemes[1].name, kSchemes[2].name, kSchemes[3].name, kSchemes[4].name,  kSchemes[5].name,
    kSchemes[6].name, kSchemes[7].name, kSchemes[8].name, kSchemes[9].name, kSchemes[10].name,
};

constexpr bool PairsFit()
{
    for (const WindowScheme& scheme : kSchemes)
        if (scheme.count > 2)
            return false;
    return true;
}
static_assert(PairsFit());

Rgb Lookup(const WindowScheme& scheme, std::uint8_t attribute, Rgb system_background, Rgb system_text)
{
    const bool system = &scheme == &kSchemes[0];
    for (std::size_t i = 0; i < scheme.count; ++i) {
        if (scheme.pairs[i].attribute != attribute)
            continue;
        if (system)
            return attribute == kBackground ? system_background : system_text;
        return scheme.pairs[i].color;
    }
    for (const ColorEntry& entry : kDefaults)
        if (entry.attribute == attribute)
            return entry.color;
    return (attribute & 0x0F) ? kBeige : 0x000000;
}

}  // namespace

const char* const* WindowSchemeNames(std::size_t* count)
{
    if (count)
        *count = kSchemeCount;
    return kNames;
}

WindowColors ColorsForScheme(const char* name, Rgb system_background, Rgb system_text)
{
    const WindowScheme* chosen = &kSchemes[0];
    for (const WindowScheme& scheme : kSchemes)
        if (name && CompareNoCase(name, scheme.name) == 0)
            chosen = &scheme;
    WindowColors colors;
    colors.text = Lookup(*chosen, kText, system_background, system_text);
    colors.selected_text = Lookup(*chosen, kSelectedText, system_background, system_text);
    colors.background = Lookup(*chosen, kBackground, system_background, system_text);
    colors.selected_background = Lookup(*chosen, kSelectedBackground, system_background, system_text);
    return colors;
}

}  // namespace tsl
