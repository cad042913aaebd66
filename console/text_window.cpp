// Windows: creation and attachment, closing, the sibling ring, activation,
// cursor, moving, invalidation, capture and timers.
#include "console/text_window.h"

#include <new>

#include "console/console_driver.h"
#include "console/toolkit_state.h"

namespace tsl {

// Keeps the tree of windows consistent while windows are made, reordered, moved and closed. Create
// links a window into its parent's ring and settles the focus; CloseNow undoes this for the window
// and its children. A ring has no end of its own: front_child_ marks where it starts, so
// PlaceInFront and Unlink must mend that pointer together with the links. Client callbacks run
// with the lock held and may re-enter these methods, so callers take references first and look at
// closed_ again afterwards.
Ref<TextWindow> TextWindow::Create(TextWindow* parent, WindowClient* client, std::int32_t x, std::int32_t y,
                                   std::int32_t width, std::int32_t height, std::uint32_t style, Config* config)
{
    ToolkitLock lock;
    if (!lock.Held())
        return nullptr;
    Ref<TextWindow> window = Ref<TextWindow>::Adopt(new (std::nothrow) TextWindow);
    if (!window)
        return nullptr;
    window->style_ = style;
    window->left_ = x;
    window->top_ = y;
    window->right_ = Clamp32(static_cast<std::int64_t>(x) + width);
    window->bottom_ = Clamp32(static_cast<std::int64_t>(y) + height);
    if (!Toolkit::screen && !Toolkit::MakeScreen(config))
        return nullptr;
    // Held to the end of the call, because the client's Created may close windows and the tests of
    // front_child_ below still need the object.
    Ref<TextWindow> screen = Ref<TextWindow>::Share(Toolkit::screen);
    if (!parent)
        parent = screen.Get();
    if (parent->closed_ || !Toolkit::EnsureReserve()) {
        // A screen without children, such as one made a moment ago by this call, does not outlive
        // the failure.
        if (!screen->front_child_)
            Toolkit::DropScreen();
        return nullptr;
    }
    // A negative width shows up as right < left: x = 5 and width = -1 give right = 4, which is
    // replaced by the parent's width, say 80.
    if (window->right_ < window->left_)
        window->right_ = parent->Width();
    if (window->bottom_ < window->top_)
        window->bottom_ = parent->Height();
    // Still needed when the window starts beyond the parent's edge: with x = 90 and a parent 80
    // wide, right becomes 80 and then 90, an empty window that keeps right_ >= left_.
    if (window->right_ < window->left_)
        window->right_ = window->left_;
    if (window->bottom_ < window->top_)
        window->bottom_ = window->top_;

    // Runs while active_child_ still names the old active child; the assignment below overwrites
    // it.
    Toolkit::DeactivateChain(parent);
    window->parent_ = parent;
    window->AddRef();  // the parent's ring holds one
    window->PlaceInFront();
    parent->active_child_ = window.Get();
    // Cleared before Created runs, since Invalidate, Activate and SetTimer do nothing on a closed
    // window.
    window->closed_ = false;

    if (client) {
        window->client_ = client;
        Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
        if (!client->Created(window.Get())) {
            // Cleared first so that CloseNow does not call Closed on a client whose Created
            // failed.
            window->client_ = nullptr;
            window->CloseNow(false);
        } else {
            window->InvalidateAll();
        }
    } else {
        window->InvalidateAll();
    }
    if (!parent->closed_)
        Toolkit::Focus(parent);
    // Also catches a window that was closed from inside Created although Created returned true.
    bool failed = window->closed_;
    if (!screen->front_child_)
        Toolkit::DropScreen();
    if (failed)
        return nullptr;
    return window;
}

// Takes the window out of its ring if it is linked, then inserts it before a chosen sibling. With
// a topmost T in front of normal A and B, placing B stops at A, giving T, B, A with T still the
// front child. parent_ must be set beforehand; reference counts do not change.
void TextWindow::PlaceInFront()
{
    TextWindow* parent = parent_;
    // Out of the ring first, when linked.
    if (next_ != this || parent->front_child_ == this) {
        if (parent->front_child_ == this)
            parent->front_child_ = next_ == this ? nullptr : next_;
        previous_->next_ = next_;
        next_->previous_ = previous_;
        previous_ = next_ = this;
    }
    TextWindow* front = parent->front_child_;
    if (!front) {
        parent->front_child_ = this;
        return;
    }
    TextWindow* before = front;  // the window to stand in front of
    bool becomes_front = true;
    if (!(style_ & kWindowTopmost)) {
        before = nullptr;
        TextWindow* w = front;
        do {
            if (!(w->style_ & kWindowTopmost)) {
                before = w;
                break;
            }
            w = w->next_;
        } while (w != front);
        // Worked out before the fallback below: when all siblings are topmost, before is still
        // null here, so front_child_ stays. Inserting ahead of the front child without moving
        // front_child_ puts the window last in the ring.
        becomes_front = before == front;
        if (!before)
            before = front;  // every sibling is topmost: stand behind them all
    }
    previous_ = before->previous_;
    next_ = before;
    before->previous_->next_ = this;
    before->previous_ = this;
    if (becomes_front)
        parent->front_child_ = this;
}

// Hands the parent's front and active marks to the window behind, or to none if it was alone. The
// ring's reference is not released here; CloseNow does that.
void TextWindow::Unlink()
{
    TextWindow* parent = parent_;
    if (!parent)
        return;
    TextWindow* behind = next_ == this ? nullptr : next_;
    if (parent->front_child_ == this)
        parent->front_child_ = behind;
    // The ring wraps, so when the rearmost child was active, the front child takes over.
    if (parent->active_child_ == this)
        parent->active_child_ = behind;
    previous_->next_ = next_;
    next_->previous_ = previous_;
    previous_ = next_ = this;
    parent_ = nullptr;
}

void TextWindow::Close()
{
    ToolkitLock lock;
    if (!lock.Held() || closed_)
        return;
    // The flag keeps the window from being linked twice, which would overwrite pending_next_ and
    // take a second reference.
    if (!pending_) {
        pending_ = true;
        AddRef();
        pending_next_ = Toolkit::pending;
        Toolkit::pending = this;
    }
    if (Toolkit::loop_thread && CurrentThreadRecord() != Toolkit::loop_thread) {
        Toolkit::PostWake();  // the loop closes it at once
        return;
    }
    // CloseNow takes the window off the pending list again and releases the reference taken above.
    CloseNow(false);
}

// Marks the window closed, cuts it off from timer, capture and client, closes the children, and
// only then leaves the parent's ring and the pending list.
void TextWindow::CloseNow(bool as_child)
{
    if (closing_)
        return;
    // Keeps the object alive past the two Release calls below, which may give up the last other
    // references.
    Ref<TextWindow> self = Ref<TextWindow>::Share(this);
    // Unlink clears parent_, but the parent is still needed afterwards to repaint the uncovered
    // area.
    Ref<TextWindow> parent = Ref<TextWindow>::Share(parent_);
    closing_ = true;
    // Set before any callback, so a client that calls Close from Closed returns at once.
    closed_ = true;
    // The timer list holds no reference, so the window must leave it before it can be freed.
    KillTimer();
    if (Toolkit::capture && Toolkit::IsDescendant(Toolkit::capture, this)) {
        Toolkit::capture = nullptr;
        Toolkit::explicit_capture = false;
    }
    if (WindowClient* client = client_) {
        // Cleared before the call, so Closed is delivered once and later lookups find no client.
        client_ = nullptr;
        Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
        client->Closed();
    }
    // Children close front to back; each takes its own children along.
    for (;;) {
        // The search starts again from the front each time, as closing a child unlinks it and its
        // callbacks may change the ring.
        TextWindow* child = front_child_;
        TextWindow* open = nullptr;
        if (child) {
            TextWindow* w = child;
            do {
                // A child whose Closed callback closes this parent is still linked but already
                // closing. Picking it would loop forever, because its CloseNow returns at once.
                if (!w->closing_) {
                    open = w;
                    break;
                }
                w = w->next_;
            } while (w != child);
        }
        if (!open)
            break;
        open->CloseNow(true);
    }
    active_ = false;
    if (parent) {
        Rect64 area;
        std::int32_t x = left_, y = top_, w = Width(), h = Height();
        Unlink();
        // Comes after Unlink, with the rectangle saved in parent coordinates. When the parent
        // itself is closing, its closed_ flag makes this do nothing.
        parent->Invalidate(x, y, w, h);
        (void)area;
        Release();  // the ring's reference
    }
    if (pending_) {
        // Walks the links rather than the windows, so removing the first entry needs no special
        // case.
        TextWindow** link = &Toolkit::pending;
        while (*link && *link != this)
            link = &(*link)->pending_next_;
        if (*link)
            *link = pending_next_;
        pending_ = false;
        pending_next_ = nullptr;
        Release();
    }
    // The focus is settled once, by the outermost close, and not while other windows still wait to
    // be closed.
    if (!as_child && !Toolkit::pending && Toolkit::screen && !Toolkit::screen->closed_)
        Toolkit::Focus(Toolkit::screen);
}

Interface* TextWindow::Query(const char* name)
{
    ToolkitLock lock;
    WindowClient* client = client_;
    if (!client)
        return nullptr;
    Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
    return client->Query(name);
}

Ref<TextWindow> TextWindow::GetParent()
{
    ToolkitLock lock;
    if (!parent_ || parent_ == Toolkit::screen)
        return nullptr;
    return Ref<TextWindow>::Share(parent_);
}

// The ring wraps: the front child's previous is the rearmost one, and a lone child gets itself. A
// caller walking the siblings must stop on returning to its start; only an unlinked window gives
// none.
Ref<TextWindow> TextWindow::GetPrevious()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(parent_ ? previous_ : nullptr);
}

