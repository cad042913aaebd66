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

#include "console/console_event.h"

namespace tsl {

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

// ConText length meaning "up to the terminating NUL" (this or more).
inline constexpr std::int32_t kConTextToNul = 0x7FFFFFFF;

// What the driver is opened with.
struct ConsoleOptions {
    // Line-drawing and symbol characters of code page 437 for the codes
    // 256 to 279; off: ASCII substitutes ("UseGraphicsCharacters").
    bool graphics = true;
};

// Opens the terminal (/dev/tty): raw mode, the alternate screen, keypad,
// paste, focus and mouse reporting, the reader thread. True when open (also
// when it was open already). Everything is restored by ConShutdown, which
// also runs at process exit and on SIGTSTP (and re-entered on SIGCONT).
bool ConOpen(const ConsoleOptions& options);
// Opens the driver on a terminal descriptor the caller owns (a pseudo-
// terminal in tests); it is not closed by ConShutdown.
bool ConOpenTerminal(const ConsoleOptions& options, int terminal_fd);
// Opens the driver without a terminal: a grid of the given size, no reader
// and no output; events arrive only through ConPostEvent (a posted resize is
// acted on as one from the terminal). For tests of the code above the driver.
bool ConOpenHeadless(const ConsoleOptions& options, std::int32_t width, std::int32_t height);
// Puts the terminal back as it was with async-signal-safe calls only, for
// the text of a fatal fault; nothing while no terminal is open. The program
// registers it with its fault handler.
void ConFaultRestore();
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
// Writes `count` cells in one row, clipped to the screen; a negative x
// skips that many. Half of a wide character whose other half is cut off
// (or missing) is written as a blank, and a wide character that any write
// cuts in two loses its other half: the grid never holds half of one.
void ConCells(std::int32_t x, std::int32_t y, const ConsoleCell* cells, std::int32_t count);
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
