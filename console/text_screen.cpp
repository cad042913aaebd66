// The screen window and the toolkit's shared state: creation from the
// configuration, tree walks, focus and cursor, invalidation into the dirty
// region, the repaint pass and the emergency reserve.
#include "console/text_screen.h"

#include <new>

#include "config/config.h"
#include "foundation/heap.h"
#include "console/color_scheme.h"
#include "console/console_driver.h"
#include "console/painter.h"
#include "console/toolkit_state.h"

namespace tsl {

// Holds the toolkit's shared state and turns changes to the window tree into console output.
// MakeScreen sets up the root window, colours and dirty region, and DropScreen takes them down.
// Invalidated areas collect in the region, RequestUpdate posts a single wake-up for them, and
// RepaintScreen swaps the region out and paints it front to back. Focus follows the active_child_
// links down from the screen and then places the cursor. The Toolkit methods here do not take the
// gate themselves; the free functions that reach the window tree or the reserve do so through
// ToolkitLock.
Gate Toolkit::gate;
TextWindow* Toolkit::screen = nullptr;
ThreadRecord* Toolkit::loop_thread = nullptr;
int Toolkit::loop_depth = 0;
TextWindow* Toolkit::pending = nullptr;
TextWindow* Toolkit::timers = nullptr;
std::uint32_t Toolkit::timer_pass = 0;
WindowWaiter* Toolkit::waiters = nullptr;
Ref<DirtyRegion> Toolkit::region;
TextWindow* Toolkit::capture = nullptr;
bool Toolkit::explicit_capture = false;
// Lets a cursor move alone ask for an update, when the region is still empty.
bool Toolkit::cursor_changed = false;
// Set when RequestUpdate posts a wake-up and cleared as RepaintScreen starts; while it is set,
// further requests post nothing.
bool Toolkit::repaint_pending = false;
ToolkitColors Toolkit::colors;
void* Toolkit::reserve = nullptr;
// Releases not yet matched by a restore; above zero, the reserve stays unallocated.
int Toolkit::reserve_users = 0;
void (*Toolkit::close_handler)(void*) = nullptr;
void* Toolkit::close_context = nullptr;
std::uint64_t Toolkit::posted_wakes = 0;

namespace {

constexpr std::size_t kReserveSize = 3000;
// Rounds of one repaint pass; a client that invalidates while it paints
// gets its area painted at the next pass instead of spinning this one.
constexpr int kRepaintRounds = 4;

}  // namespace

Rect64 Intersect(const Rect64& a, const Rect64& b)
{
    // Takes the larger of the near edges and the smaller of the far ones. Columns 0 to 5 against 8
    // to 10 give left 8 and right 5, which is empty and comes back as the default rectangle.
    Rect64 r{a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
             a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom};
    if (r.Empty())
        return Rect64{};
    return r;
}

// Positions are summed in 64 bits because nested offsets can exceed 32; the result is pinned
// rather than wrapped, so 3000000000 becomes 2147483647.
std::int32_t Clamp32(std::int64_t v)
{
    if (v > INT32_MAX)
        return INT32_MAX;
    if (v < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

ToolkitUnlock::ToolkitUnlock()
{
    ThreadRecord* self = CurrentThreadRecord();
    // The gate may be entered several times by one thread, so it is left until this thread no
    // longer owns it, and the count lets the destructor enter it equally often. A thread that does
    // not own the gate leaves depth_ as it was.
    while (self && Toolkit::gate.Owner() == self) {
        Toolkit::gate.Leave();
        ++depth_;
    }
}

ToolkitUnlock::~ToolkitUnlock()
{
    for (int i = 0; i < depth_; ++i)
        Toolkit::gate.Enter();
}

bool Toolkit::MakeScreen(Config* config)
{
    ConsoleOptions options;
    options.graphics = ReadBoolean(config, nullptr, "UseGraphicsCharacters", true);
    if (!ConOpen(options))
        return false;
    const ColorScheme* scheme = ChooseColorScheme(config);
    ToolkitColors c;
    c.force_mono = ReadBoolean(config, nullptr, "ForceMono", false);
    // Forced mono also switches the raised frames off, whatever "Use3dControls" says.
    c.three_d = !c.force_mono && ReadBoolean(config, nullptr, "Use3dControls", true);
    c.graphics = options.graphics;
    using enum ColorRole;
    c.light = MapColor(scheme, BackgroundOf(kPlainText)) == 0xF0;
    c.title = MapColor(scheme, LogicalAttribute(kTitle));
    c.face = MapColor(scheme, LogicalAttribute(kFace));
    c.hot_key = MapColor(scheme, LogicalAttribute(kHotKey));
    c.focus = MapColor(scheme, LogicalAttribute(kFocus));
    c.selection = MapColor(scheme, LogicalAttribute(kSelection));
    c.scroll_bar = MapColor(scheme, LogicalAttribute(kScrollBar));
    // In colour the bar is bright blue (console attribute 9) on the focus background.
    c.progress = c.force_mono ? MapColor(scheme, LogicalAttribute(kFocus))
                              : static_cast<std::uint16_t>(MapColor(scheme, BackgroundOf(kFocus)) | 0x09);
    Ref<DirtyRegion> new_region = DirtyRegion::Create();
    TextWindow* window = new (std::nothrow) TextWindow;
    // Nothing has been stored in the shared state yet, so a failure here leaves the previous
    // values in place.
    if (!new_region || !window) {
        delete window;
        return false;
    }
    std::int32_t width = 80, height = 25;
    ConGetSize(&width, &height);
    // The root is built directly with new, so its size and open state are set by hand here.
    window->right_ = width;
    window->bottom_ = height;
    window->closed_ = false;
    colors = c;
    region = new_region;
    screen = window;
    capture = nullptr;
    explicit_capture = false;
    cursor_changed = false;
    repaint_pending = false;
    // The thread that makes the screen becomes the loop thread.
    loop_thread = CurrentThreadRecord();
    return true;
}

void Toolkit::DropScreen()
{
    TextWindow* old = screen;
    if (!old)
        return;
    // Closing runs while screen and region are still set, since code reached from it may use them;
    // they are cleared afterwards.
    old->CloseNow(true);
    screen = nullptr;
    capture = nullptr;
    explicit_capture = false;
    region = nullptr;
    repaint_pending = false;
    // A loop that is still running keeps its thread on record.
    if (loop_depth == 0)
        loop_thread = nullptr;
    old->Release();
}

bool Toolkit::EnsureReserve()
{
    // While a user has the reserve released, its absence counts as success, so windows can still
    // be made from the freed memory.
    if (reserve_users > 0)
        return true;
    if (!reserve)
        reserve = new (std::nothrow) char[kReserveSize];
    return reserve != nullptr;
}

void Toolkit::ScreenOrigin(TextWindow* window, std::int64_t* x, std::int64_t* y)
{
    std::int64_t ox = 0, oy = 0;
    // Stops before the root, whose own position is not added. A dialog at 10,5 holding a control
    // at 2,3 puts the control at 12,8.
    for (TextWindow* w = window; w && w->parent_; w = w->parent_) {
        ox += w->left_;
        oy += w->top_;
    }
    *x = ox;
    *y = oy;
}

Rect64 Toolkit::VisibleRect(TextWindow* window)
{
    if (!window->parent_)
        return Rect64{0, 0, window->right_, window->bottom_};
    // Clips against each ancestor in turn, but not against siblings lying in front. If the parent
    // shows columns 10 to 30 and the child spans 25 to 55, columns 25 to 30 remain.
    Rect64 outer = VisibleRect(window->parent_);
    std::int64_t ox = 0, oy = 0;
    ScreenOrigin(window, &ox, &oy);
    return Intersect(outer, Rect64{ox, oy, ox + window->Width(), oy + window->Height()});
}

bool Toolkit::IsDescendant(TextWindow* window, TextWindow* ancestor)
{
    // A window counts as its own descendant.
    for (TextWindow* w = window; w; w = w->parent_) {
        if (w == ancestor)
            return true;
    }
    return false;
}

bool Toolkit::OnActiveChain(TextWindow* window)
{
    TextWindow* w = window;
    for (; w && w->parent_; w = w->parent_) {
        if (w->parent_->active_child_ != w)
            return false;
    }
    // A tree that does not end at the current screen fails here, even if its own links are all
    // active.
    return w == screen;
}

TextWindow* Toolkit::FocusWindow()
{
    if (!screen)
        return nullptr;
    TextWindow* deepest = screen;
    while (deepest->active_child_)
        deepest = deepest->active_child_;
    // The deepest active window may not take keys, so the search climbs back to the nearest
    // ancestor that does, and past the root gives none.
    while (deepest && !(deepest->style_ & kWindowTakesKeys))
        deepest = deepest->parent_;
    return deepest;
}

TextWindow* Toolkit::HitTest(std::int64_t x, std::int64_t y)
{
    if (!screen || !VisibleRect(screen).Contains(x, y))
        return nullptr;
    TextWindow* current = screen;
    for (;;) {
        TextWindow* found = nullptr;
        if (TextWindow* front = current->front_child_) {
            // Siblings are tried from the front around the ring, so the first hit covers those
            // behind it. The search then continues only inside that window and does not come back
            // to its siblings.
            TextWindow* w = front;
            do {
                if (VisibleRect(w).Contains(x, y)) {
                    found = w;
                    break;
                }
                w = w->next_;
            } while (w != front);
        }
        if (!found)
            break;
        current = found;
    }
    return current == screen ? nullptr : current;
}

void Toolkit::DeactivateChain(TextWindow* parent)
{
    // Starts below `parent`, which keeps its own state. The references keep each window and client
    // alive while Deactivated runs, as that callback may close them.
    Ref<TextWindow> w = Ref<TextWindow>::Share(parent->active_child_);
    while (w) {
        if (w->active_) {
            // Cleared before the callback, so a nested pass does not notify the same client again.
            w->active_ = false;
            if (WindowClient* client = w->client_) {
                Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
                client->Deactivated();
            }
        }
        w = Ref<TextWindow>::Share(w->active_child_);
    }
}

void Toolkit::Focus(TextWindow* start)
{
    if (!screen)
        return;
    // A window off the active chain gets no Activated call, yet the cursor is still brought up to
    // date below.
    if (start && OnActiveChain(start)) {
        Ref<TextWindow> w = Ref<TextWindow>::Share(start);
        while (w && !w->closed_) {
            if (!w->active_) {
                w->active_ = true;
                if (WindowClient* client = w->client_) {
                    Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
                    client->Activated();
                }
            }
            // Read after the callback, so a child made active by Activated is followed.
            w = Ref<TextWindow>::Share(w->active_child_);
        }
    }
    // Activated may have dropped the screen, so it is tested again.
    if (!screen)
        return;
    if (TextWindow* focus = FocusWindow()) {
        ApplyCursor(focus);
    } else {
        ConSetCursor(-1, -1, kConCursorHidden);
        cursor_changed = true;
        RequestUpdate(nullptr);
    }
}

void Toolkit::ApplyCursor(TextWindow* window)
{
    std::int64_t ox = 0, oy = 0;
    ScreenOrigin(window, &ox, &oy);
    std::int64_t x = ox + window->cursor_x_;
    std::int64_t y = oy + window->cursor_y_;
    int shape = window->cursor_shape_;
    // HitTest returns the front-most window at that cell, so a cursor that is clipped away or
    // covered by another window, or by a child, is hidden rather than drawn over it.
    if (window->cursor_x_ < 0 || window->cursor_y_ < 0 || HitTest(x, y) != window)
        shape = kConCursorHidden;
    ConSetCursor(Clamp32(x), Clamp32(y), shape);
    cursor_changed = true;
    RequestUpdate(window);
}

void Toolkit::RequestUpdate(TextWindow* window)
{
    if (!screen)
        return;
    // Suspension anywhere up to the root holds the request back; the area stays in the region
    // until a later request gets through.
    for (TextWindow* w = window ? window : screen; w; w = w->parent_) {
        if (w->suspended_)
            return;
    }
    if (repaint_pending || (region->IsEmpty() && !cursor_changed))
        return;
    repaint_pending = true;
    PostWake();
}

void Toolkit::PostWake()
{
    ++posted_wakes;
    ConPostEvent(nullptr);
}

void Toolkit::AddToScreenRegion(const Rect64& area, TextWindow* window)
{
    Ref<DirtyRegion> piece = DirtyRegion::Create();
    if (!piece) {
        // Without memory to work out the visible part, the whole plane is marked dirty; that may
        // repaint too much but misses nothing.
        region->AddRect(0, 0, INT32_MAX, INT32_MAX);
        return;
    }
    piece->AddRect(Clamp32(area.left), Clamp32(area.top), Clamp32(area.right), Clamp32(area.bottom));
    // Cuts away what lies in front, at this window's level and then at each ancestor's. An area
    // over columns 0 to 20 with a front sibling over 15 to 25 leaves 0 to 15. Walking from the
    // front child up to `level` skips the siblings behind.
    for (TextWindow* level = window; level->parent_ && !piece->IsEmpty(); level = level->parent_) {
        TextWindow* parent = level->parent_;
        for (TextWindow* w = parent->front_child_; w && w != level && !piece->IsEmpty(); w = w->next_) {
            Rect64 covered = VisibleRect(w);
            if (!covered.Empty())
                piece->RemoveRect(Clamp32(covered.left), Clamp32(covered.top), Clamp32(covered.right),
                                  Clamp32(covered.bottom));
        }
    }
    region->AddRegion(piece.Get());
}

namespace {

// Paints one rectangle (screen coordinates) of a window.
void PaintRect(TextWindow* window, const Rect64& rect, int screen_code)
{
    std::int64_t ox = 0, oy = 0;
    Toolkit::ScreenOrigin(window, &ox, &oy);
    Rect64 clip = Intersect(rect, Toolkit::VisibleRect(Toolkit::screen));
    if (clip.Empty())
        return;
    WindowClient* client = window->Client();
    // With no client to paint it, the area is filled with `screen_code`: a shade in the region
    // pass, '+' in the whole pass.
    if (!client) {
        ConFill(Clamp32(clip.left), Clamp32(clip.top), Clamp32(clip.right - clip.left),
                Clamp32(clip.bottom - clip.top), screen_code, 0x0F);
        return;
    }
    Painter painter(Clamp32(ox), Clamp32(oy), Clamp32(clip.left), Clamp32(clip.top), Clamp32(clip.right),
                    Clamp32(clip.bottom));
    // Paint may close the window, so the client is held until it returns.
    Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
    // The client gets window coordinates: with the window at 10,5, a clip starting at 12,6 arrives
    // as 2,1.
    client->Paint(&painter, Clamp32(clip.left - ox), Clamp32(clip.top - oy), Clamp32(clip.right - clip.left),
                  Clamp32(clip.bottom - clip.top));
}

// References on the children of `window`, front to back; false without memory.
bool Children(TextWindow* window, HeapArray<Ref<TextWindow>>* list, int* count)
{
    int n = 0;
    if (TextWindow* front = window->FrontChild()) {
        TextWindow* w = front;
        do {
            ++n;
            w = w->Next();
        } while (w != front);
    }
    *count = n;
    list->Reset();
    if (n == 0)
        return true;
    if (!list->Allocate(static_cast<std::size_t>(n)))
        return false;
    // The list is a snapshot with references, because painting a child can change the ring while
    // the caller is still going through it.
    TextWindow* w = window->FrontChild();
    for (int i = 0; i < n; ++i, w = w->Next())
        (*list)[static_cast<std::size_t>(i)] = Ref<TextWindow>::Share(w);
    return true;
}

// Front to back, children before their window; false when a region or a
// list cannot be had (the caller then repaints everything).
bool PaintRegion(TextWindow* window, DirtyRegion* taken)
{
    HeapArray<Ref<TextWindow>> children;
    int count = 0;
    if (!Children(window, &children, &count))
        return false;
    bool ok = true;
    // Children take their share of the region first, so what is left for this window is what they
    // do not cover. The loop ends early once nothing is left.
    for (int i = 0; i < count && ok && !taken->IsEmpty(); ++i) {
        const Ref<TextWindow>& child = children[static_cast<std::size_t>(i)];
        if (!child->IsClosed())
            ok = PaintRegion(child.Get(), taken);
    }
    children.Reset();
    if (!ok)
        return false;
    if (taken->IsEmpty() || window->IsClosed())
        return true;
    Rect64 visible = Toolkit::VisibleRect(window);
    if (visible.Empty())
        return true;
    // Takes this window's part out of the shared region, so windows painted later do not draw
    // those cells again.
    Ref<DirtyRegion> mine = taken->CutRect(Clamp32(visible.left), Clamp32(visible.top), Clamp32(visible.right),
                                           Clamp32(visible.bottom));
    if (!mine)
        return false;
    ConRect r;
    // Checked for each rectangle, since a client may close its window while painting.
    while (mine->TakeFirst(&r) && !window->IsClosed())
        PaintRect(window, Rect64{r.left, r.top, r.right, r.bottom}, kConMediumShade);
    return true;
}

// Back to front, parents before children, each window whole.
void PaintWhole(TextWindow* window)
{
    if (window->IsClosed())
        return;
    Rect64 visible = Toolkit::VisibleRect(window);
    if (!visible.Empty())
        PaintRect(window, visible, '+');
    HeapArray<Ref<TextWindow>> children;
    int count = 0;
    if (Children(window, &children, &count)) {
        // Runs from the back child to the front one, so windows in front overwrite those behind.
        for (int i = count; i-- > 0;)
            PaintWhole(children[static_cast<std::size_t>(i)].Get());
    } else if (TextWindow* front = window->FrontChild()) {
        // Without memory for the list, walk the ring itself.
        for (TextWindow* c = front;; c = c->Next()) {
            PaintWhole(c);
            if (c->Next() == front || c->Next() == c)
                break;
        }
    }
}

}  // namespace

void RepaintScreen()
{
    ToolkitLock lock;
    if (!lock.Held() || !Toolkit::screen)
        return;
    Ref<TextWindow> screen = Ref<TextWindow>::Share(Toolkit::screen);
    // Cleared before painting, so that an invalidation made by a client during the pass can post a
    // new wake-up.
    Toolkit::repaint_pending = false;
    bool whole = false;
    for (int round = 0; round < kRepaintRounds && Toolkit::screen && !Toolkit::region->IsEmpty(); ++round) {
        Ref<DirtyRegion> taken = Toolkit::region;
        Ref<DirtyRegion> fresh = DirtyRegion::Create();
        // The region has not been swapped yet, so clearing `taken` empties the shared one; the
        // whole repaint then covers what it held.
        if (!fresh || taken->IsOverflowed()) {
            taken->Clear();
            whole = true;
            break;
        }
        // From here on, invalidations made while painting go into the fresh region and are picked
        // up by the next round.
        Toolkit::region = fresh;
        if (!PaintRegion(screen.Get(), taken.Get())) {
            whole = true;
            break;
        }
    }
    if (whole && Toolkit::screen)
        PaintWhole(screen.Get());
    ConFlush();
    Toolkit::cursor_changed = false;
    // Whatever the last round left dirty gets a new wake-up instead of more rounds now.
    if (Toolkit::screen && !Toolkit::region->IsEmpty())
        Toolkit::RequestUpdate(nullptr);
}

const ToolkitColors& GetToolkitColors() { return Toolkit::colors; }

Ref<TextWindow> GetScreen()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(Toolkit::screen);
}

Ref<TextWindow> GetFocusWindow()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(Toolkit::FocusWindow());
}

Ref<TextWindow> HitTest(std::int32_t x, std::int32_t y)
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(Toolkit::HitTest(x, y));
}

void RequestScreenUpdate(TextWindow* window)
{
    ToolkitLock lock;
    Toolkit::RequestUpdate(window);
}

void ReleaseReserve()
{
    ToolkitLock lock;
    // Counted even when the reserve is already gone, so nested releases balance: after two, the
    // first restore takes the count from 2 to 1 and allocates nothing, and the second reaches 0
    // and allocates.
    ++Toolkit::reserve_users;
    delete[] static_cast<char*>(Toolkit::reserve);
    Toolkit::reserve = nullptr;
}

void RestoreReserve()
{
    ToolkitLock lock;
    if (Toolkit::reserve_users > 0)
        --Toolkit::reserve_users;
    // The allocation may fail and leave the reserve null; EnsureReserve tries again when it is
    // next called.
    if (!Toolkit::reserve && Toolkit::reserve_users == 0)
        Toolkit::reserve = new (std::nothrow) char[kReserveSize];
}

bool ReserveExists()
{
    ToolkitLock lock;
    return Toolkit::reserve != nullptr;
}

}  // namespace tsl
