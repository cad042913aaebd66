// The records the console driver trades in: input events (keys, mouse,
// resize, close requests, pastes) and the cells of the screen grid. The
// input decoder, the screen encoder and the event queue build on these
// alone; the driver's API (console_driver.h) on top of them.
#pragma once

#include <cstdint>

#include "editor/key_codes.h"

namespace tsl {

// Event kinds of ConsoleEvent::kind.
inline constexpr std::uint8_t kConEventWake = 0;
inline constexpr std::uint8_t kConEventKey = 1;
inline constexpr std::uint8_t kConEventMouse = 2;
inline constexpr std::uint8_t kConEventResize = 3;
inline constexpr std::uint8_t kConEventClose = 4;
// A piece of pasted text (bracketed paste); see ConsoleEvent::paste.
inline constexpr std::uint8_t kConEventPaste = 5;

// Flags of a paste piece: the first and the last piece of one paste (both
// on a paste that fits one piece).
inline constexpr std::uint16_t kConPasteBegin = 0x0400;
inline constexpr std::uint16_t kConPasteEnd = 0x0800;

// Wait time meaning "for ever".
inline constexpr std::uint32_t kConWaitForever = 0xFFFFFFFFu;

// Largest piece of a paste carried by one event.
inline constexpr std::uint32_t kConPastePiece = 65536;

// The record the reader queues and ConWaitEvent hands out. Fields a kind does
// not use are 0.
struct ConsoleEvent {
    std::uint8_t kind = kConEventWake;
    KeyStroke key;  // kConEventKey
    PointerEvent mouse;  // kConEventMouse, in screen cells
    struct Resize {
        std::uint16_t width = 0;  // the new size
        std::uint16_t height = 0;
    };
    struct Paste {
        // The piece's bytes (line ends as line feeds); they stay valid until
        // the next ConWaitEvent. Null only when `size` is 0.
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        std::uint16_t flags = 0;  // kConPasteBegin, kConPasteEnd
    };
    Resize resize;
    Paste paste;
};

// Kinds of grid cells: a byte shown as its code page 437 glyph, or UTF-8
// text in one cell or in two (a wide character: its first half, always
// followed by the second).
inline constexpr std::uint8_t kConCellByte = 0;
inline constexpr std::uint8_t kConCellText = 1;
inline constexpr std::uint8_t kConCellWide = 2;
inline constexpr std::uint8_t kConCellWideRest = 3;

// A cell of the grid: a byte in code page 437 (`character`, for byte
// cells) or up to 12 bytes of UTF-8 text (NUL-padded, for text and wide
// cells), and a console attribute (low nibble foreground, high nibble
// background: blue 1, green 2, red 4, intensity 8).
struct ConsoleCell {
    std::uint8_t character = ' ';
    std::uint8_t kind = kConCellByte;
    std::uint16_t attribute = 0x07;
    char text[12] = {};
};
static_assert(sizeof(ConsoleCell) == 16);

// A byte cell.
constexpr ConsoleCell ByteCell(std::uint8_t byte, std::uint16_t attribute)
{
    ConsoleCell cell;
    cell.character = byte;
    cell.attribute = attribute;
    return cell;
}

// Attribute bits above the colours: the terminal's own default foreground
// (SGR 39) or background (SGR 49) instead of the colour in the nibble.
inline constexpr std::uint16_t kConDefaultForeground = 0x0100;
inline constexpr std::uint16_t kConDefaultBackground = 0x0200;


// Cursor shapes of ConSetCursor and the screen encoder.
inline constexpr int kConCursorHidden = 0;
inline constexpr int kConCursorUnderline = 1;
inline constexpr int kConCursorBlock = 2;

}  // namespace tsl
