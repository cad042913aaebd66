// Console attributes of the colour schemes: each scheme (editor/color_roles.h
// names the schemes and chooses one) is a table of {role, console attribute}
// pairs over a default table. A logical attribute names a foreground role in
// its low nibble and a background role in its high nibble; each nibble is
// looked up in the chosen scheme, then in the default table, and the two
// console attributes are ORed together.
//
// ChooseColorScheme picks the scheme from the configuration once, when the
// toolkit's screen is made; the console view and the toolkit both colour
// through the scheme it chose.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/color_roles.h"

namespace tsl {

class Config;

struct ColorPair {
    std::uint8_t role;  // ForegroundOf or BackgroundOf a ColorRole
    std::uint8_t attribute;  // console attribute (low nibble foreground, high background)
};

struct ColorScheme {
    const char* name;  // as written in "ColorScheme", compared without case
    const ColorPair* pairs;
    std::size_t count;
};

// The eleven named schemes, in their documented order.
const ColorScheme* ColorSchemes(std::size_t* count);
// The default table that every scheme falls back on.
const ColorScheme& DefaultColorScheme();
// The named scheme (letter case ignored), or none for an unknown name.
const ColorScheme* FindColorScheme(const char* name);
// The table of a scheme (none for kDefault).
const ColorScheme* ConsoleColorScheme(ColorSchemeId id);

// Console attribute of `logical` under `scheme` (none: the default table alone).
std::uint8_t MapColor(const ColorScheme* scheme, std::uint8_t logical);

// The table of ChooseColorSchemeId's choice (none for the default table
// alone).
const ColorScheme* ChooseColorScheme(Config* config);
// The table of the current scheme (none before the first choice).
const ColorScheme* CurrentColorScheme();

// Maps logical attributes under one scheme and remembers the last mapping,
// since consecutive cells mostly share their colour.
class ColorMapper {
public:
    explicit ColorMapper(const ColorScheme* scheme = nullptr) : scheme_(scheme) {}
    void SetScheme(const ColorScheme* scheme)
    {
        scheme_ = scheme;
        valid_ = false;
    }
    std::uint8_t Map(std::uint8_t logical)
    {
        if (!valid_ || logical != last_logical_) {
            last_logical_ = logical;
            last_attribute_ = MapColor(scheme_, logical);
            valid_ = true;
        }
        return last_attribute_;
    }

private:
    const ColorScheme* scheme_;
    bool valid_ = false;  // last_logical_ and last_attribute_ hold a mapping
    std::uint8_t last_logical_ = 0;
    std::uint8_t last_attribute_ = 0;
};

}  // namespace tsl
