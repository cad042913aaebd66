// The terminal behind the console driver: the descriptor, raw mode, the
// modes switched on and off in pairs, the reader thread that decodes input
// into the event queue, signals, and the one writer of output bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/event_queue.h"

namespace tsl {
namespace terminal {

struct Info {
    std::int32_t width = 80;
    std::int32_t height = 25;
    bool utf8 = true;  // the locale's character set is UTF-8
    bool colours16 = true;  // SGR 90-97 and 100-107 are understood
    bool synchronized = false;  // mode 2026 is supported
    bool kitty = false;  // the kitty keyboard protocol is in use
    bool other_keys = false;  // the modifyOtherKeys query was answered
};

// The process's terminal (/dev/tty) opened for reading and writing, or -1.
int OpenControllingTerminal();
// Opens on `fd` (a terminal; closed by Close when `owns_fd`): raw mode, the
// modes, the queries, the signal handlers and the reader that posts to
// `queue`. False (with everything undone) when it is not a terminal or a
// resource is missing.
bool Open(int fd, bool owns_fd, EventQueue* queue, Info* info);
// Stops the reader, restores the terminal and the signal handlers.
void Close();
bool IsOpen();
// Writes all bytes (partial writes and EINTR completed); after a hang-up
// output is dropped. False when the bytes did not all go out.
bool Write(const std::uint8_t* bytes, std::size_t size);
// The terminal's size now (1..4096 x 1..2048), or false.
bool Size(std::int32_t* width, std::int32_t* height);
// True once after the terminal came back from a suspension: everything
// must be drawn again.
bool TakeRedrawRequest();
// The signal that asked the program to close (SIGHUP or SIGTERM; SIGHUP too
// when the terminal hung up), so that it can end with 128 + that number;
// 0 when none did.
int CloseSignal();
// Sets the title (sanitised to printable glyphs, capped), only when changed.
void SetTitle(const char* text);
// Restores the terminal with async-signal-safe calls only (prebuilt bytes,
// write, tcsetattr): for the fatal-fault path.
void FaultRestore();

// The sanitised form of a title: printable ASCII kept, bytes 128-255 as
// their glyphs (UTF-8) or ASCII substitutes, everything else dropped, at
// most kTitleMax bytes of output. Returns the size written (NUL added).
inline constexpr std::size_t kTitleMax = 200;
std::size_t SanitiseTitle(const char* text, bool utf8, char* out, std::size_t size);
// Whether the environment's locale (LC_ALL, LC_CTYPE, LANG) is UTF-8.
bool LocaleIsUtf8();

}  // namespace terminal
}  // namespace tsl
