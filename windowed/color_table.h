// Colours of the window's text: each scheme is a list of {attribute, RGB}
// pairs over a default list. The window uses four attributes: 0x01 text,
// 0x02 selected text, 0x10 background and 0x20 selected background. A cell
// attribute's low nibble 2 selects the selected text colour, its high
// nibble 0x20 the selected background.
//
// The schemes are the core's (editor/color_roles.h). "system" takes the
// palette's window (Base) and text colours for plain text; a name that is
// no scheme, or none, means "system".
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

using Rgb = std::uint32_t;  // 0xRRGGBB

struct WindowColors {
    Rgb text = 0;
    Rgb selected_text = 0;
    Rgb background = 0;
    Rgb selected_background = 0;

    Rgb Foreground(std::uint8_t attribute) const { return (attribute & 0x0F) == 0x02 ? selected_text : text; }
    Rgb Background(std::uint8_t attribute) const { return (attribute & 0xF0) == 0x20 ? selected_background : background; }
    friend bool operator==(const WindowColors&, const WindowColors&) = default;
};

// The colours of the scheme `name` (letter case ignored; unknown or empty
// selects "system"), with the system's window and text colours for
// "system".
WindowColors ColorsForScheme(const char* name, Rgb system_background, Rgb system_text);

}  // namespace tsl
