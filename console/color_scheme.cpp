// The colour scheme tables and the choice between them.
#include "console/color_scheme.h"

#include <cstdlib>

#include <cstring>

#include "config/config.h"
#include "config/config_store.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

// Translates logical colour bytes into display attributes through tables of role and attribute
// pairs, and chooses the table from the settings. A role occupies either the low or the high four
// bits; MapColor looks up both halves and joins the results. A role missing from a scheme is taken
// from kDefault, and failing that is 0, so a scheme lists only what it changes. A null scheme is
// valid and means kDefault alone. CurrentColorScheme gives null until ChooseColorScheme has stored
// a choice, and also when that choice was null.
constexpr ColorPair kDefaultPairs[] = {
    {0x10, 0x00}, {0x01, 0x07}, {0x20, 0x10}, {0x02, 0x0F}, {0x30, 0x30}, {0x03, 0x0F},
    {0x40, 0x70}, {0x04, 0x00}, {0x50, 0x70}, {0x05, 0x04}, {0x70, 0x00}, {0x07, 0x0F},
    {0x80, 0x10}, {0x08, 0x0F}, {0x90, 0x70}, {0x09, 0x00},
};
constexpr ColorPair kWhitePairs[] = {{0x10, 0xF0}, {0x01, 0x00}, {0x70, 0xF0}, {0x07, 0x00}};
constexpr ColorPair kGrayPairs[] = {{0x10, 0x70}, {0x01, 0x00}, {0x90, 0x00}, {0x09, 0x07}};
constexpr ColorPair kRedPairs[] = {{0x10, 0x40}, {0x01, 0x0F}};
constexpr ColorPair kGreenPairs[] = {{0x10, 0x20}, {0x01, 0x0F}};
constexpr ColorPair kBluePairs[] = {{0x10, 0x10}, {0x01, 0x0F}, {0x20, 0x20}, {0x02, 0x0F}};
constexpr ColorPair kCyanPairs[] = {{0x10, 0x30}, {0x01, 0x0F}, {0x30, 0x40}, {0x03, 0x0F}};
constexpr ColorPair kMonoPairs[] = {
    {0x30, 0x70}, {0x03, 0x00}, {0x20, 0x70}, {0x02, 0x00}, {0x40, 0x00}, {0x04, 0x07},
    {0x50, 0x00}, {0x05, 0x0F}, {0x70, 0x70}, {0x07, 0x00}, {0x80, 0x00}, {0x08, 0x0F},
};
constexpr ColorPair kInversePairs[] = {
    {0x10, 0x70}, {0x01, 0x00}, {0x30, 0x00}, {0x03, 0x07}, {0x20, 0x00}, {0x02, 0x07},
    {0x40, 0x00}, {0x04, 0x07}, {0x50, 0x00}, {0x05, 0x0F}, {0x70, 0x70}, {0x07, 0x00},
    {0x80, 0x00}, {0x08, 0x0F}, {0x90, 0x00}, {0x09, 0x07},
};

// Takes the count from the array type, so it follows the table when pairs are added or removed.
template <std::size_t N>
constexpr ColorScheme Scheme(const char* name, const ColorPair (&pairs)[N])
{
    return {name, pairs, N};
}

constexpr ColorScheme kDefault = Scheme("", kDefaultPairs);
// "system" and "black" have no pairs and so map like kDefault, yet a caller that finds them gets a
// scheme of its own and not null.
const ColorScheme kSchemes[] = {
    {"system", nullptr, 0},
    {"black", nullptr, 0},
    Scheme("white", kWhitePairs),
    Scheme("gray", kGrayPairs),
    Scheme("amber", kGrayPairs),
    Scheme("red", kRedPairs),
    Scheme("green", kGreenPairs),
    Scheme("blue", kBluePairs),
    Scheme("cyan", kCyanPairs),
    Scheme("mono", kMonoPairs),
    Scheme("inverse", kInversePairs),
};
constexpr std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];
// Positions in kSchemes counted from 0: "mono" is entry 9 and "inverse" entry 10. They must change
// with the order of that table.
constexpr std::size_t kMonoIndex = 9;
constexpr std::size_t kInverseIndex = 10;

