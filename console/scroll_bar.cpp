// Scroll bar showing, painting, presses with auto-repeat and dragging.
#include "console/scroll_bar.h"

#include <cstring>
#include <limits>
#include <new>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_screen.h"

namespace tsl {
namespace {

// Turns button presses on the bar into listener calls and keeps the window in step with the model.
// Set takes new values: it has the model recompute the thumb, brings the window on screen or parks
// it outside, and repaints when the thumb changed. Mouse sorts a press into arrow, track or thumb;
// Run reports the first two and Timer repeats them, while a drag writes to the model directly and
// reports ThumbMoved. repeating_ and dragging_ carry this state from one event to the next.
constexpr std::uint32_t kFirstRepeatMs = 300;
constexpr std::uint32_t kRepeatMs = 33;
constexpr std::uint32_t kRepeatTimerMs = 10;
constexpr std::uint32_t kStallMs = 500;
constexpr std::uint32_t kStallBackMs = 250;

}  // namespace

Ref<ScrollBar> CreateScrollBar(TextWindow* parent, ScrollBarListener* listener, std::int32_t x, std::int32_t y,
                               std::int32_t width, std::int32_t height, std::uint32_t window_style)
{
    Ref<ScrollBar> bar = Ref<ScrollBar>::Adopt(new (std::nothrow) ScrollBar);
    if (!bar)
        return nullptr;
    bar->listener_ = listener;
    bar->x_ = x;
    bar->y_ = y;
    bar->width_ = width < 0 ? 0 : width;
    bar->height_ = height < 0 ? 0 : height;
    if (!bar->Create(parent, x, y, width, height, window_style & ~kWindowTakesKeys))
        return nullptr;
    // A page as large as the range hides the bar, so it stays off screen until a Set with a page
    // smaller than the range.
    bar->Set(1, 1, 0);
    return bar;
}

Interface* ScrollBar::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

std::int32_t ScrollBar::TrackLength() const
{
    // One cell at each end is an arrow: a bar of 1 x 12 has a track of 10, one of two cells or
    // fewer has none.
    std::int32_t longer = width_ > height_ ? width_ : height_;
    return longer > 2 ? longer - 2 : 0;
}

ScrollThumb ScrollBar::ShownThumb() const
{
    ScrollThumb thumb = model_.Thumb();
    // During a drag the thumb is drawn where the pointer took it, not where the model puts it for
    // the position.
    if (dragging_)
        thumb.offset = drag_offset_;
    return thumb;
}

void ScrollBar::Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    x_ = x;
    y_ = y;
    width_ = width < 0 ? 0 : width;
    height_ = height < 0 ? 0 : height;
    // A hidden bar only stores the rectangle; Set moves the window there once the bar shows again.
    if (model_.Shown())
        MoveControl(x_, y_, width_, height_);
    Set(model_.Range(), model_.Page(), model_.Position());
}

std::uint32_t ScrollBar::Set(std::uint64_t range, std::uint64_t page, std::uint64_t position)
{
    const ScrollThumb before = model_.Thumb();
    const bool was_shown = model_.Shown();
    const std::uint32_t flags = model_.Set(range, page, position, TrackLength(), suspended_);
    TextWindow* window = Window();
    if (!window)
        return flags;
    if (flags & kScrollShown) {
        if (!was_shown)
            MoveControl(x_, y_, width_, height_);
        const ScrollThumb after = model_.Thumb();
        // A position change too small to move the thumb by a cell costs no repaint.
        if (!was_shown || before.size != after.size || before.offset != after.offset)
            window->InvalidateAll();
    } else {
        std::int32_t wx = 0, wy = 0;
        window->GetRect(&wx, &wy, nullptr, nullptr);
        // Parks the window only if it is not there yet; x_ and y_ keep the place it returns to.
        if (wx != -1000 || wy != -1000)
            MoveControl(-1000, -1000, width_, height_);
    }
    return flags;
}

void ScrollBar::MoveBy(std::int64_t amount) { Set(model_.Range(), model_.Page(), model_.PositionAfterMove(amount)); }

bool ScrollBar::Get(std::uint64_t* range, std::uint64_t* page, std::uint64_t* position) const
{
    if (range)
        *range = model_.Range();
    if (page)
        *page = model_.Page();
    if (position)
        *position = model_.Position();
    return model_.Shown();
}

void ScrollBar::Resume()
{
    // Suspend only sets the flag, so a shown bar stays until the next Set. Values set meanwhile
    // are stored, and they take effect here at once.
    suspended_ = false;
    Set(model_.Range(), model_.Page(), model_.Position());
}

// Leaves the position alone: it changes only if the listener answers with Set or MoveBy.
void ScrollBar::Run(Action action)
{
    if (!listener_)
        return;
    // Held across the call, since the listener may drop the last other reference to the bar.
    Ref<ScrollBar> self = Ref<ScrollBar>::Share(this);
    switch (action) {
    case Action::kLineBack:
        listener_->LineBack(this);
        break;
    case Action::kLineForward:
        listener_->LineForward(this);
        break;
    case Action::kPageBack:
        listener_->PageBack(this);
        break;
    case Action::kPageForward:
        listener_->PageForward(this);
        break;
    case Action::kToStart:
        listener_->ToStart(this);
        break;
    case Action::kToEnd:
        listener_->ToEnd(this);
        break;
    case Action::kNone:
        break;
    }
}

