// Painter: what a window client draws with in its Paint. It holds the
// window's screen origin and a clip rectangle in screen coordinates, takes
// window coordinates, and draws into the console driver's grid.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/console_event.h"

namespace tsl {

class Painter {
public:
    // Clip: left, top, right, bottom (exclusive) on the screen.
    Painter(std::int32_t origin_x, std::int32_t origin_y, std::int32_t clip_left, std::int32_t clip_top,
            std::int32_t clip_right, std::int32_t clip_bottom);

    // `length` 0x7FFFFFFF or more: up to the NUL; at most 0x3FFFFFFF.
    void Text(std::int32_t x, std::int32_t y, const char* text, std::int32_t length, std::uint16_t attribute);
    // A row of cells (text or byte cells with their attributes), clipped:
    // a wide character cut by the clip is left out whole, its half blank.
    void Cells(std::int32_t x, std::int32_t y, const ConsoleCell* cells, std::int32_t count);
    // Text of the program's chrome (titles, list items, labels): with a
    // UTF-8 front end its characters are decoded into cells (an invalid
    // byte keeps its code page 437 glyph), else a byte a cell as Text. At
    // most `columns` columns; a character that does not fit whole is left
    // out. Returns the columns drawn.
    std::int32_t Label(std::int32_t x, std::int32_t y, const char* text, std::size_t length,
                       std::uint16_t attribute, std::int32_t columns);
    // The columns Label takes for the text.
    static std::int32_t LabelColumns(const char* text, std::size_t length);
    // Nothing unless width and height are positive; codes 256-279 are
    // graphics characters.
    void Fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, int code,
              std::uint16_t attribute);
    void Frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t attribute);
    void DoubleFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     std::uint16_t attribute);
    void RaisedFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SunkenFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void RaisedBlock(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void SunkenBlock(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);

    // A frame from eight codes {top-left, top, top-right, left, right,
    // bottom-left, bottom, bottom-right}; the top-left corner, top and left
    // edges and bottom-left corner in `light`, the rest in `dark`.
    void DrawFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const int codes[8],
                   std::uint16_t light, std::uint16_t dark);

private:
    std::int32_t origin_x_;
    std::int32_t origin_y_;
    std::int32_t clip_left_;
    std::int32_t clip_top_;
    std::int32_t clip_right_;  // exclusive
    std::int32_t clip_bottom_;  // exclusive
};

// Frame codes.
extern const int kSingleFrameCodes[8];
extern const int kDoubleFrameCodes[8];
extern const int kBlockFrameCodes[8];
// Console attributes of the 3-D frames: bright white on grey, dark grey on grey.
inline constexpr std::uint16_t kFrameLight = 0x7F;
inline constexpr std::uint16_t kFrameDark = 0x78;

}  // namespace tsl