// Null or a pointer into kSchemes, which is constant, so nothing has to be freed.
const ColorScheme* current_scheme = nullptr;

bool LookUpRole(const ColorScheme* scheme, std::uint8_t role, std::uint8_t* attribute)
{
    if (!scheme)
        return false;
    for (std::size_t i = 0; i < scheme->count; ++i) {
        if (scheme->pairs[i].role == role) {
            *attribute = scheme->pairs[i].attribute;
            return true;
        }
    }
    return false;
}

std::uint8_t MapRole(const ColorScheme* scheme, std::uint8_t role)
{
    std::uint8_t attribute = 0;
    // An empty half has no role and adds no bits to the result.
    if (role == 0)
        return 0;
    if (LookUpRole(scheme, role, &attribute) || LookUpRole(&kDefault, role, &attribute))
        return attribute;
    return 0;
}

// Compares addresses, so it recognises only entries of kSchemes, and null counts as not
// monochrome.
bool IsMonochrome(const ColorScheme* scheme)
{
    return scheme == &kSchemes[kMonoIndex] || scheme == &kSchemes[kInverseIndex];
}

}  // namespace

const ColorScheme* ColorSchemes(std::size_t* count)
{
    if (count)
        *count = kSchemeCount;
    return kSchemes;
}

const ColorScheme& DefaultColorScheme() { return kDefault; }

// An empty name and an unknown name both give null, which callers can pass on as the default
// colours.
const ColorScheme* FindColorScheme(const char* name)
{
    if (!name || !*name)
        return nullptr;
    for (const ColorScheme& scheme : kSchemes) {
        if (CompareNoCase(scheme.name, name) == 0)
            return &scheme;
    }
    return nullptr;
}

// With the default table, 0x21 splits into 0x01, which gives 0x07, and 0x20, which gives 0x10;
// together they make 0x17.
std::uint8_t MapColor(const ColorScheme* scheme, std::uint8_t logical)
{
    return static_cast<std::uint8_t>(MapRole(scheme, logical & 0x0F) | MapRole(scheme, logical & 0xF0));
}

const ColorScheme* ChooseColorScheme(Config* config)
{
    char name[20] = {};
    // A failed read clears the buffer, so that the lookup below sees an empty name.
    if (config && !config->GetString(nullptr, "ColorScheme", nullptr, name, sizeof name))
        name[0] = 0;
    const ColorScheme* scheme = FindColorScheme(name);
    if (IsMonochrome(scheme)) {
        // A monochrome scheme chosen by name also turns the setting on, so that code reading
        // "ForceMono" agrees with the scheme.
        if (config && config->OverrideLayer())
            config->OverrideLayer()->SetString(nullptr, "ForceMono", nullptr, "1");
    } else {
        // A non-empty NO_COLOR asks programs for no colour unless told
        // otherwise, so it is the default of "ForceMono".
        const char* no_color = std::getenv("NO_COLOR");
        const bool by_environment = no_color && no_color[0];
        if (ReadBoolean(config, nullptr, "ForceMono", by_environment)) {
            // Keeps the contrast of the scheme being replaced: the default maps role 0x01 to 0x07
            // and becomes "mono", while "white" maps it to 0x00 and becomes "inverse".
            bool light_text = MapRole(scheme, 0x01) != 0;
            scheme = &kSchemes[light_text ? kMonoIndex : kInverseIndex];
            // The toolkit's monochrome drawing follows the setting.
            if (by_environment && config && config->OverrideLayer() &&
                !config->GetString(nullptr, "ForceMono", nullptr, nullptr, 0))
                config->OverrideLayer()->SetString(nullptr, "ForceMono", nullptr, "1");
        }
    }
    // Stored even when null, so a new choice replaces an earlier one completely.
    current_scheme = scheme;
    return scheme;
}

const ColorScheme* CurrentColorScheme() { return current_scheme; }

}  // namespace tsl
