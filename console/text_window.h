// TextWindow ("TWIN"): a rectangle of character cells in the toolkit's tree
// of windows under the one screen window.
//
// Each window has a rectangle in its parent's coordinates, a place in its
// siblings' ring (ordered front to back: next is the window behind), an
// optional client that receives its events and paints it, and a cursor.
// Topmost windows always stand in front of their normal siblings. The parent
// holds a reference on each child it links; a child is closed with its
// parent. Every operation takes the toolkit lock itself.
#pragma once

#include <cstdint>

#include "editor/key_codes.h"
#include "foundation/object.h"

namespace tsl {

class Config;
class Painter;
class TextWindow;

// Window style bits.
inline constexpr std::uint32_t kWindowTakesKeys = 0x01;  // can hold the focus
inline constexpr std::uint32_t kWindowModal = 0x02;  // blocks mouse input to windows outside it
inline constexpr std::uint32_t kWindowTopmost = 0x04;  // stays in front of normal siblings

// The interface the owner of a window implements; Query is the first
// operation (Interface::Query). Keys and pointer events are the records of
// editor/key_codes.h.
class WindowClient : public Interface {
public:
    virtual bool Created(TextWindow* window) = 0;
    virtual void Closed() = 0;
    virtual void Key(const KeyStroke& key) = 0;
    // Column and row in window coordinates.
    virtual void Mouse(const PointerEvent& pointer) = 0;
    virtual void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
    virtual void Timer(std::uint32_t time) = 0;
    // The area to draw, in window coordinates.
    virtual void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height) = 0;
    virtual void Activated() = 0;
    virtual void Deactivated() = 0;
    // A piece of pasted text for the focus window (kConPasteBegin/End in
    // flags); clients that take no text ignore it.
    virtual void Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t flags)
    {
        (void)bytes;
        (void)size;
        (void)flags;
    }

protected:
    ~WindowClient() = default;
};

class TextWindow final : public Object<Interface> {
public:
    // A window on `parent` (none: the screen). A negative width or height
    // reaches the parent's right or bottom edge. The first window makes the
    // screen, which opens the console with `config`. None on failure, also
    // when the client's Created fails.
    static Ref<TextWindow> Create(TextWindow* parent, WindowClient* client, std::int32_t x, std::int32_t y,
                                  std::int32_t width, std::int32_t height, std::uint32_t style,
                                  Config* config = nullptr);

    // Closes the window and its children; from a thread other than the loop
    // thread the close is left to the loop, which is woken at once.
    void Close();
    // Forwarded to the client; none without one.
    Interface* Query(const char* name) override;
    std::uint32_t GetStyle() const { return style_; }
    // None when the parent is the screen.
    Ref<TextWindow> GetParent();
    Ref<TextWindow> GetPrevious();
    Ref<TextWindow> GetNext();
    Ref<TextWindow> GetActiveChild();
    Ref<TextWindow> GetFrontChild();
    // Returns the shape.
    int GetCursor(std::int32_t* x, std::int32_t* y);
    void SetCursor(std::int32_t x, std::int32_t y, int shape);
    // In parent coordinates; any pointer may be null.
    void GetRect(std::int32_t* x, std::int32_t* y, std::int32_t* width, std::int32_t* height);
    void GetScreenOrigin(std::int32_t* x, std::int32_t* y);
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Centres the window in its parent, keeping its top left inside it.
    void Centre();
    void Invalidate(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    void InvalidateAll() { Invalidate(0, 0, 10000, 10000); }
    void Suspend();
    void Resume();
    void Activate();
    // Puts the window in front of its siblings without the focus.
    void Raise();
    void Hide();
    bool IsActive() const { return active_; }
    void SetCapture();
    void ReleaseCapture();
    void SetTimer(std::uint32_t interval_ms);
    void KillTimer();
    bool IsClosed() const { return closed_; }

    // Borrowed views for the toolkit's own code (lock held).
    TextWindow* Parent() const { return parent_; }
    TextWindow* Next() const { return next_; }
    TextWindow* FrontChild() const { return front_child_; }
    WindowClient* Client() const { return client_; }
    std::int32_t Width() const { return right_ - left_; }
    std::int32_t Height() const { return bottom_ - top_; }

private:
    friend struct Toolkit;

    TextWindow() = default;
    ~TextWindow() override = default;

    // The close itself, on the thread that holds the lock. `as_child`: part
    // of the parent's close (the focus is settled by the parent).
    void CloseNow(bool as_child);
    void Unlink();
    // Puts the window in front of its siblings: in front of the front child
    // when topmost, else in front of the first normal sibling.
    void PlaceInFront();

    bool closed_ = true;  // set until attached, and again once closed
    bool closing_ = false;  // CloseNow has begun
    bool pending_ = false;  // on the pending-close list (which holds a reference)
    TextWindow* pending_next_ = nullptr;
    std::uint32_t style_ = 0;
    TextWindow* parent_ = nullptr;  // not referenced; the parent outlives its linked children
    TextWindow* previous_ = this;  // sibling in front (a ring)
    TextWindow* next_ = this;  // sibling behind
    TextWindow* active_child_ = nullptr;  // a child in the ring, or none
    TextWindow* front_child_ = nullptr;  // first child front to back, or none
    std::int32_t left_ = 0;
    std::int32_t top_ = 0;
    std::int32_t right_ = 0;  // exclusive, >= left_
    std::int32_t bottom_ = 0;  // exclusive, >= top_
    std::int32_t cursor_x_ = 0;
    std::int32_t cursor_y_ = 0;
    int cursor_shape_ = 1;
    bool active_ = false;  // on the active chain
    bool suspended_ = false;  // screen updates held back
    WindowClient* client_ = nullptr;  // not referenced; the client holds one on itself for the window
    bool in_timers_ = false;  // on the timer list
    TextWindow* timer_next_ = nullptr;
    std::uint32_t timer_interval_ = 0;
    std::uint32_t timer_last_ = 0;
    std::uint32_t timer_pass_ = 0;  // the timer walk that last visited the window
};

}  // namespace tsl
