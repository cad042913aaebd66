// The window's pixel geometry: scroll states in 64-bit pixels, the scroll
// bar's scaled units, and the rows, columns and lines a pixel rectangle
// covers. Text starts 3 pixels in from the left and 3 pixels below the top
// margin: column c of line n lies at x = c * cell width - horizontal
// position + 3 and y = n * line height - (vertical position - top margin) + 3.
//
// Pixel positions of a large file pass 2^31 (1 GiB of short lines at 16
// pixels), so every position here is 64-bit; Qt's scroll bars take int, so
// a bar's range above kBarLimit is given in a scaled unit that is exact at
// both ends (0 and the last position map to each other).
#pragma once

#include <cstdint>

#include "foundation/units.h"

namespace tsl {

inline constexpr std::int64_t kGutter = 3;  // pixels around the text on every side
inline constexpr std::int64_t kBarLimit = std::int64_t{1} << 30;  // largest bar maximum in bar units

// One scroll direction, in pixels. In use (the bar shown) while page < range.
struct ScrollState {
    std::int64_t position = 0;  // 0 .. range - page while in use, else 0
    std::int64_t range = 1;
    std::int64_t page = 1;

    bool InUse() const { return page < range; }
    std::int64_t Last() const { return InUse() ? range - page : 0; }
    // Sets range and page and moves to `wanted` (clamped); a state whose
    // page covers its range is emptied (range and page 0). Returns whether
    // the bar appeared or disappeared.
    bool Set(std::int64_t new_range, std::int64_t new_page, std::int64_t wanted);
    // Moves to `wanted` clamped to 0 .. Last(); true when it moved.
    bool MoveTo(std::int64_t wanted);
};

// What a Qt scroll bar is given for a state: 0 .. maximum, its page step
// and value, all in bar units (pixels while the range fits kBarLimit).
struct BarSetting {
    int maximum = 0;
    int page_step = 1;
    int value = 0;
};
BarSetting BarFor(const ScrollState& state);
// The pixel position of a bar value given by BarFor's scale (exact at 0
// and at the maximum).
std::int64_t PositionForBar(const ScrollState& state, int value);

struct CellSize {
    std::int64_t width = 8;  // cell width in pixels, at least 1
    std::int64_t height = 16;  // line height in pixels, at least 1
};

// The part of the client area the text may use.
struct TextViewport {
    std::int64_t width = 0;  // client width
    std::int64_t height = 0;  // client height
    std::int64_t top_margin = 0;  // rows hidden under a dialog at the top, in pixels
    std::int64_t bottom_margin = 0;  // and at the bottom
};

// The fully visible lines and columns (both ends included): the first is
// the first line whose top is at or below the vertical position (0 at the
// very top), the last never before the first.
Range VisibleRange(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                   std::int64_t horizontal);

// Lines of a page: (client height + line height / 2 - 3) / line height - 1,
// at least 1.
std::uint64_t PageLinesFor(const CellSize& cell, std::int64_t client_height);

// Vertical range of a document of `line_count` lines, horizontal range of
// a width extent in pixels.
std::int64_t VerticalRange(const CellSize& cell, std::int64_t line_count, const TextViewport& viewport);
std::int64_t HorizontalRange(std::int64_t width_extent);

// The rows [first, end) and the columns [first, first + count) that a
// paint rectangle (left, top, right, bottom exclusive, in client pixels)
// touches; rows are lines of the document, possibly outside it.
struct CellSpan {
    std::int64_t first_row = 0;
    std::int64_t end_row = 0;
    std::int64_t first_column = 0;
    std::int64_t column_count = 0;
};
CellSpan PaintSpan(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                   std::int64_t horizontal, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom);

// Client coordinates of the top-left corner of a cell.
std::int64_t CellX(const CellSize& cell, std::int64_t horizontal, std::int64_t column);
std::int64_t CellY(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical, std::int64_t line);

// The lines [first, end) a client band of the window shows (for turning
// dirty lines into repaint bands).
struct LineBand {
    std::int64_t first = 0;
    std::int64_t end = 0;
};
LineBand ShownLines(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical);

}  // namespace tsl