Ref<TextWindow> TextWindow::GetNext()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(parent_ ? next_ : nullptr);
}

Ref<TextWindow> TextWindow::GetActiveChild()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(active_child_);
}

Ref<TextWindow> TextWindow::GetFrontChild()
{
    ToolkitLock lock;
    return Ref<TextWindow>::Share(front_child_);
}

int TextWindow::GetCursor(std::int32_t* x, std::int32_t* y)
{
    ToolkitLock lock;
    if (x)
        *x = cursor_x_;
    if (y)
        *y = cursor_y_;
    return cursor_shape_;
}

// The values are stored for any window, but applied only while it holds the focus.
void TextWindow::SetCursor(std::int32_t x, std::int32_t y, int shape)
{
    ToolkitLock lock;
    cursor_x_ = x;
    cursor_y_ = y;
    cursor_shape_ = shape;
    if (Toolkit::screen && active_ && !closed_ && Toolkit::FocusWindow() == this)
        Toolkit::ApplyCursor(this);
}

void TextWindow::GetRect(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height)
{
    ToolkitLock lock;
    if (x)
        *x = left_;
    if (y)
        *y = top_;
    if (width)
        *width = Width();
    if (height)
        *height = Height();
}

void TextWindow::GetScreenOrigin(std::int32_t* x, std::int32_t* y)
{
    ToolkitLock lock;
    std::int64_t ox = 0, oy = 0;
    Toolkit::ScreenOrigin(this, &ox, &oy);
    if (x)
        *x = Clamp32(ox);
    if (y)
        *y = Clamp32(oy);
}

