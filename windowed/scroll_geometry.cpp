// Scroll states, bar scaling and the cell geometry of the window.
#include "windowed/scroll_geometry.h"

#include <climits>

namespace tsl {
namespace {

// Division rounding towards minus infinity, since pixel offsets above the
// text are negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    // C++ division truncates towards zero, which is already the floor when the signs agree or
    // nothing remains.
    const std::int64_t q = a / b;
    // A remainder with operands of opposite signs means truncation went up, so one is taken off:
    // -5 / 16 gives q = 0 with a remainder, and the result is -1.
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Rounds up by flooring the negated value: 17 over 16 becomes -FloorDiv(-17, 16) = -(-2) = 2.
std::int64_t CeilDiv(std::int64_t a, std::int64_t b) { return -FloorDiv(-a, b); }

std::uint64_t Unsigned(std::int64_t v) { return v < 0 ? 0 : static_cast<std::uint64_t>(v); }

// a * b / c without overflow, for 0 <= a <= c.
std::int64_t Scale(std::int64_t a, std::int64_t b, std::int64_t c)
{
    if (c <= 0)
        return 0;
    // Two 63-bit factors need up to 126 bits, hence the 128-bit product. As a <= c, the quotient
    // is at most b and fits 64 bits again.
    const unsigned __int128 product = static_cast<unsigned __int128>(Unsigned(a)) * Unsigned(b);
    return static_cast<std::int64_t>(product / static_cast<unsigned __int128>(c));
}

}  // namespace

bool ScrollState::Set(std::int64_t new_range, std::int64_t new_page, std::int64_t wanted)
{
    // Read before the fields change; the return value compares it with the new state.
    const bool was = InUse();
    if (new_page < new_range) {
        range = new_range;
        page = new_page;
        // Range and page are set first because the clamp uses them: range 1000, page 300 and
        // wanted 900 give position 700.
        position = Clamp(wanted, 0, range - page);
    } else {
        // With all three at 0, InUse() is false and Last() is 0, so a later MoveTo can only arrive
        // at 0.
        position = range = page = 0;
    }
    return was != InUse();
}

bool ScrollState::MoveTo(std::int64_t wanted)
{
    const std::int64_t target = Clamp(wanted, 0, Last());
    if (target == position)
        return false;
    position = target;
    return true;
}

BarSetting BarFor(const ScrollState& state)
{
    BarSetting bar;
    const std::int64_t last = state.Last();
    // Up to kBarLimit one bar unit is one pixel, and the casts to int lose nothing. A page may
    // still be larger than an int, so it is capped separately.
    if (last <= kBarLimit) {
        bar.maximum = static_cast<int>(last);
        bar.page_step = static_cast<int>(state.page < 1 ? 1 : (state.page > INT_MAX ? INT_MAX : state.page));
        bar.value = static_cast<int>(Clamp(state.position, 0, last));
        return bar;
    }
    bar.maximum = static_cast<int>(kBarLimit);
    // The page shrinks by the same factor as the position: with last = 2^31 and a page of 1000
    // pixels the step is 500. Capping the page at last keeps Scale's a <= c.
    const std::int64_t step = Scale(state.page < last ? state.page : last, kBarLimit, last);
    bar.page_step = static_cast<int>(step < 1 ? 1 : step);
    bar.value = static_cast<int>(Scale(Clamp(state.position, 0, last), kBarLimit, last));
    return bar;
}

std::int64_t PositionForBar(const ScrollState& state, int value)
{
    const std::int64_t last = state.Last();
    const std::int64_t v = value < 0 ? 0 : value;
    if (last <= kBarLimit)
        return Clamp(v, 0, last);
    // The bar's end maps straight to the last position, and larger values never reach Scale, which
    // needs v <= kBarLimit.
    if (v >= kBarLimit)
        return last;
    // BarFor and this both round down, so a position between the ends may come back slightly
    // smaller: with last = 2^31, position 5 becomes bar value 2 and then position 4.
    return Scale(v, last, kBarLimit);
}

Range VisibleRange(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                   std::int64_t horizontal)
{
    const std::int64_t first_line = CeilDiv(vertical < 0 ? 0 : vertical, cell.height);
    const std::int64_t first_column = CeilDiv(horizontal < 0 ? 0 : horizontal, cell.width);
    const std::int64_t usable = viewport.height - viewport.top_margin - viewport.bottom_margin - 2 * kGutter;
    std::int64_t last_line = FloorDiv(vertical + usable, cell.height) - 1;
    std::int64_t last_column = FloorDiv(horizontal + viewport.width - 2 * kGutter, cell.width) - 1;
    // An area too small for one whole line would put the last before the first; the range then
    // holds just the first line.
    if (last_line < first_line)
        last_line = first_line;
    if (last_column < first_column)
        last_column = first_column;
    return Range{Position{Line{Unsigned(first_line)}, Column{Unsigned(first_column)}},
                 Position{Line{Unsigned(last_line)}, Column{Unsigned(last_column)}}};
}

std::uint64_t PageLinesFor(const CellSize& cell, std::int64_t client_height)
{
    // Half a line is added before the floor, so a nearly whole line counts: 400 pixels with
    // 16-pixel lines give 405 / 16 = 25, less one is 24.
    const std::int64_t lines = FloorDiv(client_height + cell.height / 2 - kGutter, cell.height) - 1;
    return lines < 1 ? 1 : static_cast<std::uint64_t>(lines);
}

std::int64_t VerticalRange(const CellSize& cell, std::int64_t line_count, const TextViewport& viewport)
{
    // An empty document still takes the height of one line.
    const std::int64_t lines = line_count < 1 ? 1 : line_count;
    // Far beyond any file: keeps the product in 64 bits.
    const std::int64_t capped = lines > (INT64_MAX / 4) / cell.height ? (INT64_MAX / 4) / cell.height : lines;
    return capped * cell.height + viewport.top_margin + viewport.bottom_margin + 2 * kGutter;
}

std::int64_t HorizontalRange(std::int64_t width_extent) { return (width_extent < 0 ? 0 : width_extent) + 2 * kGutter; }

CellSpan PaintSpan(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                   std::int64_t horizontal, std::int64_t left, std::int64_t top, std::int64_t right,
                   std::int64_t bottom)
{
    // Moves the margin into the scroll offset, as CellY does, so the row arithmetic below is the
    // inverse of CellY.
    const std::int64_t v = vertical - viewport.top_margin;
    CellSpan span;
    // Floor for the first row and ceiling for the end include rows the rectangle only touches. At
    // vertical 0 without a margin, top 0 gives -3 / 16, row -1: the gutter above the text counts
    // as a row outside the document.
    span.first_row = FloorDiv(v + top - kGutter, cell.height);
    span.end_row = CeilDiv(v + bottom - kGutter, cell.height);
    span.first_column = FloorDiv(horizontal + left - kGutter, cell.width);
    // Unlike rows, columns never go negative; a rectangle wholly inside the left gutter ends up
    // with a count of 0.
    if (span.first_column < 0)
        span.first_column = 0;
    const std::int64_t end_column = CeilDiv(horizontal + right - kGutter, cell.width);
    span.column_count = end_column > span.first_column ? end_column - span.first_column : 0;
    return span;
}

std::int64_t CellX(const CellSize& cell, std::int64_t horizontal, std::int64_t column)
{
    return column * cell.width - horizontal + kGutter;
}

std::int64_t CellY(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical, std::int64_t line)
{
    return line * cell.height - (vertical - viewport.top_margin) + kGutter;
}

LineBand ShownLines(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical)
{
    // The same row arithmetic as PaintSpan, for a rectangle from 0 to the full client height.
    const std::int64_t v = vertical - viewport.top_margin;
    return LineBand{FloorDiv(v - kGutter, cell.height), CeilDiv(v + viewport.height - kGutter, cell.height)};
}

}  // namespace tsl
