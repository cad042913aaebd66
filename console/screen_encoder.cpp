// ECMA-48 output of the cell grid.
#include "console/screen_encoder.h"

#include <cstring>
#include <new>

#include "console/cp437.h"
#include "foundation/strings.h"
#include "text/unicode.h"

namespace tsl {

namespace {

// Console colour bits (blue 1, green 2, red 4) to ANSI (red 1, green 2,
// blue 4).
constexpr std::uint8_t kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Unchanged cells shorter than this between changed ones are sent again
// rather than skipped with a cursor move, which costs more bytes.
constexpr std::int32_t kSkipGap = 4;

bool SameCell(const ConsoleCell& a, const ConsoleCell& b)
{
    return a.character == b.character && a.kind == b.kind && a.attribute == b.attribute &&
           (a.kind == kConCellByte || std::memcmp(a.text, b.text, sizeof a.text) == 0);
}

// Whether a code point may go to the terminal inside a text cell: no C0 or
// C1 control, no bidi or line control, nothing that is not a character.
bool SafeCode(std::uint32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code < 0xA0))
        return false;
    if ((code >= 0x200E && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
        (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF)
        return false;
    return true;
}

// The code points of a text cell (NUL-padded): false when one is not safe
// or the bytes are no valid UTF-8; `codes` gets their number.
bool SafeText(const ConsoleCell& cell, std::size_t* length, int* codes)
{
    const auto* p = reinterpret_cast<const std::uint8_t*>(cell.text);
    const std::size_t n = strnlen(cell.text, sizeof cell.text);
    *length = n;
    *codes = 0;
    if (n == 0)
        return false;
    for (std::size_t i = 0; i < n;) {
        std::uint32_t code;
        const std::uint32_t m = unicode::Decode(p + i, n - i, &code);
        if (m == 0 || !SafeCode(code))
            return false;
        i += m;
        ++*codes;
    }
    return true;
}

}  // namespace

bool ScreenEncoder::Resize(std::int32_t width, std::int32_t height)
{
    shadow_.Reset();
    width_ = width;
    height_ = height;
    Invalidate();
    if (width <= 0 || height <= 0)
        return false;
    return shadow_.Allocate(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
}

void ScreenEncoder::Invalidate()
{
    all_unknown_ = true;
    // -1 matches no real column, row or attribute, so the next output sets each of them again.
    at_x_ = -1;
    at_y_ = -1;
    attribute_ = -1;
    shape_ = -1;
}

void ScreenEncoder::Put(GrowBuffer* out, const void* bytes, std::size_t size)
{
    if (!out_of_memory_ && !out->Append(bytes, size))
        out_of_memory_ = true;
}

void ScreenEncoder::Put(GrowBuffer* out, const char* text) { Put(out, text, std::strlen(text)); }

void ScreenEncoder::PutNumber(GrowBuffer* out, std::uint32_t value)
{
    char digits[16] = "";
    AppendNumber(digits, sizeof digits, value);
    Put(out, digits);
}

bool ScreenEncoder::AppendAttribute(std::uint16_t attribute, GrowBuffer* out)
{
    const std::size_t start = out->Size();
    out_of_memory_ = false;
    PutAttribute(attribute, out);
    if (out_of_memory_)
        out->SetSize(start);
    return !out_of_memory_;
}

void ScreenEncoder::PutAttribute(std::uint16_t attribute, GrowBuffer* out)
{
    const unsigned fg = attribute & 0x0F;
    const unsigned bg = (attribute >> 4) & 0x0F;
    Put(out, "\x1b[", 2);
    const bool default_fg = (attribute & kConDefaultForeground) != 0;
    const bool default_bg = (attribute & kConDefaultBackground) != 0;
    if (options_.colours16) {
        PutNumber(out, default_fg ? 39 : (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7]);
        PutByte(out, ';');
        PutNumber(out, default_bg ? 49 : (bg & 8 ? 100 : 40) + kAnsiColour[bg & 7]);
    } else {
        // Reset first: bold stays on otherwise.
        Put(out, fg & 8 ? "0;1;" : "0;", fg & 8 ? 4 : 2);
        PutNumber(out, default_fg ? 39 : 30 + kAnsiColour[fg & 7]);
        PutByte(out, ';');
        PutNumber(out, default_bg ? 49 : 40 + kAnsiColour[bg & 7]);
    }
    PutByte(out, 'm');
}

void ScreenEncoder::MoveTo(std::int32_t x, std::int32_t y, GrowBuffer* out)
{
    if (x == at_x_ && y == at_y_)
        return;
    if (y == at_y_ && at_x_ >= 0 && x > at_x_) {
        Put(out, "\x1b[", 2);
        if (x - at_x_ > 1)
            PutNumber(out, static_cast<std::uint32_t>(x - at_x_));
        PutByte(out, 'C');
    } else {
        Put(out, "\x1b[", 2);
        if (y > 0)
            PutNumber(out, static_cast<std::uint32_t>(y + 1));
        if (x > 0) {
            PutByte(out, ';');
            PutNumber(out, static_cast<std::uint32_t>(x + 1));
        }
        PutByte(out, 'H');
    }
    at_x_ = x;
    at_y_ = y;
}

void ScreenEncoder::Glyph(std::uint8_t byte, GrowBuffer* out)
{
    if (options_.utf8) {
        const Cp437Glyph& g = kCp437Utf8[byte];
        Put(out, g.bytes, g.size);
    } else {
        PutByte(out, static_cast<std::uint8_t>(kCp437Ascii[byte]));
    }
}

void ScreenEncoder::EncodeRect(const ConsoleCell* grid, const ConRect& r, GrowBuffer* out)
{
    const bool compare = shadow_ && !all_unknown_;
    for (std::int32_t y = r.top; y < r.bottom; ++y) {
        const ConsoleCell* row = grid + static_cast<std::size_t>(y) * width_;
        ConsoleCell* shadow_row = shadow_ ? shadow_.Get() + static_cast<std::size_t>(y) * width_ : nullptr;
        std::int32_t x = r.left;
        while (x < r.right) {
            if (compare && SameCell(row[x], shadow_row[x])) {
                ++x;
                continue;
            }
            // A run of changed cells, taking in short unchanged gaps.
            std::int32_t end = x + 1;
            if (compare) {
                std::int32_t probe = end;
                while (probe < r.right) {
                    if (!SameCell(row[probe], shadow_row[probe])) {
                        end = ++probe;
                        continue;
                    }
                    if (probe - end >= kSkipGap)
                        break;
                    ++probe;
                }
            } else {
                end = r.right;
            }
            // A run takes a wide character whole.
            if (row[x].kind == kConCellWideRest && x > 0 && row[x - 1].kind == kConCellWide)
                --x;
            if (row[end - 1].kind == kConCellWide && end < width_)
                ++end;
            MoveTo(x, y, out);
            bool reposition = false;
            bool first_half = false;  // the cell before was a wide character sent whole
            for (; x < end; ++x) {
                const ConsoleCell& cell = row[x];
                if (shadow_row)
                    shadow_row[x] = cell;
                if (cell.kind == kConCellWideRest && first_half) {
                    first_half = false;
                    continue;
                }
                first_half = false;
                if (reposition) {
                    // The terminal may have put the cursor elsewhere.
                    at_x_ = -1;
                    MoveTo(x, y, out);
                    reposition = false;
                }
                if (cell.attribute != attribute_) {
                    PutAttribute(cell.attribute, out);
                    attribute_ = cell.attribute;
                }
                if (cell.kind == kConCellByte) {
                    Glyph(cell.character, out);
                    continue;
                }
                if (cell.kind == kConCellWideRest) {
                    PutByte(out, options_.utf8 ? ' ' : '?');
                    continue;
                }
                const bool wide = cell.kind == kConCellWide && x + 1 < width_ &&
                                  row[x + 1].kind == kConCellWideRest;
                std::size_t length = 0;
                int codes = 0;
                if (!options_.utf8) {
                    PutByte(out, '?');
                } else if (SafeText(cell, &length, &codes)) {
                    Put(out, cell.text, length);
                    // Terminals disagree on the width of wide characters and
                    // clusters: the next cell is placed explicitly.
                    reposition = wide || codes > 1;
                } else {
                    Put(out, "\xEF\xBF\xBD", 3);
                    reposition = wide;
                }
                first_half = wide && options_.utf8;
            }
            // Autowrap is off: at the last column the cursor stays put, and
            // some terminals differ, so its place is then unknown.
            at_x_ = x < width_ && !reposition ? x : -1;
        }
    }
}

bool ScreenEncoder::Encode(const ConsoleCell* grid, DirtyRegion* dirty, std::int32_t cursor_x,
                           std::int32_t cursor_y, int cursor_shape, GrowBuffer* out)
{
    const std::size_t start = out->Size();
    out_of_memory_ = false;
    if (options_.synchronized)
        Put(out, "\x1b[?2026h");
    const std::size_t after_begin = out->Size();
    const bool whole = all_unknown_ || !dirty || dirty->IsOverflowed();
    if (whole) {
        EncodeRect(grid, ConRect{0, 0, width_, height_}, out);
        if (dirty)
            dirty->Clear();
        all_unknown_ = false;
    } else {
        ConRect r;
        while (dirty->TakeFirst(&r)) {
            if (r.left < 0)
                r.left = 0;
            if (r.top < 0)
                r.top = 0;
            if (r.right > width_)
                r.right = width_;
            if (r.bottom > height_)
                r.bottom = height_;
            if (r.left < r.right && r.top < r.bottom)
                EncodeRect(grid, r, out);
        }
    }
    const bool on_screen = cursor_x >= 0 && cursor_y >= 0 && cursor_x < width_ && cursor_y < height_;
    const int shape = on_screen ? cursor_shape : kConCursorHidden;
    if (shape != shape_) {
        if (shape == kConCursorHidden) {
            Put(out, "\x1b[?25l");
        } else {
            // DECSCUSR: 4 steady underline, 2 steady block; then visible.
            Put(out, shape == kConCursorBlock ? "\x1b[2 q" : "\x1b[4 q");
            if (shape_ <= kConCursorHidden)
                Put(out, "\x1b[?25h");
        }
        shape_ = shape;
    }
    if (on_screen)
        MoveTo(cursor_x, cursor_y, out);
    if (options_.synchronized) {
        if (out->Size() == after_begin)
            out->SetSize(start);  // nothing changed: no bracket either
        else
            Put(out, "\x1b[?2026l");
    }
    if (out_of_memory_)
        out->SetSize(start);
    return !out_of_memory_;
}

}  // namespace tsl
