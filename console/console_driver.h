// The console driver: the one piece of tsl that talks to the terminal.
//
// It offers two things to the text-window toolkit: a grid of character cells
// (a byte in code page 437 and a console attribute each) that is drawn into
// and copied to the terminal in dirty rectangles on ConFlush, and a queue of
// input events (keys, mouse, resize, close requests, pastes) filled by a
// reader thread of its own. The driver is process-wide state, opened once.
//
// Threads: the grid, the cursor and the size belong to the thread that runs
// the toolkit's loop (under the toolkit's lock); the queue is shared, and
// ConPostEvent may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

class Configuration;

// Event kinds of ConsoleEvent::kind.
inline constexpr std::uint8_t kConEventWake = 0;
inline constexpr std::uint8_t kConEventKey = 1;
inline constexpr std::uint8_t kConEventMouse = 2;
inline constexpr std::uint8_t kConEventResize = 3;
inline constexpr std::uint8_t kConEventClose = 4;
// A piece of pasted text (bracketed paste); see ConsoleEvent::paste.
inline constexpr std::uint8_t kConEventPaste = 5;

// Flag bits of ConsoleEvent::flags for key and mouse events.
inline constexpr std::uint16_t kConShift = 0x0001;
inline constexpr std::uint16_t kConControl = 0x0002;
inline constexpr std::uint16_t kConAlt = 0x0004;
inline constexpr std::uint16_t kConReleased = 0x0008;  // key-up, or a mouse button went up
inline constexpr std::uint16_t kConRepeat = 0x0010;  // the same key went down again
inline constexpr std::uint16_t kConScrollLock = 0x0020;
inline constexpr std::uint16_t kConCapsLock = 0x0040;
inline constexpr std::uint16_t kConNumLock = 0x0080;
inline constexpr std::uint16_t kConDoubleClick = 0x0100;
inline constexpr std::uint16_t kConMoved = 0x0200;
// Mouse events only: one notch of the wheel, at the pointer's cell, with no
// button change. Lists and the view scroll by it.
inline constexpr std::uint16_t kConWheelUp = 0x0400;
inline constexpr std::uint16_t kConWheelDown = 0x0800;
// Key events only: the character came with AltGr (Control and Alt are then
// not set).
inline constexpr std::uint16_t kConAltGr = 0x4000;
// Paste events only: the first and the last piece of one paste (both on a
// paste that fits one piece).
inline constexpr std::uint16_t kConPasteBegin = 0x0400;
inline constexpr std::uint16_t kConPasteEnd = 0x0800;

// Mouse buttons of ConsoleEvent::mouse.changed and .down.
inline constexpr std::uint8_t kConButtonLeft = 0x01;
inline constexpr std::uint8_t kConButtonRight = 0x02;
inline constexpr std::uint8_t kConButtonMiddle = 0x04;

// Largest piece of a paste carried by one event.
inline constexpr std::uint32_t kConPastePiece = 65536;