void ScrollBar::Mouse(const PointerEvent& pointer)
{
    TextWindow* window = Window();
    if (!window)
        return;
    Ref<ScrollBar> self = Ref<ScrollBar>::Share(this);
    if (pointer.changed & pointer.down)
        ActivateForPress();
    const std::int32_t along = Horizontal() ? pointer.column : pointer.row;
    const std::int32_t track = TrackLength();
    // Any button change ends the repeat, even a second button going down; a drag lasts until the
    // left button is up.
    if (pointer.changed) {
        repeating_ = Action::kNone;
        window->KillTimer();
        if (dragging_ && !(pointer.down & kMouseButtonLeft)) {
            dragging_ = false;
            window->InvalidateAll();
        }
    }
    if (pointer.changed & pointer.down) {
        Action action = Action::kNone;
        const ScrollThumb thumb = model_.Thumb();
        const bool double_click = (pointer.state & kMouseDoubleClick) != 0;
        // With a track of 10, along 0 is the back arrow, 11 the forward arrow, and 1 to 10 are the
        // track cells 0 to 9.
        if (along <= 0) {
            action = Action::kLineBack;
        } else if (along >= track + 1) {
            action = Action::kLineForward;
        } else {
            const std::int32_t cell = along - 1;
            if (cell < thumb.offset) {
                action = double_click ? Action::kToStart : Action::kPageBack;
            } else if (cell >= thumb.offset + thumb.size) {
                // Other buttons on the thumb leave kNone, which Run ignores.
                action = double_click ? Action::kToEnd : Action::kPageForward;
            } else if (pointer.changed & kMouseButtonLeft) {
                dragging_ = true;
                grab_cell_ = along;
                grab_offset_ = thumb.offset;
                drag_offset_ = thumb.offset;
                return;
            }
        }
        Run(action);
        const bool repeats = action != Action::kToStart && action != Action::kToEnd;
        // The listener may have closed the window during Run, so it is asked for again. Jumps to
        // an end are not repeated.
        if ((pointer.changed & kMouseButtonLeft) && repeats && Window()) {
            repeating_ = action;
            // The press itself ran the action once: pressed at 1000, the repeats are due at 1300,
            // 1333, 1366 and so on.
            next_repeat_ = ConTickCount() + kFirstRepeatMs;
            Window()->SetTimer(kRepeatTimerMs);
        }
        return;
    }
    if (!pointer.changed && dragging_ && (pointer.down & kMouseButtonLeft)) {
        const std::int32_t free = track - model_.Thumb().size;
        // Measured from the grab, not from the last event, so the grabbed cell stays under the
        // pointer: grabbed at 5 with offset 3, a pointer at 8 gives offset 6.
        std::int64_t offset = static_cast<std::int64_t>(grab_offset_) + (along - grab_cell_);
        if (offset > free)
            offset = free;
        if (offset < 0)
            offset = 0;
        if (offset != drag_offset_) {
            drag_offset_ = static_cast<std::int32_t>(offset);
            window->InvalidateAll();
        }
        const std::uint64_t position = model_.PositionForOffset(offset);
        if (position != model_.Position()) {
            // Set is not needed: the drawn thumb follows drag_offset_, invalidated above. The
            // model changes before the call, so the listener reads the new position.
            model_.Set(model_.Range(), model_.Page(), position, track, suspended_);
            if (listener_)
                listener_->ThumbMoved(this, position);
        }
    }
}

void ScrollBar::Timer(std::uint32_t time)
{
    if (repeating_ == Action::kNone)
        return;
    // The signed difference keeps the order right when the tick counter wraps.
    if (static_cast<std::int32_t>(time - next_repeat_) < 0)
        return;
    // After a long stall the backlog is cut: at 2000 with a repeat due at 1000, the next is due at
    // 1783, so a few quick repeats follow instead of thirty.
    if (time - next_repeat_ > kStallMs)
        next_repeat_ = time - kStallBackMs;
    // Counted from the due time, not from now, so late ticks do not lower the rate.
    next_repeat_ += kRepeatMs;
    Run(repeating_);
}

void ScrollBar::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    const std::uint16_t colour = colors.scroll_bar;
    painter->Fill(x, y, width, height, ' ', colour);
    const bool horizontal = Horizontal();
    const std::int32_t track = TrackLength();
    const int track_code = colors.graphics ? kConMediumShade : (horizontal ? '-' : '|');
    const int thumb_code = colors.graphics ? ' ' : '#';
    const ScrollThumb thumb = ShownThumb();
    if (horizontal) {
        painter->Fill(0, 0, 1, height_, kConTriangleLeft, colour);
        painter->Fill(width_ - 1, 0, 1, height_, kConTriangleRight, colour);
        painter->Fill(1, 0, track, height_, track_code, colour);
        // Drawn last, over the track, whose first cell lies after the arrow.
        painter->Fill(1 + thumb.offset, 0, thumb.size, height_, thumb_code, colour);
    } else {
        painter->Fill(0, 0, width_, 1, kConTriangleUp, colour);
        painter->Fill(0, height_ - 1, width_, 1, kConTriangleDown, colour);
        painter->Fill(0, 1, width_, track, track_code, colour);
        painter->Fill(0, 1 + thumb.offset, width_, thumb.size, thumb_code, colour);
    }
}

}  // namespace tsl
