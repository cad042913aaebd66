// The console attribute tables of the colour schemes, and the mapping of
// logical attributes through them.
#include "console/color_scheme.h"

#include "foundation/strings.h"

namespace tsl {
namespace {

using enum ColorRole;

constexpr std::uint8_t Fg(ColorRole role) { return ForegroundOf(role); }
// The role stays in the high nibble, matching the unshifted mask in MapColor.
constexpr std::uint8_t Bg(ColorRole role) { return BackgroundOf(role); }

// A role missing from this table as well maps to 0, so a new role needs its pairs here. Background
// values use only the high nibble and foreground values only the low one, which lets MapColor join
// them with OR.
constexpr ColorPair kDefaultPairs[] = {
    {Bg(kPlainText), 0x00}, {Fg(kPlainText), 0x07},
    {Bg(kSelected), 0x10}, {Fg(kSelected), 0x0F},
    {Bg(kTitle), 0x30}, {Fg(kTitle), 0x0F},
    {Bg(kFace), 0x70}, {Fg(kFace), 0x00},
    {Bg(kHotKey), 0x70}, {Fg(kHotKey), 0x04},
    {Bg(kFocus), 0x00}, {Fg(kFocus), 0x0F},
    {Bg(kSelection), 0x10}, {Fg(kSelection), 0x0F},
    {Bg(kScrollBar), 0x70}, {Fg(kScrollBar), 0x00},
};
// Only roles that differ from the default table are listed. A title under this scheme still gets
// 0x30 and 0x0F from there, giving 0x3F. Both halves of a changed role are given, because each
// half is looked up by itself.
constexpr ColorPair kWhitePairs[] = {
    {Bg(kPlainText), 0xF0}, {Fg(kPlainText), 0x00},
    {Bg(kFocus), 0xF0}, {Fg(kFocus), 0x00},
};
// Shared by the gray and the amber scheme, so a change here alters both.
constexpr ColorPair kGrayPairs[] = {
    {Bg(kPlainText), 0x70}, {Fg(kPlainText), 0x00},
    {Bg(kScrollBar), 0x00}, {Fg(kScrollBar), 0x07},
};
constexpr ColorPair kRedPairs[] = {
    {Bg(kPlainText), 0x40}, {Fg(kPlainText), 0x0F},
};
constexpr ColorPair kGreenPairs[] = {
    {Bg(kPlainText), 0x20}, {Fg(kPlainText), 0x0F},
};
constexpr ColorPair kBluePairs[] = {
    {Bg(kPlainText), 0x10}, {Fg(kPlainText), 0x0F},
    {Bg(kSelected), 0x20}, {Fg(kSelected), 0x0F},
};
constexpr ColorPair kCyanPairs[] = {
    {Bg(kPlainText), 0x30}, {Fg(kPlainText), 0x0F},
    {Bg(kTitle), 0x40}, {Fg(kTitle), 0x0F},
};
// Plain text is left to the default table, which gives 0x00 and 0x07.
constexpr ColorPair kMonoPairs[] = {
    {Bg(kTitle), 0x70}, {Fg(kTitle), 0x00},
    {Bg(kSelected), 0x70}, {Fg(kSelected), 0x00},
    {Bg(kFace), 0x00}, {Fg(kFace), 0x07},
    {Bg(kHotKey), 0x00}, {Fg(kHotKey), 0x0F},
    {Bg(kFocus), 0x70}, {Fg(kFocus), 0x00},
    {Bg(kSelection), 0x00}, {Fg(kSelection), 0x0F},
};
// Lists the same roles as the default table, so none of them falls through to it.
constexpr ColorPair kInversePairs[] = {
    {Bg(kPlainText), 0x70}, {Fg(kPlainText), 0x00},
    {Bg(kTitle), 0x00}, {Fg(kTitle), 0x07},
    {Bg(kSelected), 0x00}, {Fg(kSelected), 0x07},
    {Bg(kFace), 0x00}, {Fg(kFace), 0x07},
    {Bg(kHotKey), 0x00}, {Fg(kHotKey), 0x0F},
    {Bg(kFocus), 0x70}, {Fg(kFocus), 0x00},
    {Bg(kSelection), 0x00}, {Fg(kSelection), 0x0F},
    {Bg(kScrollBar), 0x00}, {Fg(kScrollBar), 0x07},
};

// The array's length is deduced, so the count cannot drift from the pairs.
template <std::size_t N>
constexpr ColorScheme Scheme(ColorSchemeId id, const ColorPair (&pairs)[N])
{
    return {SchemeInfo(id).name, pairs, N};
}
// With a count of 0 the null pairs are never read, and every role comes from the default table.
constexpr ColorScheme Scheme(ColorSchemeId id) { return {SchemeInfo(id).name, nullptr, 0}; }

constexpr ColorScheme kDefault = Scheme(ColorSchemeId::kDefault, kDefaultPairs);
// The named schemes, indexed by ColorSchemeId - 1.
constexpr ColorScheme kSchemes[] = {
    Scheme(ColorSchemeId::kSystem),
    Scheme(ColorSchemeId::kBlack),
    Scheme(ColorSchemeId::kWhite, kWhitePairs),
    Scheme(ColorSchemeId::kGray, kGrayPairs),
    Scheme(ColorSchemeId::kAmber, kGrayPairs),
    Scheme(ColorSchemeId::kRed, kRedPairs),
    Scheme(ColorSchemeId::kGreen, kGreenPairs),
    Scheme(ColorSchemeId::kBlue, kBluePairs),
    Scheme(ColorSchemeId::kCyan, kCyanPairs),
    Scheme(ColorSchemeId::kMono, kMonoPairs),
    Scheme(ColorSchemeId::kInverse, kInversePairs),
};
constexpr std::size_t kSchemeCount = sizeof kSchemes / sizeof kSchemes[0];
// The extra one is kDefault, which has no entry in kSchemes. This checks the number but not the
// order, which must follow ColorSchemeId because TableOf indexes by it.
static_assert(kSchemeCount + 1 == kColorSchemeIdCount, "one console table per named scheme");

// Success is returned apart from the attribute because 0x00 is a valid attribute. When the role is
// not found, the output is left untouched.
constexpr bool LookUpRole(const ColorScheme* scheme, std::uint8_t role, std::uint8_t* attribute)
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

constexpr std::uint8_t MapRole(const ColorScheme* scheme, std::uint8_t role)
{
    std::uint8_t attribute = 0;
    // A zero nibble names no role and adds nothing to the attribute.
    if (role == 0)
        return 0;
    // The scheme's own pair wins; the default table is searched only when the scheme has none or
    // is null.
    if (LookUpRole(scheme, role, &attribute) || LookUpRole(&kDefault, role, &attribute))
        return attribute;
    return 0;
}

// kDefault must be caught before indexing, since its id has no slot in kSchemes. Null is a normal
// result that stands for the default table alone.
constexpr const ColorScheme* TableOf(ColorSchemeId id)
{
    return id == ColorSchemeId::kDefault ? nullptr : &kSchemes[static_cast<std::size_t>(id) - 1];
}

// The core's light-text mark of each scheme (which decides "mono" against
// "inverse") agrees with the tables: a light text has a foreground.
constexpr bool LightTextAgrees()
{
    for (const ColorSchemeInfo& info : kColorSchemeInfo) {
        // Monochrome schemes are left out, as the mark serves to choose between them.
        if (IsMonochrome(info.id))
            continue;
        // For example, the black scheme has no pairs, so its plain text gets 0x07 and counts as
        // light; the white scheme's 0x00 counts as dark.
        if ((MapRole(TableOf(info.id), Fg(kPlainText)) != 0) != info.light_text)
            return false;
    }
    return true;
}
static_assert(LightTextAgrees(), "light_text of kColorSchemeInfo matches the console tables");

}  // namespace

// The count leaves out the default table, which DefaultColorScheme returns.
const ColorScheme* ColorSchemes(std::size_t* count)
{
    if (count)
        *count = kSchemeCount;
    return kSchemes;
}

const ColorScheme& DefaultColorScheme() { return kDefault; }

const ColorScheme* ConsoleColorScheme(ColorSchemeId id) { return TableOf(id); }

const ColorScheme* FindColorScheme(const char* name) { return TableOf(FindColorSchemeId(name)); }

// Each half is mapped alone and may come from a different table. The selected role in both halves
// gives 0x20 | 0x0F = 0x2F under the blue scheme and 0x10 | 0x0F = 0x1F under the default table.
std::uint8_t MapColor(const ColorScheme* scheme, std::uint8_t logical)
{
    return static_cast<std::uint8_t>(MapRole(scheme, logical & 0x0F) | MapRole(scheme, logical & 0xF0));
}

// A null result can be passed straight to MapColor; it is not an error.
const ColorScheme* ChooseColorScheme(Config* config) { return TableOf(ChooseColorSchemeId(config)); }

const ColorScheme* CurrentColorScheme() { return TableOf(CurrentColorSchemeId()); }

}  // namespace tsl