// Windows virtual-key codes as key events carry them. Letters are 'A'-'Z'
// and digits '0'-'9' (their ASCII codes).
namespace vk {
inline constexpr std::uint8_t kBack = 0x08;
inline constexpr std::uint8_t kTab = 0x09;
inline constexpr std::uint8_t kClear = 0x0C;  // keypad 5 without Num Lock
inline constexpr std::uint8_t kReturn = 0x0D;
inline constexpr std::uint8_t kShift = 0x10;
inline constexpr std::uint8_t kControl = 0x11;
inline constexpr std::uint8_t kMenu = 0x12;  // Alt
inline constexpr std::uint8_t kPause = 0x13;
inline constexpr std::uint8_t kCapital = 0x14;  // Caps Lock
inline constexpr std::uint8_t kEscape = 0x1B;
inline constexpr std::uint8_t kSpace = 0x20;
inline constexpr std::uint8_t kPrior = 0x21;  // Page Up
inline constexpr std::uint8_t kNext = 0x22;  // Page Down
inline constexpr std::uint8_t kEnd = 0x23;
inline constexpr std::uint8_t kHome = 0x24;
inline constexpr std::uint8_t kLeft = 0x25;
inline constexpr std::uint8_t kUp = 0x26;
inline constexpr std::uint8_t kRight = 0x27;
inline constexpr std::uint8_t kDown = 0x28;
inline constexpr std::uint8_t kSnapshot = 0x2C;  // Print Screen
inline constexpr std::uint8_t kInsert = 0x2D;
inline constexpr std::uint8_t kDelete = 0x2E;
inline constexpr std::uint8_t kLWin = 0x5B;
inline constexpr std::uint8_t kRWin = 0x5C;
inline constexpr std::uint8_t kApps = 0x5D;  // Menu key
inline constexpr std::uint8_t kNumpad0 = 0x60;  // ... kNumpad0 + 9
inline constexpr std::uint8_t kMultiply = 0x6A;
inline constexpr std::uint8_t kAdd = 0x6B;
inline constexpr std::uint8_t kSubtract = 0x6D;
inline constexpr std::uint8_t kDecimal = 0x6E;
inline constexpr std::uint8_t kDivide = 0x6F;
inline constexpr std::uint8_t kF1 = 0x70;  // ... kF1 + 23 is F24
inline constexpr std::uint8_t kNumLock = 0x90;
inline constexpr std::uint8_t kScroll = 0x91;
inline constexpr std::uint8_t kOem1 = 0xBA;  // ; :
inline constexpr std::uint8_t kOemPlus = 0xBB;  // = +
inline constexpr std::uint8_t kOemComma = 0xBC;  // , <
inline constexpr std::uint8_t kOemMinus = 0xBD;  // - _
inline constexpr std::uint8_t kOemPeriod = 0xBE;  // . >
inline constexpr std::uint8_t kOem2 = 0xBF;  // / ?
inline constexpr std::uint8_t kOem3 = 0xC0;  // ` ~
inline constexpr std::uint8_t kOem4 = 0xDB;  // [ {
inline constexpr std::uint8_t kOem5 = 0xDC;  // \ |
inline constexpr std::uint8_t kOem6 = 0xDD;  // ] }
inline constexpr std::uint8_t kOem7 = 0xDE;  // ' "
// A character that no key of the US layout produces (typed non-ASCII text,
// one event per byte).
inline constexpr std::uint8_t kPacket = 0xE7;
}  // namespace vk

// The record the reader queues and ConWaitEvent hands out. Fields a kind does
// not use are 0.
struct ConsoleEvent {
    std::uint8_t kind = kConEventWake;
    std::uint32_t time = 0;  // ConTickCount() when the event was made (keys, mouse)
    // Modifier and event flags (keys, mouse, paste); for a resize the new width.
    std::uint16_t flags = 0;
    struct Key {
        std::uint8_t virtual_key = 0;
        std::uint8_t character = 0;  // byte of the typed character, 0 if none
    };
    struct Mouse {
        std::int16_t column = 0;  // -1 with row -1: the pointer left (focus lost)
        std::int16_t row = 0;
        std::uint8_t changed = 0;  // buttons whose state changed
        std::uint8_t down = 0;  // buttons now down
    };
    struct Resize {
        std::uint16_t height = 0;  // the new height (the width is in flags)
    };
    struct Paste {
        // The piece's bytes (line ends as line feeds); they stay valid until
        // the next ConWaitEvent. Null only when `size` is 0.
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
    };
    Key key;
    Mouse mouse;
    Resize resize;
    Paste paste;
};

// A cell of the grid: a byte in code page 437 and a console attribute (low
// nibble foreground, high nibble background: blue 1, green 2, red 4,
// intensity 8).
struct ConsoleCell {
    std::uint8_t character = ' ';
    std::uint16_t attribute = 0x07;
};

// Attribute bits above the colours: the terminal's own default foreground
// (SGR 39) or background (SGR 49) instead of the colour in the nibble.
inline constexpr std::uint16_t kConDefaultForeground = 0x0100;
inline constexpr std::uint16_t kConDefaultBackground = 0x0200;

// Cursor shapes of ConSetCursor.
inline constexpr int kConCursorHidden = 0;
inline constexpr int kConCursorUnderline = 1;
inline constexpr int kConCursorBlock = 2;

