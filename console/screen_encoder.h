// Cells to terminal bytes: ECMA-48 output of the grid's dirty rectangles
// against a shadow of what the terminal shows, so only changed cells are
// sent, and the cursor and colours only when they change.
//
// Every cell byte becomes one printable glyph (code page 437 as UTF-8, or an
// ASCII substitute), so no byte of a document acts on the terminal. Console
// colours (blue 1, green 2, red 4, intensity 8) become SGR 30-37/90-97 and
// 40-47/100-107 (ANSI has red 1 and blue 4); with 8 colours a bright
// foreground is bold and a bright background its dim colour.
#pragma once

#include <cstdint>

#include "console/console_event.h"
#include "console/dirty_region.h"
#include "foundation/heap.h"

namespace tsl {

class ScreenEncoder {
public:
    struct Options {
        bool utf8 = true;
        bool colours16 = true;
        bool synchronized = false;  // bracket each update in mode 2026
    };

    ScreenEncoder() = default;
    ScreenEncoder(const ScreenEncoder&) = delete;
    ScreenEncoder& operator=(const ScreenEncoder&) = delete;

    void SetOptions(const Options& options) { options_ = options; }
    // Takes the terminal's size; everything is sent again. False when the
    // shadow could not be allocated (the encoder then sends whole rectangles
    // without comparing).
    bool Resize(std::int32_t width, std::int32_t height);
    // The terminal's contents, cursor and colours are unknown (after a
    // resize, a return from suspension, a failed write): the next Encode
    // sends every cell.
    void Invalidate();

    // Appends the bytes that make the terminal show `grid` (width x height
    // of Resize) in the rectangles of `dirty`, which is emptied (an
    // overflowed region means the whole screen), then the cursor: at (x, y)
    // with `shape` when it lies on the screen, else hidden. False when
    // memory ran out: `out` is then back as it was, and the caller treats
    // the terminal as unknown (Invalidate).
    [[nodiscard]] bool Encode(const ConsoleCell* grid, DirtyRegion* dirty, std::int32_t cursor_x,
                              std::int32_t cursor_y, int cursor_shape, GrowBuffer* out);

    // Appends the SGR sequence for a console attribute; false without memory.
    [[nodiscard]] bool AppendAttribute(std::uint16_t attribute, GrowBuffer* out);

private:
    void EncodeRect(const ConsoleCell* grid, const ConRect& r, GrowBuffer* out);
    void MoveTo(std::int32_t x, std::int32_t y, GrowBuffer* out);
    void Glyph(std::uint8_t byte, GrowBuffer* out);
    void PutAttribute(std::uint16_t attribute, GrowBuffer* out);
    // Appends unless an append of this encoding failed already.
    void Put(GrowBuffer* out, const void* bytes, std::size_t size);
    void Put(GrowBuffer* out, const char* text);
    void PutByte(GrowBuffer* out, std::uint8_t byte) { Put(out, &byte, 1); }
    void PutNumber(GrowBuffer* out, std::uint32_t value);

    Options options_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    HeapArray<ConsoleCell> shadow_;  // width_ x height_ (or none): what the terminal shows
    bool all_unknown_ = true;  // the shadow means nothing: send every cell
    std::int32_t at_x_ = -1;  // the terminal's cursor, -1 unknown
    std::int32_t at_y_ = -1;
    std::int32_t attribute_ = -1;  // the terminal's colours, -1 unknown
    int shape_ = -1;  // the terminal's cursor shape, -1 unknown
    bool out_of_memory_ = false;  // an append of the current encoding failed
};

}  // namespace tsl
