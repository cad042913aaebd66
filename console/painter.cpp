// Clipped drawing into the console grid.
#include "console/painter.h"

#include <cstring>

#include "console/console_driver.h"
#include "foundation/text_encoding.h"
#include "text/unicode.h"

namespace tsl {

// Turns window coordinates into screen cells and cuts each drawing call to the clip rectangle
// before it reaches the console driver. Text, Cells and Fill add the origin, clip and then make at
// most one driver call. Label and the frame methods draw through those three, so they do no
// clipping of their own. Origin and clip are set by the constructor and only read afterwards, so
// calls may come in any order and a later one draws over an earlier one.
const int kSingleFrameCodes[8] = {262, 260, 263, 261, 261, 264, 260, 265};
const int kDoubleFrameCodes[8] = {268, 266, 269, 267, 267, 270, 266, 271};
const int kBlockFrameCodes[8] = {256, 257, 256, 256, 256, 256, 258, 256};

Painter::Painter(std::int32_t origin_x, std::int32_t origin_y, std::int32_t clip_left, std::int32_t clip_top,
                 std::int32_t clip_right, std::int32_t clip_bottom)
    : origin_x_(origin_x), origin_y_(origin_y), clip_left_(clip_left), clip_top_(clip_top),
      clip_right_(clip_right), clip_bottom_(clip_bottom)
{
}

void Painter::Text(std::int32_t x, std::int32_t y, const char* text, std::int32_t length, std::uint16_t attribute)
{
    if (!text)
        return;
    std::int64_t n = length;
    // The scan is bounded as well, so even a text with no NUL in that range gives a finite length.
    if (length >= kConTextToNul)
        n = static_cast<std::int64_t>(strnlen(text, 0x3FFFFFFF));
    // Explicit lengths get the same cap as scanned ones.
    if (n > 0x3FFFFFFF)
        n = 0x3FFFFFFF;
    std::int64_t sy = static_cast<std::int64_t>(origin_y_) + y;
    // Rows are all or nothing: a text is one row high, so a row outside the clip ends the call.
    // Negative lengths end here too.
    if (n <= 0 || sy < clip_top_ || sy >= clip_bottom_)
        return;
    std::int64_t sx = static_cast<std::int64_t>(origin_x_) + x;
    // Bytes hidden left of the clip. With origin 10, x -3, 8 bytes and a clip from 10 to 14, sx is
    // 7, skip 3, start 10 and end 14, so 4 bytes from text + 3 are drawn.
    std::int64_t skip = sx < clip_left_ ? clip_left_ - sx : 0;
    if (skip >= n)
        return;
    std::int64_t end = sx + n < clip_right_ ? sx + n : clip_right_;
    std::int64_t start = sx + skip;
    if (end <= start)
        return;
    // The casts lose nothing: start and end now lie within the clip, whose edges are 32-bit.
    ConText(static_cast<std::int32_t>(start), static_cast<std::int32_t>(sy), text + skip,
            static_cast<std::int32_t>(end - start), attribute);
}

void Painter::Cells(std::int32_t x, std::int32_t y, const ConsoleCell* cells, std::int32_t count)
{
    const std::int64_t sy = static_cast<std::int64_t>(origin_y_) + y;
    // Wide sums are compared before narrowing, so a row far off the screen cannot wrap back into
    // the clip.
    if (!cells || count <= 0 || sy < clip_top_ || sy >= clip_bottom_)
        return;
    const std::int64_t sx = static_cast<std::int64_t>(origin_x_) + x;
    const std::int64_t skip = sx < clip_left_ ? clip_left_ - sx : 0;
    const std::int64_t end = sx + count < clip_right_ ? sx + count : clip_right_;
    const std::int64_t start = sx + skip;
    if (skip >= count || end <= start)
        return;
    // ConCells blanks the halves the clip leaves alone.
    ConCells(static_cast<std::int32_t>(start), static_cast<std::int32_t>(sy), cells + skip,
             static_cast<std::int32_t>(end - start));
}

namespace {

// The cell of the label unit at `p` (of `n` bytes); `bytes` gets its length.
ConsoleCell LabelCell(const std::uint8_t* p, std::size_t n, std::uint16_t attribute, std::uint32_t* bytes,
                      std::uint32_t* columns)
{
    const unicode::Unit unit = unicode::DecodeUnit(p, n);
    *bytes = unit.bytes;
    *columns = 1;
    // Starting from a byte cell means that the early return below shows the raw first byte.
    ConsoleCell cell = ByteCell(p[0], attribute);
    // An ASCII byte that begins a longer unit does not return here; it goes on to become a text
    // cell with the rest of its unit.
    if ((p[0] < 0x80 && unit.bytes == 1) || unit.kind == unicode::UnitKind::kInvalid ||
        unit.kind == unicode::UnitKind::kControl)
        return cell;
    cell.kind = kConCellText;
    if (unit.kind == unicode::UnitKind::kNonPrintable) {
        std::memcpy(cell.text, "\xEF\xBF\xBD", 3);
        return cell;
    }
    std::size_t at = 0;
    // The fixed character takes three bytes of the cell, and the unit's own bytes are appended
    // after it.
    if (unit.kind == unicode::UnitKind::kOrphan) {
        std::memcpy(cell.text, "\xE2\x97\x8C", 3);
        at = 3;
    }
    // Whole code points only, as many as fit.
    for (std::size_t i = 0; i < unit.bytes;) {
        std::uint32_t code;
        const std::uint32_t m = unicode::Decode(p + i, unit.bytes - i, &code);
        // Code points that do not fit are dropped from the cell, but `bytes` still covers the
        // whole unit, so the caller steps past them.
        if (m == 0 || at + m > sizeof cell.text)
            break;
        std::memcpy(cell.text + at, p + i, m);
        at += m;
        i += m;
    }
    // Only the first half is made here; the caller must add the kConCellWideRest cell that
    // follows.
    if (unit.kind == unicode::UnitKind::kWide) {
        cell.kind = kConCellWide;
        *columns = 2;
    }
    return cell;
}

}  // namespace

std::int32_t Painter::Label(std::int32_t x, std::int32_t y, const char* text, std::size_t length,
                            std::uint16_t attribute, std::int32_t columns)
{
    if (!text || columns <= 0)
        return 0;
    if (!FrontEndUsesUtf8()) {
        // Compared as size_t, so a length beyond 32 bits is not cut short before the comparison.
        const std::int32_t n = length < static_cast<std::size_t>(columns) ? static_cast<std::int32_t>(length) : columns;
        Text(x, y, text, n, attribute);
        return n;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    constexpr std::int32_t kChunk = 128;
    // One spare cell for a wide character that starts at index 127: its halves take 127 and 128,
    // and used becomes 129 before the flush.
    ConsoleCell cells[kChunk + 1];
    std::int32_t used = 0, drawn = 0;
    std::size_t i = 0;
    while (i < length && drawn + used < columns) {
        std::uint32_t bytes, wide;
        const ConsoleCell cell = LabelCell(p + i, length - i, attribute, &bytes, &wide);
        // With 5 columns and 4 taken, a wide character ends the label and 4 is returned, even if
        // narrower text follows.
        if (drawn + used + static_cast<std::int32_t>(wide) > columns)
            break;
        cells[used++] = cell;
        if (wide == 2) {
            cells[used] = ByteCell(' ', attribute);
            cells[used++].kind = kConCellWideRest;
        }
        i += bytes;
        // Flushed only after whole characters, so a pair of wide halves is never split between two
        // calls to Cells.
        if (used >= kChunk) {
            Cells(x + drawn, y, cells, used);
            drawn += used;
            used = 0;
        }
    }
    Cells(x + drawn, y, cells, used);
    // Counts the columns laid out, including those the clip cut off, so callers can place what
    // comes next.
    return drawn + used;
}

std::int32_t Painter::LabelColumns(const char* text, std::size_t length)
{
    if (!text)
        return 0;
    if (!FrontEndUsesUtf8())
        return static_cast<std::int32_t>(length < 0x3FFFFFFF ? length : 0x3FFFFFFF);
    const auto* p = reinterpret_cast<const std::uint8_t*>(text);
    std::int32_t columns = 0;
    for (std::size_t i = 0; i < length && columns < 0x3FFFFFFF;) {
        const unicode::Unit unit = unicode::DecodeUnit(p + i, length - i);
        // Must agree with the width LabelCell reports, or text measured here would not line up
        // with what Label draws.
        columns += unit.kind == unicode::UnitKind::kWide ? 2 : 1;
        i += unit.bytes;
    }
    return columns;
}

void Painter::Fill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, int code,
                   std::uint16_t attribute)
{
    if (width <= 0 || height <= 0)
        return;
    // Both edges are computed before clamping, so cutting one side leaves the other in place. With
    // origin 5, x -8, width 10 and a clip from 0 to 80, left is -3 and right 7, which leaves
    // columns 0 to 6.
    std::int64_t left = static_cast<std::int64_t>(origin_x_) + x;
    std::int64_t top = static_cast<std::int64_t>(origin_y_) + y;
    std::int64_t right = left + width;
    std::int64_t bottom = top + height;
    if (left < clip_left_)
        left = clip_left_;
    if (top < clip_top_)
        top = clip_top_;
    if (right > clip_right_)
        right = clip_right_;
    if (bottom > clip_bottom_)
        bottom = clip_bottom_;
    if (right <= left || bottom <= top)
        return;
    ConFill(static_cast<std::int32_t>(left), static_cast<std::int32_t>(top), static_cast<std::int32_t>(right - left),
            static_cast<std::int32_t>(bottom - top), code, attribute);
}

void Painter::DrawFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, const int codes[8],
                        std::uint16_t light, std::uint16_t dark)
{
    // Below two cells either way, opposite corners would share a cell.
    if (width < 2 || height < 2)
        return;
    // r and b are the last column and row inside the frame, not exclusive edges. At width or
    // height 2 the edges between the corners have size 0 and Fill draws nothing for them.
    const std::int32_t r = x + width - 1;
    const std::int32_t b = y + height - 1;
    Fill(x, y, 1, 1, codes[0], light);
    Fill(x + 1, y, width - 2, 1, codes[1], light);
    Fill(r, y, 1, 1, codes[2], dark);
    Fill(x, y + 1, 1, height - 2, codes[3], light);
    Fill(r, y + 1, 1, height - 2, codes[4], dark);
    Fill(x, b, 1, 1, codes[5], light);
    Fill(x + 1, b, width - 2, 1, codes[6], dark);
    Fill(r, b, 1, 1, codes[7], dark);
}

void Painter::Frame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint16_t attribute)
{
    DrawFrame(x, y, width, height, kSingleFrameCodes, attribute, attribute);
}

void Painter::DoubleFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                          std::uint16_t attribute)
{
    DrawFrame(x, y, width, height, kDoubleFrameCodes, attribute, attribute);
}

void Painter::RaisedFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    DrawFrame(x, y, width, height, kSingleFrameCodes, kFrameLight, kFrameDark);
}

void Painter::SunkenFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    // Same codes as the raised frame with the two attributes swapped, which alone makes it look
    // pressed in.
    DrawFrame(x, y, width, height, kSingleFrameCodes, kFrameDark, kFrameLight);
}

void Painter::RaisedBlock(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    DrawFrame(x, y, width, height, kBlockFrameCodes, kFrameLight, kFrameDark);
}

void Painter::SunkenBlock(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    DrawFrame(x, y, width, height, kBlockFrameCodes, kFrameDark, kFrameLight);
}

}  // namespace tsl
