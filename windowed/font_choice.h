// The editor font: "FontName" with "FontHeight" (the line height it is to
// have) from the settings, else the system's fixed font, else DejaVu Sans
// Mono; a font from the fallbacks writes the five font keys with what was
// measured ("FontName", "FontHeight", "FontWidth", "FontType",
// "FontCharSet"), so that every later window finds the same font.
//
// "FontHeight" holds the measured line height (character height plus
// leading), so the font is made at the pixel size whose measured line height
// is that height: made at the height itself, a font with leading would grow
// on every round trip through the settings.
#pragma once

#include <QFont>

#include <cstdint>

namespace tsl {

class Configuration;

// The line height of a font at a pixel size, for the search below.
using LineHeightAt = std::int64_t (*)(int pixel_size, const void* context);

// The pixel size whose line height equals `line_height`; else the largest
// whose line height is below it; at least 1.
int PixelSizeForLineHeight(std::int64_t line_height, LineHeightAt height_at, const void* context);

// The measured line height of a font (as the painter's cell).
std::int64_t LineHeightOf(const QFont& font);

struct FontChoice {
    QFont font;
    bool from_settings = false;  // false: a fallback, whose keys are to be written
};

// The font the settings name, or a fallback.
FontChoice ChooseEditorFont(Configuration* config);

// Writes the five font keys for a font with the measured cell.
[[nodiscard]] bool WriteFontSettings(Configuration* config, const QFont& font, std::int64_t cell_width,
                                     std::int64_t line_height);

}  // namespace tsl
