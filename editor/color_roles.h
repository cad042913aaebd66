// Colour roles and colour schemes that every front end shares. A front end
// paints with logical attributes: a foreground role in the low nibble and a
// background role in the high nibble; each front end keeps its own table
// from (scheme, role) to its colours (console attributes, RGB).
//
// The scheme is chosen once per start from "ColorScheme" and "ForceMono"
// (whose default follows NO_COLOR); the choice is kept as the process's
// current scheme.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class Config;

enum class ColorRole : std::uint8_t {
    kPlainText = 1,  // the document's text
    kSelected = 2,  // selected text in the document
    kTitle = 3,  // title bars
    kFace = 4,  // dialog and menu faces
    kHotKey = 5,  // hot-key letters
    kFocus = 7,  // fields, list items, focused items
    kSelection = 8,  // selected text in fields
    kScrollBar = 9,  // scroll bars
};

// The role as a foreground (low nibble) or a background (high nibble).
constexpr std::uint8_t ForegroundOf(ColorRole role) { return static_cast<std::uint8_t>(role); }
constexpr std::uint8_t BackgroundOf(ColorRole role) { return static_cast<std::uint8_t>(static_cast<std::uint8_t>(role) << 4); }
// A logical attribute: `foreground` on `background`.
constexpr std::uint8_t LogicalAttribute(ColorRole foreground, ColorRole background)
{
    return static_cast<std::uint8_t>(ForegroundOf(foreground) | BackgroundOf(background));
}
// A logical attribute with the role's own foreground and background.
constexpr std::uint8_t LogicalAttribute(ColorRole role) { return LogicalAttribute(role, role); }

// The named schemes, in their documented order; kDefault is the front
// end's default table alone (no name, or a name that is not a scheme).
enum class ColorSchemeId : std::uint8_t {
    kDefault,
    kSystem,
    kBlack,
    kWhite,
    kGray,
    kAmber,
    kRed,
    kGreen,
    kBlue,
    kCyan,
    kMono,
    kInverse,
};

struct ColorSchemeInfo {
    ColorSchemeId id;
    const char* name;  // as written in "ColorScheme", compared without case
    // Its plain text is light on dark: "ForceMono" turns it into "mono",
    // any other into "inverse".
    bool light_text;
};

inline constexpr ColorSchemeInfo kColorSchemeInfo[] = {
    {ColorSchemeId::kDefault, "", true},
    {ColorSchemeId::kSystem, "system", true},
    {ColorSchemeId::kBlack, "black", true},
    {ColorSchemeId::kWhite, "white", false},
    {ColorSchemeId::kGray, "gray", false},
    {ColorSchemeId::kAmber, "amber", false},
    {ColorSchemeId::kRed, "red", true},
    {ColorSchemeId::kGreen, "green", true},
    {ColorSchemeId::kBlue, "blue", true},
    {ColorSchemeId::kCyan, "cyan", true},
    {ColorSchemeId::kMono, "mono", true},
    {ColorSchemeId::kInverse, "inverse", false},
};
inline constexpr std::size_t kColorSchemeIdCount = sizeof kColorSchemeInfo / sizeof kColorSchemeInfo[0];

constexpr bool ColorSchemeInfoInOrder()
{
    for (std::size_t i = 0; i < kColorSchemeIdCount; ++i)
        if (static_cast<std::size_t>(kColorSchemeInfo[i].id) != i)
            return false;
    return true;
}
static_assert(ColorSchemeInfoInOrder(), "kColorSchemeInfo is indexed by ColorSchemeId");

constexpr const ColorSchemeInfo& SchemeInfo(ColorSchemeId id) { return kColorSchemeInfo[static_cast<std::size_t>(id)]; }
constexpr bool IsMonochrome(ColorSchemeId id) { return id == ColorSchemeId::kMono || id == ColorSchemeId::kInverse; }

// The scheme called `name` (letter case ignored), or kDefault.
ColorSchemeId FindColorSchemeId(const char* name);

// Reads "ColorScheme" and "ForceMono" and returns the scheme to use.
// "ForceMono" (default: a non-empty NO_COLOR) turns a scheme with light text
// into "mono" and any other into "inverse"; choosing "mono" or "inverse" by
// name, or monochrome by NO_COLOR alone, sets "ForceMono" in the
// configuration's override layer so that the front end's monochrome drawing
// follows. The choice becomes the current scheme.
ColorSchemeId ChooseColorSchemeId(Config* config);
// The scheme of the last ChooseColorSchemeId (kDefault before it).
ColorSchemeId CurrentColorSchemeId();

}  // namespace tsl
