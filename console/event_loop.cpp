// The loop: waiting for events, dispatch to windows, timers, closing the
// pending windows and waking threads that wait for a window to close.
#include "console/event_loop.h"

#include <new>

#include "console/console_driver.h"
#include "console/toolkit_state.h"
#include "foundation/heap.h"

namespace tsl {
namespace {

// Each pass waits for one event or time-out with the toolkit lock given up, then HandleEvent works
// with it held: it dispatches or repaints, runs the timers, wakes threads waiting in RunWindow and
// closes pending windows. RunTimers yields the next wait, kept in next_timeout, which nested loops
// share. RunWindow and RunPendingEvents are the two ways in, and loop_depth tells which loop is
// outermost and so may empty the pending list and drop the screen. Handlers may close windows or
// run a nested loop, so windows and clients are held by reference across the calls.
std::uint32_t next_timeout = 0;
std::uint64_t pass_count = 0;

}  // namespace

// Runs the timers that are due; returns the next wait (at least 1, or for
// ever without timers).
std::uint32_t Toolkit::RunTimers()
{
    if (!Toolkit::timers)
        return kConWaitForever;
    std::uint32_t timeout = kConWaitForever;
    // Stamping visited windows with the pass number lets the search restart at the head each time,
    // so list changes made by a Timer cannot derail it.
    const std::uint32_t pass = ++Toolkit::timer_pass;
    // Each step takes the first window not yet visited in this pass, with a
    // reference, so a Timer that kills or closes windows breaks nothing.
    for (;;) {
        Ref<TextWindow> w;
        for (TextWindow* t = Toolkit::timers; t; t = t->timer_next_) {
            if (t->timer_pass_ != pass) {
                w = Ref<TextWindow>::Share(t);
                break;
            }
        }
        if (!w)
            break;
        w->timer_pass_ = pass;
        // Waiting half the shortest interval bounds the delay: an interval of 500 gives waits of
        // at most 250. An interval of 1 gives 0, which the return lifts to 1 so that the loop does
        // not spin.
        std::uint32_t half = w->timer_interval_ / 2;
        if (half < timeout)
            timeout = half;
        std::uint32_t now = ConTickCount();
        // Unsigned subtraction stays right when the tick count wraps: last 0xFFFFFFF0 and now 0x10
        // give 32.
        if (now - w->timer_last_ >= w->timer_interval_) {
            // Set before the call, so a nested loop run from Timer does not find the same timer
            // still due. Missed periods are not made up.
            w->timer_last_ = now;
            if (WindowClient* client = w->client_) {
                Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
                client->Timer(now);
            }
        }
    }
    return timeout < 1 ? 1 : timeout;
}

// Climbs from the target to the root. At each level an open modal window that is its parent's
// active child blocks its siblings and all they contain, but not itself or its own children.
bool Toolkit::ModalBlocks(TextWindow* target)
{
    for (TextWindow* level = target; level && level->Parent(); level = level->Parent()) {
        TextWindow* parent = level->Parent();
        TextWindow* active = parent->active_child_;
        if (active && active != level && (active->GetStyle() & kWindowModal) && !active->IsClosed())
            return true;
    }
    return false;
}

void Toolkit::DispatchMouse(const ConsoleEvent& event)
{
    TextWindow* target = Toolkit::capture;
    if (!target)
        target = Toolkit::HitTest(event.mouse.column, event.mouse.row);
    if (!target)
        target = Toolkit::screen;
    Ref<TextWindow> hold = Ref<TextWindow>::Share(target);
    if (ModalBlocks(target))
        return;
    if (event.mouse.down == 0 && !Toolkit::explicit_capture)
        Toolkit::capture = nullptr;
    else if (event.mouse.down != 0 && !Toolkit::capture && target != Toolkit::screen)
        Toolkit::capture = target;
    WindowClient* client = target->client_;
    if (!client)
        return;
    std::int64_t ox = 0, oy = 0;
    Toolkit::ScreenOrigin(target, &ox, &oy);
    Ref<WindowClient> client_hold = Ref<WindowClient>::Share(client);
    PointerEvent local = event.mouse;
    local.column = Clamp32(event.mouse.column - ox);
    local.row = Clamp32(event.mouse.row - oy);
    client->Mouse(local);
}

void Toolkit::DispatchResize(const ConsoleEvent& event)
{
    TextWindow* screen = Toolkit::screen;
    const std::int32_t old_width = screen->Width();
    const std::int32_t old_height = screen->Height();
    const std::int32_t width = event.resize.width;
    const std::int32_t height = event.resize.height;
    if (width < 1 || height < 1)
        return;
    screen->right_ = width;
    screen->bottom_ = height;
    HeapArray<Ref<TextWindow>> list;  // the windows held while they move
    int count = 0;
    if (TextWindow* front = screen->front_child_) {
        TextWindow* w = front;
        do {
            ++count;
            w = w->next_;
        } while (w != front);
        if (!list.Allocate(static_cast<std::size_t>(count)))
            count = 0;
        w = front;
        for (int i = 0; i < count; ++i, w = w->next_)
            list[static_cast<std::size_t>(i)] = Ref<TextWindow>::Share(w);
    }
    for (int i = 0; i < count; ++i) {
        TextWindow* w = list[static_cast<std::size_t>(i)].Get();
        if (w->IsClosed())
            continue;
        std::int32_t x = w->left_, y = w->top_, ww = w->Width(), wh = w->Height();
        if (x == 0 && y == 0 && ww == old_width && wh == old_height) {
            w->Move(0, 0, width, height);
            continue;
        }
        // A window moved off screen on purpose (hidden) stays there.
        if (static_cast<std::int64_t>(x) + ww <= 0 || static_cast<std::int64_t>(y) + wh <= 0)
            continue;
        std::int32_t nx = x, ny = y;
        if (static_cast<std::int64_t>(x) + ww > width)
            nx = width - ww > 0 ? width - ww : 0;
        if (static_cast<std::int64_t>(y) + wh > height)
            ny = height - wh > 0 ? height - wh : 0;
        if (nx > x)
            nx = x;
        if (ny > y)
            ny = y;
        if (nx != x || ny != y)
            w->Move(nx, ny, ww, wh);
    }
    screen->InvalidateAll();
}

// Reads the front window afresh each time, since a close can change the list or take the screen
// away.
void Toolkit::CloseTopLevelWindows()
{
    while (Toolkit::screen && Toolkit::screen->front_child_) {
        Ref<TextWindow> w = Ref<TextWindow>::Share(Toolkit::screen->front_child_);
        w->CloseNow(false);
    }
}

void Toolkit::Dispatch(const ConsoleEvent& event)
{
    if (!Toolkit::screen)
        return;
    Ref<TextWindow> screen = Ref<TextWindow>::Share(Toolkit::screen);
    switch (event.kind) {
    case kConEventKey:
    case kConEventPaste: {
        Ref<TextWindow> focus = Ref<TextWindow>::Share(Toolkit::FocusWindow());
        WindowClient* client = focus ? focus->client_ : nullptr;
        if (!client)
            return;
        Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
        if (event.kind == kConEventKey)
            client->Key(event.key);
        else
            client->Paste(event.paste.bytes, event.paste.size, event.paste.flags);
        return;
    }
    case kConEventMouse:
        DispatchMouse(event);
        return;
    case kConEventResize:
        DispatchResize(event);
        return;
    case kConEventClose:
        if (Toolkit::close_handler)
            Toolkit::close_handler(Toolkit::close_context);
        else
            CloseTopLevelWindows();
        return;
    default:
        return;
    }
}

// Walks by the address of the link, so a waiter is unlinked without tracking its predecessor.
void Toolkit::WakeWaiters()
{
    WindowWaiter** link = &Toolkit::waiters;
    while (WindowWaiter* waiter = *link) {
        if (waiter->window->IsClosed()) {
            *link = waiter->next;
            // Set before the wake, because the waiting thread counts a wake that finds this still
            // false as stray.
            waiter->done = true;
            Wake(waiter->thread);
        } else {
            link = &waiter->next;
        }
    }
}

void Toolkit::ClosePending(TextWindow* target, bool outermost)
{
    if (outermost) {
        while (TextWindow* w = Toolkit::pending) {
            Ref<TextWindow> hold = Ref<TextWindow>::Share(w);
            w->CloseNow(false);
            // Still at the head means CloseNow did not unlink it. Without this step the loop would
            // never end; the Release gives up the list's own reference, while the local one keeps
            // the window valid.
            if (Toolkit::pending == w) {
                // A window that cannot be closed again leaves the list.
                Toolkit::pending = w->pending_next_;
                w->pending_ = false;
                w->Release();
            }
        }
        // Left to the outermost loop, since outer loops may still be using the screen.
        if (Toolkit::screen && !Toolkit::screen->front_child_)
            Toolkit::DropScreen();
        return;
    }
    // A nested loop closes its own window when another thread asked for it,
    // else it would never return.
    if (target->pending_ && !target->IsClosed())
        target->CloseNow(false);
}

void Toolkit::HandleEvent(bool got, const ConsoleEvent& event, TextWindow* target, bool outermost)
{
    ++pass_count;
    if (!got || event.kind == kConEventWake) {
        next_timeout = RunTimers();
        // Repaints wait for a pass without an event, so a burst of input is drawn once. RunWindow
        // polls with time-out 0 while a repaint is pending, so it comes as soon as the queue is
        // empty.
        if (repaint_pending)
            RepaintScreen();
    } else {
        Dispatch(event);
        // Timers run after events too, or steady input would starve them.
        next_timeout = RunTimers();
    }
    WakeWaiters();
    ClosePending(target, outermost);
}

namespace {

// The keys of ReplayKeysTo, under the toolkit lock.
constexpr std::size_t kReplayMax = 64;
TextWindow* replay_window = nullptr;  // referenced while keys wait
KeyStroke replay_keys[kReplayMax];
std::size_t replay_count = 0;
std::size_t replay_next = 0;

// An event taken from the queue while the replay was being set up: it came
// later than the replayed keys, so it waits for them.
ConsoleEvent held_event;
bool event_held = false;

void DropReplay()
{
    if (replay_window)
        replay_window->Release();
    replay_window = nullptr;
    replay_count = replay_next = 0;
}

bool ReplayPending()
{
    if (replay_next >= replay_count)
        return false;
    if (!replay_window || replay_window->IsClosed()) {
        DropReplay();
        return false;
    }
    return true;
}

// The next replayed key while its window is open, else the event held back
// for them; false when there is neither.
bool TakeReplayed(ConsoleEvent* event)
{
    if (ReplayPending()) {
        event->kind = kConEventKey;
        event->key = replay_keys[replay_next++];
        if (replay_next >= replay_count)
            DropReplay();
        return true;
    }
    if (!event_held)
        return false;
    *event = held_event;
    event_held = false;
    return true;
}

// `event` was just taken from the queue: when keys to replay came meanwhile,
// it waits behind them and the first of them takes its place.
void PutBehindReplay(ConsoleEvent* event)
{
    if (event_held || !ReplayPending())
        return;
    held_event = *event;
    event_held = true;
    TakeReplayed(event);
}

// One pass of the loop; the lock is held on entry and exit.
void LoopPass(TextWindow* target, bool outermost, std::uint32_t timeout)
{
    ConsoleEvent event;
    if (TakeReplayed(&event)) {
        Toolkit::HandleEvent(true, event, target, outermost);
        return;
    }
    bool got;
    {
        ToolkitUnlock unlock;
        got = ConWaitEvent(timeout, &event);
    }
    if (got)
        PutBehindReplay(&event);
    Toolkit::HandleEvent(got, event, target, outermost);
}

}  // namespace

void RunWindow(TextWindow* window)
{
    ToolkitLock lock;
    if (!lock.Held())
        return;
    TextWindow* target = window ? window : Toolkit::screen;
    if (!target || target->IsClosed())
        return;
    Ref<TextWindow> hold = Ref<TextWindow>::Share(target);
    ThreadRecord* self = CurrentThreadRecord();
    if (self == Toolkit::loop_thread) {
        // Read before the increment: depth 0 means no other loop is running.
        const bool outermost = Toolkit::loop_depth == 0;
        ++Toolkit::loop_depth;
        std::int32_t old_priority = SetPriority(100);
        while (!target->IsClosed())
            LoopPass(target, outermost, Toolkit::repaint_pending ? 0 : next_timeout);
        // Threads waiting for windows closed by the last pass.
        Toolkit::WakeWaiters();
        SetPriority(old_priority);
        --Toolkit::loop_depth;
        if (outermost && !Toolkit::screen)
            Toolkit::loop_thread = nullptr;
        return;
    }
    // The record can live on this stack because the function does not return until WakeWaiters has
    // unlinked it and set done.
    WindowWaiter waiter{self, target, false, Toolkit::waiters};
    Toolkit::waiters = &waiter;
    Toolkit::PostWake();
    int stray_wakes = 0;
    {
        ToolkitUnlock unlock;
        while (!waiter.done) {
            // A wake that arrives before done belonged to something else. Two of those here lead
            // to two Wake calls on this thread below.
            if (Wait(kInfinite) && !waiter.done)
                ++stray_wakes;
        }
    }
    // Wakes meant for other waits of this thread still count for them.
    for (; stray_wakes > 0; --stray_wakes)
        Wake(self);
}

bool RunPendingEvents()
{
    ToolkitLock lock;
    if (!lock.Held() || !Toolkit::screen || CurrentThreadRecord() != Toolkit::loop_thread)
        return false;
    Ref<TextWindow> screen = Ref<TextWindow>::Share(Toolkit::screen);
    ++Toolkit::loop_depth;
    const bool outermost = Toolkit::loop_depth == 1;
    // Bounded: a timer that fires on every pass cannot keep this going.
    for (int i = 0; i < 10000; ++i) {
        ConsoleEvent event;
        bool got = TakeReplayed(&event);
        if (!got) {
            {
                ToolkitUnlock unlock;
                got = ConWaitEvent(0, &event);
            }
            if (got)
                PutBehindReplay(&event);
        }
        if (!got && !Toolkit::repaint_pending)
            break;
        Toolkit::HandleEvent(got, event, screen.Get(), outermost);
        if (!Toolkit::screen)
            break;
    }
    --Toolkit::loop_depth;
    if (outermost && !Toolkit::screen)
        Toolkit::loop_thread = nullptr;
    return true;
}

void ReplayKeysTo(TextWindow* window, const KeyStroke* keys, std::size_t count)
{
    ToolkitLock lock;
    if (!lock.Held())
        return;
    DropReplay();
    if (!window || count == 0)
        return;
    window->AddRef();
    replay_window = window;
    replay_count = count < kReplayMax ? count : kReplayMax;
    for (std::size_t i = 0; i < replay_count; ++i)
        replay_keys[i] = keys[i];
    Toolkit::PostWake();
}

// Both values change under the lock, so Dispatch never pairs a handler with another's context. A
// null handler restores the default.
void SetCloseRequestHandler(void (*handler)(void* context), void* context)
{
    ToolkitLock lock;
    Toolkit::close_handler = handler;
    Toolkit::close_context = context;
}

std::uint64_t LoopPassCount() { return pass_count; }

std::uint64_t PostedWakeCount()
{
    ToolkitLock lock;
    return Toolkit::posted_wakes;
}

}  // namespace tsl
