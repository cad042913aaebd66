// The toolkit's event loop: RunWindow runs events until a window is closed.
//
// The loop thread is the thread that made the screen. On it RunWindow runs
// the loop (nested when a dialog runs from inside an event); on any other
// thread it waits, with the run token given up, until the loop sees the
// window closed. Only the loop thread closes windows: closes from other
// threads go on the pending-close list and wake the loop.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text_window.h"

namespace tsl {

// Runs events until `window` (none: the screen) is closed. A loop run for
// the screen ends with the last window.
void RunWindow(TextWindow* window);

// Dispatches the queued events, runs the timers and repaints, without
// waiting; on the loop thread only. Returns false elsewhere. For hosts that
// drive the loop themselves (tests, benchmarks).
bool RunPendingEvents();

// Keys typed before `window` (a dialog, just opened) that belong to it: the
// loop hands them to the focus, in order, before any queued event, while
// the window is open; those left when it closes are dropped. Any thread;
// replaces keys still waiting from an earlier call.
void ReplayKeysTo(TextWindow* window, const KeyStroke* keys, std::size_t count);

// Called on the loop thread for a close request (hang-up, SIGTERM). Without
// a handler every top-level window is closed, which ends the loop.
void SetCloseRequestHandler(void (*handler)(void* context), void* context);

// For measurements: the loop's passes so far (each event or time-out it
// handled), and the wake-ups the toolkit posted to it (repaint requests,
// closes from other threads, timers).
std::uint64_t LoopPassCount();
std::uint64_t PostedWakeCount();

}  // namespace tsl