// Character codes 256 to 279 of ConFill and ConFrame name line-drawing and
// symbol characters (graphics bytes in code page 437, or ASCII substitutes
// when "UseGraphicsCharacters" is off).
inline constexpr int kConFullBlock = 256;
inline constexpr int kConUpperHalfBlock = 257;
inline constexpr int kConLowerHalfBlock = 258;
inline constexpr int kConMediumShade = 259;
inline constexpr int kConHorizontal = 260;
inline constexpr int kConVertical = 261;
inline constexpr int kConTopLeft = 262;
inline constexpr int kConTopRight = 263;
inline constexpr int kConBottomLeft = 264;
inline constexpr int kConBottomRight = 265;
inline constexpr int kConDoubleHorizontal = 266;
inline constexpr int kConDoubleVertical = 267;
inline constexpr int kConDoubleTopLeft = 268;
inline constexpr int kConDoubleTopRight = 269;
inline constexpr int kConDoubleBottomLeft = 270;
inline constexpr int kConDoubleBottomRight = 271;
inline constexpr int kConTriangleUp = 272;
inline constexpr int kConTriangleDown = 273;
inline constexpr int kConTriangleLeft = 274;
inline constexpr int kConTriangleRight = 275;
inline constexpr int kConArrowUp = 276;
inline constexpr int kConArrowDown = 277;
inline constexpr int kConArrowLeft = 278;
inline constexpr int kConArrowRight = 279;

// Wait time meaning "for ever".
inline constexpr std::uint32_t kConWaitForever = 0xFFFFFFFFu;
// ConText length meaning "up to the terminating NUL" (this or more).
inline constexpr std::int32_t kConTextToNul = 0x7FFFFFFF;

// Opens the terminal (/dev/tty): raw mode, the alternate screen, keypad,
// paste, focus and mouse reporting, the reader thread. True when open (also
// when it was open already). `config` may be null; "UseGraphicsCharacters"
// is read from it. Everything is restored by ConShutdown, which also runs at
// process exit, on SIGTSTP (and re-entered on SIGCONT) and before the text of
// a fatal fault is written.
bool ConOpen(Configuration* config);
// Opens the driver on a terminal descriptor the caller owns (a pseudo-
// terminal in tests); it is not closed by ConShutdown.
bool ConOpenTerminal(Configuration* config, int terminal_fd);
// Opens the driver without a terminal: a grid of the given size, no reader
// and no output; events arrive only through ConPostEvent (a posted resize is
// acted on as one from the terminal). For tests of the code above the driver.
bool ConOpenHeadless(Configuration* config, std::int32_t width, std::int32_t height);
bool ConIsOpen();
// Restores the terminal and frees everything; nothing when closed.
void ConShutdown();

// Current size in cells (80 x 25 before opening); either pointer may be null.
void ConGetSize(std::int32_t* width, std::int32_t* height);

// Fills a rectangle with one character code (0 is a space, 1-31 and 127 give
// 127, 256-279 graphics characters, others their low byte), clipped to the
// screen.
void ConFill(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, int code,
             std::uint16_t attribute);
// Writes a run of bytes as they are in one row; a negative x skips that many
// bytes. `length` kConTextToNul or more: up to the NUL, at most 0x3FFFFFFF.
void ConText(std::int32_t x, std::int32_t y, const char* text, std::int32_t length,
             std::uint16_t attribute);
// Draws a frame around the rectangle from eight character codes {top-left,
// top, top-right, left, right, bottom-left, bottom, bottom-right}: the
// top-left corner, top edge, left edge and bottom-left corner in `light`,
// the rest in `dark`. Nothing unless width and height are at least 2.
void ConFrame(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
              const int codes[8], std::uint16_t light, std::uint16_t dark);
// The cell at (x, y) as drawn (not necessarily flushed); a blank cell outside.
ConsoleCell ConGetCell(std::int32_t x, std::int32_t y);

// Sends what changed since the last flush to the terminal, then places the
// cursor.
void ConFlush();
// Requests the cursor position and shape; a negative coordinate hides it.
// The position reaches the terminal at the next flush.
void ConSetCursor(std::int32_t x, std::int32_t y, int shape);
// Sets the terminal's title (control bytes removed, capped); the title the
// terminal had is restored at shutdown.
void ConSetTitle(const char* text);

// Queues a copy of `event` (null: a wake-up, which is dropped when events are
// pending). False when the queue was full.
bool ConPostEvent(const ConsoleEvent* event);
// Waits up to `timeout_ms` (kConWaitForever) for the next event with the run
// token given up, removes it and copies it to `event` (which may be null: the
// event is removed all the same). A resize is acted on before it is
// returned: the grid takes the new size, keeps the overlap, and the next
// flush repaints everything. False on time-out.
bool ConWaitEvent(std::uint32_t timeout_ms, ConsoleEvent* event);

// False when the terminal answered neither the kitty keyboard query nor the
// modifyOtherKeys one: Ctrl+Shift+letter then arrives as Ctrl+letter. True
// for a headless console.
bool ConReportsModifiedKeys();

// Milliseconds of a monotonic clock; the time of events and of timers.
std::uint32_t ConTickCount();

}  // namespace tsl
