// The toolkit's process-wide state, shared by the window, screen and loop
// code: the lock, the screen, the loop thread, the pending-close, timer and
// waiting lists, the capture, and the helpers that walk the window tree.
// Everything here is used with the toolkit lock held.
#pragma once

#include <cstdint>

#include "console/console_driver.h"
#include "console/dirty_region.h"
#include "console/text_screen.h"
#include "console/text_window.h"
#include "foundation/gate.h"

namespace tsl {

struct Rect64 {
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t right = 0;
    std::int64_t bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    bool Contains(std::int64_t x, std::int64_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};
Rect64 Intersect(const Rect64& a, const Rect64& b);
std::int32_t Clamp32(std::int64_t v);

// A thread waiting in RunWindow for a window to close; on the waiter's stack.
struct WindowWaiter {
    ThreadRecord* thread;
    TextWindow* window;  // referenced by the waiter
    bool done;  // set by the loop when the window closed
    WindowWaiter* next;
};

struct Toolkit {
    static Gate gate;
    static TextWindow* screen;  // referenced; none without a screen
    static ThreadRecord* loop_thread;  // the thread that made the screen
    static int loop_depth;  // loops running on the loop thread
    static TextWindow* pending;  // pending-close list (each referenced)
    static TextWindow* timers;  // timer list
    static std::uint32_t timer_pass;
    static WindowWaiter* waiters;
    static Ref<DirtyRegion> region;  // the screen's invalidated cells
    static TextWindow* capture;  // not referenced; cleared when it closes
    static bool explicit_capture;
    static bool cursor_changed;
    static bool repaint_pending;
    static ToolkitColors colors;
    static void* reserve;  // the emergency block, or none
    static int reserve_users;  // releases not yet restored
    static void (*close_handler)(void* context);
    static void* close_context;

    // Screen creation and teardown (lock held).
    static bool MakeScreen(Config* config);
    static void DropScreen();
    static bool EnsureReserve();

    // Tree walks.
    static Rect64 VisibleRect(TextWindow* window);
    static void ScreenOrigin(TextWindow* window, std::int64_t* x, std::int64_t* y);
    static bool IsDescendant(TextWindow* window, TextWindow* ancestor);  // or the same
    static bool OnActiveChain(TextWindow* window);
    static TextWindow* FocusWindow();
    static TextWindow* HitTest(std::int64_t x, std::int64_t y);

    // Activation and focus.
    static void DeactivateChain(TextWindow* parent);
    static void Focus(TextWindow* start);
    static void ApplyCursor(TextWindow* window);
    static void RequestUpdate(TextWindow* window);
    static void AddToScreenRegion(const Rect64& rect, TextWindow* window);
    // Posts a wake-up to the loop (and counts it).
    static void PostWake();
    static std::uint64_t posted_wakes;

    // The loop's steps (event_loop.cpp).
    static std::uint32_t RunTimers();
    static bool ModalBlocks(TextWindow* target);
    static void Dispatch(const ConsoleEvent& event);
    static void DispatchMouse(const ConsoleEvent& event);
    static void DispatchResize(const ConsoleEvent& event);
    static void CloseTopLevelWindows();
    static void WakeWaiters();
    static void ClosePending(TextWindow* target, bool outermost);
    static void HandleEvent(bool got, const ConsoleEvent& event, TextWindow* target, bool outermost);
};

// Holds the toolkit lock for a scope; Held() is false for a thread without
// a record (which then must not touch windows).
class ToolkitLock {
public:
    ToolkitLock() : held_(Toolkit::gate.Enter()) {}
    ~ToolkitLock()
    {
        if (held_)
            Toolkit::gate.Leave();
    }
    ToolkitLock(const ToolkitLock&) = delete;
    ToolkitLock& operator=(const ToolkitLock&) = delete;
    bool Held() const { return held_; }

private:
    bool held_;
};

// Gives up every level of the lock the caller holds for a scope (around a
// wait), and takes them all back afterwards.
class ToolkitUnlock {
public:
    ToolkitUnlock();
    ~ToolkitUnlock();
    ToolkitUnlock(const ToolkitUnlock&) = delete;
    ToolkitUnlock& operator=(const ToolkitUnlock&) = delete;

private:
    int depth_ = 0;
};

}  // namespace tsl
