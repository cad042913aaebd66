// Title bar painting, dragging and the close box.
#include "console/title_bar.h"

#include <cstring>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_screen.h"

namespace tsl {

// Draws a caption with a close box and turns mouse events on it into moves of the parent window. A
// left press stores the pointer and the parent's place, later motion moves the parent by the whole
// distance since then, and an event without the left button ends the drag. Pointer positions are
// converted to screen cells because the bar travels with the window it drags, so its own
// coordinates shift under the pointer.
Ref<TitleBar> CreateTitleBar(TextWindow* parent, TitleBarListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t style)
{
    Ref<TitleBar> title = Ref<TitleBar>::Adopt(new (std::nothrow) TitleBar(style & ~kControlHotKey));
    if (!title)
        return nullptr;
    title->listener_ = listener;
    title->SetText(text);
    if (!title->Create(parent, x, y, width, height, 0))
        return nullptr;
    title->SetText(text);
    return title;
}

Interface* TitleBar::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_TITLE") == 0 || std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

bool TitleBar::SetText(const char* text, std::size_t length)
{
    bool done = TextControl::SetText(text, length);
    // ConSetTitle takes no length, so it gets the control's own text instead of the argument.
    if (ControlStyle() & kTitleMirrored)
        ConSetTitle(Text());
    return done;
}

void TitleBar::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const std::uint16_t colour = GetToolkitColors().title;
    painter->Fill(x, y, width, height, ' ', colour);
    // These cells fix the layout: the label starts at column 3 and Mouse takes columns 0 and 1 as
    // the close box, so they must change together.
    painter->Text(0, 0, "[] ", 3, colour);
    painter->Label(3, 0, Text(), TextLength(), colour, 0x3FFFFFFF);
}

void TitleBar::Mouse(const PointerEvent& pointer)
{
    TextWindow* window = Window();
    if (!window)
        return;
    // References to the bar and its parent last for the whole call, since CloseBox or Move can run
    // code that closes them.
    Ref<TitleBar> self = Ref<TitleBar>::Share(this);
    // None when the parent is the screen, so a bar placed directly on the screen starts no drag.
    Ref<TextWindow> parent = window->GetParent();
    std::int32_t ox = 0, oy = 0;
    window->GetScreenOrigin(&ox, &oy);
    const std::int32_t sx = ox + pointer.column;
    const std::int32_t sy = oy + pointer.row;
    // Buttons that changed and are now down, so a press and not a release.
    if (pointer.changed & pointer.down) {
        ActivateForPress();
        const bool on_close_box = pointer.row == 0 && pointer.column >= 0 && pointer.column <= 1;
        if ((pointer.changed & kMouseButtonLeft) && (pointer.state & kMouseDoubleClick) && on_close_box) {
            dragging_ = false;
            if (listener_)
                listener_->CloseBox(this);
            return;
        }
        if ((pointer.changed & kMouseButtonLeft) && parent && !(ControlStyle() & kTitleNoDrag)) {
            dragging_ = true;
            grab_x_ = sx;
            grab_y_ = sy;
            parent->GetRect(&start_x_, &start_y_, nullptr, nullptr);
        }
        return;
    }
    if (!(pointer.down & kMouseButtonLeft)) {
        dragging_ = false;
        return;
    }
    // Only plain motion moves the window; an event in which another button changes is passed over.
    if (!dragging_ || !parent || pointer.changed)
        return;
    Ref<TextWindow> screen = GetScreen();
    if (!screen)
        return;
    std::int32_t screen_width = 0, screen_height = 0, width = 0, height = 0;
    screen->GetRect(nullptr, nullptr, &screen_width, &screen_height);
    parent->GetRect(nullptr, nullptr, &width, &height);
    // Measured from the grab and not from the last event: a parent at 10 grabbed at 15 goes to 17
    // when the pointer reaches 22. A window stopped at an edge thus meets the pointer at the same
    // cell again.
    std::int64_t nx = static_cast<std::int64_t>(start_x_) + (sx - grab_x_);
    std::int64_t ny = static_cast<std::int64_t>(start_y_) + (sy - grab_y_);
    // The top left stays on the screen, also for a window larger than it.
    std::int64_t max_x = static_cast<std::int64_t>(screen_width) - width;
    std::int64_t max_y = static_cast<std::int64_t>(screen_height) - height;
    // The upper limit must come before the zero test: a window 100 wide on a screen of 80 has
    // max_x = -20, which the later test raises to 0.
    if (nx > max_x)
        nx = max_x;
    if (ny > max_y)
        ny = max_y;
    if (nx < 0)
        nx = 0;
    if (ny < 0)
        ny = 0;
    parent->Move(static_cast<std::int32_t>(nx), static_cast<std::int32_t>(ny), width, height);
}

}  // namespace tsl
