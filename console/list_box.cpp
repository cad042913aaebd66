// List keys, mouse, scrolling and painting.
#include "console/list_box.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/edit_line.h"
#include "console/painter.h"
#include "console/text_screen.h"
#include "console/toolkit_state.h"

namespace tsl {

Ref<ListBox> CreateListBox(TextWindow* parent, ListBoxListener* listener, std::int32_t x, std::int32_t y,
                           std::int32_t width, std::int32_t height, std::uint32_t style)
{
    Ref<ListBox> list = Ref<ListBox>::Adopt(new (std::nothrow) ListBox(style & ~kControlHotKey));
    if (!list)
        return nullptr;
    list->listener_ = listener;
    // Created returns true even without a scroll bar, so a missing bar is caught here and fails
    // the creation.
    if (!list->Create(parent, x, y, width, height, kWindowTakesKeys) || !list->bar_)
        return nullptr;
    return list;
}

bool ListBox::Created(TextWindow* window)
{
    if (!TextControl::Created(window))
        return false;
    bar_ = CreateScrollBar(window, this, window->Width() - 1, 0, 1, window->Height(), 0);
    UpdateBar();
    PlaceCursor();
    return true;
}

void ListBox::Closed()
{
    bar_ = nullptr;
    TextControl::Closed();
}

// A result carries a reference that the caller must release; Key adopts it in the same way. The
// window is handed out only while the list has one.
Interface* ListBox::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

std::int64_t ListBox::Rows() const { return Height() > 0 ? Height() : 0; }

// To be called after a change of the item count, the top row or the height. The page passed is at
// least 1, even when the list has no rows.
void ListBox::UpdateBar()
{
    if (!bar_)
        return;
    bar_->Set(items_.Count(), static_cast<std::uint64_t>(Rows() > 0 ? Rows() : 1), static_cast<std::uint64_t>(top_));
}

// The cursor sits on the selected row when that is in view: item 12 with top 10 and 5 rows gives
// row 2. Otherwise it is hidden.
void ListBox::PlaceCursor()
{
    if (!Window())
        return;
    std::int64_t row = selected_ - top_;
    if (selected_ >= 0 && row >= 0 && row < Rows())
        Window()->SetCursor(0, static_cast<std::int32_t>(row), kConCursorBlock);
    else
        Window()->SetCursor(-1, -1, kConCursorHidden);
}

void ListBox::ScrollTo(std::int64_t top)
{
    // The upper limit is applied before the lower one. With 3 items and 10 rows max_top is -7, and
    // the second test brings top back to 0; in the reverse order it would stay negative.
    std::int64_t max_top = static_cast<std::int64_t>(items_.Count()) - Rows();
    if (top > max_top)
        top = max_top;
    if (top < 0)
        top = 0;
    // An unchanged top costs no repaint, but the bar and cursor are not refreshed either, so
    // Resized does that itself.
    if (top == top_)
        return;
    top_ = top;
    UpdateBar();
    PlaceCursor();
    if (Window())
        Window()->InvalidateAll();
}

void ListBox::ThumbMoved(ScrollBar*, std::uint64_t position) { ScrollTo(static_cast<std::int64_t>(position)); }

// Clear, InsertItem and Select are also called by threads other than the
// loop's (the file dialog's lister): they hold the toolkit lock throughout,
// so the items and the window cannot change or go away under them.
void ListBox::Clear()
{
    ToolkitLock lock;
    items_.Clear();
    // The selection is dropped without a SelectionChanged call.
    selected_ = -1;
    top_ = 0;
    UpdateBar();
    PlaceCursor();
    if (Window())
        Window()->InvalidateAll();
}

bool ListBox::InsertItem(std::size_t index, const char* text)
{
    ToolkitLock lock;
    // Cut here as well as in ItemList, since the selection and row sums below use the index too.
    if (index > items_.Count())
        index = items_.Count();
    if (!items_.Insert(index, text))
        return false;
    // Keeps the same item selected as it moves down: with item 5 selected, an insert at 2 or 5
    // makes it 6, one at 6 leaves it. The listener is not told.
    if (selected_ >= 0 && static_cast<std::int64_t>(index) <= selected_)
        ++selected_;
    UpdateBar();
    std::int64_t row = static_cast<std::int64_t>(index) - top_;
    if (Window() && row >= 0 && row < Rows())
        Window()->Invalidate(0, static_cast<std::int32_t>(row), Width(), static_cast<std::int32_t>(Rows() - row));
    return true;
}

void ListBox::Select(std::int64_t index)
{
    ToolkitLock lock;
    // The listener may drop the last outside reference to the list; this one keeps it alive until
    // the return.
    Ref<ListBox> self = Ref<ListBox>::Share(this);
    const std::int64_t count = static_cast<std::int64_t>(items_.Count());
    // Any index may be passed. Up with nothing selected asks for -2 and gets item 0; in an empty
    // list count - 1 is -1, which stays as "none".
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = count > 0 ? 0 : -1;
    selected_ = index;
    if (index >= 0) {
        // Scrolls no further than needed: with top 0 and 5 rows, item 7 gives top 3 and becomes
        // the last row shown.
        if (index < top_)
            top_ = index;
        else if (index >= top_ + Rows())
            top_ = index - Rows() + 1;
    }
    UpdateBar();
    PlaceCursor();
    if (Window())
        Window()->InvalidateAll();
    // Comes last, so that a listener calling back finds the selection and top row settled. It is
    // called even when the index did not change.
    if (listener_)
        listener_->SelectionChanged(this);
}

std::int64_t ListBox::GetSelected(char* buffer, std::size_t size) const
{
    if (buffer && size)
        buffer[0] = 0;
    if (selected_ < 0)
        return -1;
    items_.CopyItem(static_cast<std::size_t>(selected_), buffer, size);
    return selected_;
}

void ListBox::Key(const KeyStroke& stroke)
{
    Ref<ListBox> self = Ref<ListBox>::Share(this);
    if (!(stroke.state & (kKeyReleased | kKeyControl | kKeyAlt | kKeyShift))) {
        const std::int64_t page = Rows() > 1 ? Rows() - 1 : 1;
        switch (stroke.virtual_key) {
        case kVkUp:
            Select(selected_ - 1);
            return;
        case kVkDown:
            Select(selected_ + 1);
            return;
        case kVkPageUp:
            Select(selected_ - page);
            return;
        case kVkPageDown:
            Select(selected_ < 0 ? page : selected_ + page);
            return;
        case kVkHome:
            Select(0);
            return;
        case kVkEnd:
            Select(static_cast<std::int64_t>(items_.Count()) - 1);
            return;
        case kVkEnter:
            if (listener_)
                listener_->Activated(this);
            return;
        default:
            break;
        }
    }
    if ((ControlStyle() & kListTypingToEdit) && stroke.character >= 32 &&
        !(stroke.state & (kKeyControl | kKeyAlt | kKeyReleased))) {
        for (TextControl* c = PreviousControl(); c != this; c = c->PreviousControl()) {
            Ref<Interface> edit = Ref<Interface>::Adopt(c->Query("_TWIN_EDIT"));
            if (!edit)
                continue;
            Ref<TextControl> target = Ref<TextControl>::Share(c);
            target->Activate();
            target->Key(stroke);
            return;
        }
    }
    TextControl::Key(stroke);
}

void ListBox::Mouse(const PointerEvent& pointer)
{
    Ref<ListBox> self = Ref<ListBox>::Share(this);
    if (pointer.changed & pointer.down)
        ActivateForPress();
    if (pointer.state & kMouseWheelUp) {
        ScrollTo(top_ - 3);
        return;
    }
    if (pointer.state & kMouseWheelDown) {
        ScrollTo(top_ + 3);
        return;
    }
    (void)pointer.column;
    if (!(pointer.down & kMouseButtonLeft))
        return;
    std::int64_t index = top_ + (pointer.row < 0 ? 0 : pointer.row);
    if (pointer.row >= Rows())
        index = top_ + Rows() - 1;
    if (index >= static_cast<std::int64_t>(items_.Count()))
        return;
    if (index != selected_)
        Select(index);
    if ((pointer.changed & kMouseButtonLeft) && (pointer.state & kMouseDoubleClick) && listener_)
        listener_->Activated(this);
}

void ListBox::Resized(std::int32_t, std::int32_t, std::int32_t width, std::int32_t height)
{
    if (bar_)
        bar_->Move(width - 1, 0, 1, height);
    // A taller list may need a smaller top: 20 items with top 15 and now 10 rows give top 10.
    ScrollTo(top_);
    UpdateBar();
    PlaceCursor();
}

void ListBox::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.focus);
    const std::int32_t shown_width = Width() - (bar_ && bar_->Model().Shown() ? 1 : 0);
    for (std::int32_t row = y; row < y + height; ++row) {
        const std::int64_t index = top_ + row;
        if (index < 0 || index >= static_cast<std::int64_t>(items_.Count()))
            break;
        std::size_t length = 0;
        const char* item = items_.Item(static_cast<std::size_t>(index), &length);
        const std::uint16_t colour = index == selected_ ? colors.selection : colors.focus;
        if (index == selected_)
            painter->Fill(0, row, shown_width, 1, ' ', colour);
        painter->Label(0, row, item, length, colour, shown_width);
    }
}

}  // namespace tsl
