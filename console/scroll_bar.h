// Scroll bar: arrows at both ends of the longer side and a track with a
// thumb, in the scroll-bar colour. It hides itself (moved off screen) while
// the page covers the whole range. Arrow and track presses repeat while
// held; the thumb can be dragged. The bar never takes the focus.
#pragma once

#include <cstdint>

#include "console/scroll_bar_model.h"
#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

class ScrollBar;

// Not referenced by the bar; it must outlive it.
class ScrollBarListener {
public:
    virtual void ThumbMoved(ScrollBar* bar, std::uint64_t position) = 0;
    virtual void LineBack(ScrollBar* bar) = 0;
    virtual void LineForward(ScrollBar* bar) = 0;
    virtual void PageBack(ScrollBar* bar) = 0;
    virtual void PageForward(ScrollBar* bar) = 0;
    virtual void ToStart(ScrollBar* bar) = 0;
    virtual void ToEnd(ScrollBar* bar) = 0;

protected:
    ~ScrollBarListener() = default;
};

class ScrollBar final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    // Stores the rectangle and sets the values again.
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Flags of ScrollSetFlags.
    std::uint32_t Set(std::uint64_t range, std::uint64_t page, std::uint64_t position);
    void MoveBy(std::int64_t amount);
    // Returns whether the bar is shown; any pointer may be null.
    bool Get(std::uint64_t* range, std::uint64_t* page, std::uint64_t* position) const;
    void Suspend() { suspended_ = true; }
    void Resume();
    const ScrollBarModel& Model() const { return model_; }
    bool Horizontal() const { return width_ > height_; }

    void Mouse(const PointerEvent& pointer) override;
    void Timer(std::uint32_t time) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

private:
    friend Ref<ScrollBar> CreateScrollBar(TextWindow*, ScrollBarListener*, std::int32_t, std::int32_t, std::int32_t,
                                          std::int32_t, std::uint32_t);
    ScrollBar() = default;

    enum class Action { kNone, kLineBack, kLineForward, kPageBack, kPageForward, kToStart, kToEnd };
    void Run(Action action);
    std::int32_t TrackLength() const;
    ScrollThumb ShownThumb() const;

    ScrollBarListener* listener_ = nullptr;
    ScrollBarModel model_;
    bool suspended_ = false;
    // The stored rectangle (the window is moved off screen while hidden).
    std::int32_t x_ = 0;
    std::int32_t y_ = 0;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    bool dragging_ = false;
    std::int32_t grab_cell_ = 0;  // pointer cell along the bar at the grab
    std::int32_t grab_offset_ = 0;  // thumb offset at the grab
    std::int32_t drag_offset_ = 0;  // thumb offset while dragging
    Action repeating_ = Action::kNone;
    std::uint32_t next_repeat_ = 0;
};

Ref<ScrollBar> CreateScrollBar(TextWindow* parent, ScrollBarListener* listener, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height, std::uint32_t window_style);

}  // namespace tsl