void TextWindow::Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    ToolkitLock lock;
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    std::int32_t right = Clamp32(static_cast<std::int64_t>(x) + width);
    std::int32_t bottom = Clamp32(static_cast<std::int64_t>(y) + height);
    // An unchanged rectangle stops here, so the client gets no Resized call; a move without a
    // change of size does send one.
    if (x == left_ && y == top_ && right == right_ && bottom == bottom_)
        return;
    Ref<TextWindow> self = Ref<TextWindow>::Share(this);
    // Marks the old place while the rectangle still describes it; the second call marks the new
    // one.
    InvalidateAll();
    left_ = x;
    top_ = y;
    right_ = right;
    bottom_ = bottom;
    // The focus window may lie inside the one that moved, which shifts its cursor on the screen
    // too.
    if (TextWindow* focus = Toolkit::screen ? Toolkit::FocusWindow() : nullptr)
        Toolkit::ApplyCursor(focus);
    InvalidateAll();
    RequestScreenUpdate(this);
    if (WindowClient* client = client_) {
        Ref<WindowClient> hold = Ref<WindowClient>::Share(client);
        client->Resized(left_, top_, Width(), Height());
    }
}

void TextWindow::Centre()
{
    ToolkitLock lock;
    if (!parent_)
        return;
    // In a parent 80 wide, a window of 30 lands at 25; one of 100 gives -10, which becomes 0.
    std::int32_t x = (parent_->Width() - Width()) / 2;
    std::int32_t y = (parent_->Height() - Height()) / 2;
    Move(x < 0 ? 0 : x, y < 0 ? 0 : y, Width(), Height());
}

void TextWindow::Invalidate(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    ToolkitLock lock;
    if (!Toolkit::screen || closed_ || width <= 0 || height <= 0)
        return;
    std::int64_t ox = 0, oy = 0;
    Toolkit::ScreenOrigin(this, &ox, &oy);
    Rect64 area{ox + x, oy + y, ox + x + width, oy + y + height};
    // Clipping here is what lets InvalidateAll pass a fixed 10000 by 10000 area.
    area = Intersect(area, Toolkit::VisibleRect(this));
    if (area.Empty())
        return;
    Toolkit::AddToScreenRegion(area, this);
    Toolkit::RequestUpdate(this);
}

// Sets a flag and keeps no count, so one Resume ends several Suspends. Invalidate does not look at
// the flag and goes on collecting areas.
void TextWindow::Suspend()
{
    ToolkitLock lock;
    suspended_ = true;
}

void TextWindow::Resume()
{
    ToolkitLock lock;
    suspended_ = false;
    Toolkit::RequestUpdate(this);
}

void TextWindow::Activate()
{
    ToolkitLock lock;
    if (closed_ || !parent_)
        return;
    Ref<TextWindow> self = Ref<TextWindow>::Share(this);
    // The highest level that came forward is repainted whole: what it
    // uncovered may lie outside this window.
    Ref<TextWindow> moved;
    for (TextWindow* w = this; w && w->parent_; w = w->parent_) {
        TextWindow* parent = w->parent_;
        // Levels that are already active keep their place in the ring. Since the walk goes
        // upwards, moved ends as the highest level that changed.
        if (parent->active_child_ != w) {
            Toolkit::DeactivateChain(parent);
            // Checked again after the deactivation: a window that has left this parent must not be
            // put back into its ring.
            if (w->closed_ || w->parent_ != parent)
                return;
            w->PlaceInFront();
            parent->active_child_ = w;
            moved = Ref<TextWindow>::Share(w);
        }
    }
    if (moved)
        moved->InvalidateAll();
    Toolkit::Focus(this);
}

void TextWindow::Raise()
{
    ToolkitLock lock;
    if (closed_ || !parent_)
        return;
    PlaceInFront();
    InvalidateAll();
}

// There is no hidden state: the window stays linked and open, and its old place is not saved, so
// the caller must remember it to Move it back.
void TextWindow::Hide()
{
    ToolkitLock lock;
    Move(-1000, -1000, Width(), Height());
}

void TextWindow::SetCapture()
{
    ToolkitLock lock;
    if (closed_)
        return;
    Toolkit::capture = this;
    Toolkit::explicit_capture = true;
}

// Leaves alone a capture held by another window or one not marked explicit.
void TextWindow::ReleaseCapture()
{
    ToolkitLock lock;
    if (Toolkit::capture == this && Toolkit::explicit_capture) {
        Toolkit::capture = nullptr;
        Toolkit::explicit_capture = false;
    }
}

void TextWindow::SetTimer(std::uint32_t interval_ms)
{
    ToolkitLock lock;
    if (closed_)
        return;
    timer_interval_ = interval_ms;
    // A window already on the list only gets the new interval; timer_last_ keeps its earlier tick.
    if (!in_timers_) {
        in_timers_ = true;
        timer_last_ = ConTickCount();
        timer_next_ = Toolkit::timers;
        Toolkit::timers = this;
    }
    Toolkit::PostWake();
}

void TextWindow::KillTimer()
{
    ToolkitLock lock;
    if (!in_timers_)
        return;
    TextWindow** link = &Toolkit::timers;
    while (*link && *link != this)
        link = &(*link)->timer_next_;
    if (*link)
        *link = timer_next_;
    timer_next_ = nullptr;
    in_timers_ = false;
}

}  // namespace tsl
