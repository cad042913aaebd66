// Push button keys, mouse, painting and the default listener.
#include "console/push_button.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_dialog.h"
#include "console/text_screen.h"

namespace tsl {

// Makes a button that is pressed by one event and clicked by the matching release. pressed_ and
// press_key_ carry the state between the two: Key clicks only for the key that pressed, and Mouse
// only when press_key_ is 0. Click unpresses first, then calls the listener or, without one,
// closes the nearest dialog. Style bits other than default and cancel are dropped, and the result
// is null when the allocation or the window fails.
Ref<PushButton> CreatePushButton(TextWindow* parent, PushButtonListener* listener, const char* text,
                                 std::uint32_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::uint32_t style)
{
    Ref<PushButton> button = Ref<PushButton>::Adopt(
        new (std::nothrow) PushButton((style & (kControlDefault | kControlCancel)) | kControlHotKey));
    if (!button)
        return nullptr;
    button->listener_ = listener;
    button->id_ = id;
    button->SetText(text);
    if (!button->Create(parent, x, y, width, 3, kWindowTakesKeys))
        return nullptr;
    button->Window()->SetCursor(1, 1, kConCursorBlock);
    return button;
}

Interface* PushButton::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_BUTTON") == 0 || std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    // The window is handed out only once it exists; before that the answer is null.
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

void PushButton::Press(std::uint8_t key)
{
    // Set before the listener is called, so that IsPressed is already true inside Pressed.
    pressed_ = true;
    press_key_ = key;
    if (Window())
        Window()->InvalidateAll();
    if (listener_)
        listener_->Pressed(this, id_);
}

void PushButton::Unpress()
{
    // Lets callers such as Deactivated call this without checking the state first.
    if (!pressed_)
        return;
    pressed_ = false;
    press_key_ = 0;
    if (Window())
        Window()->InvalidateAll();
}

void PushButton::Click()
{
    // The state is reset before the callback, and no member is touched after it, since the
    // listener may close the dialog that holds the button.
    Unpress();
    if (listener_) {
        listener_->Clicked(this, id_);
        return;
    }
    if (TextDialog* found = DialogOf(Window())) {
        // This reference keeps the dialog alive through Close. The result is set first so that it
        // is in place when closing starts.
        Ref<TextDialog> dialog = Ref<TextDialog>::Share(found);
        dialog->SetResult(id_);
        dialog->Close();
    }
}

void PushButton::Key(const KeyStroke& stroke)
{
    // Keeps the button alive until the method returns, even if a callback drops the other
    // references.
    Ref<PushButton> self = Ref<PushButton>::Share(this);
    if (stroke.state & kKeyReleased) {
        // A release without a press here, such as Enter pressed in another window, does nothing.
        if (pressed_ && press_key_ == stroke.virtual_key)
            Click();
        return;
    }
    if (pressed_) {
        // A repeat of the pressing key keeps it pressed; any other key
        // unpresses it, and no click follows.
        if (stroke.virtual_key != press_key_)
            Unpress();
        return;
    }
    const bool plain = (stroke.state & (kKeyShift | kKeyControl | kKeyAlt)) == 0;
    const bool presses = stroke.virtual_key == kVkEnter || stroke.virtual_key == kVkSpace ||
                         (stroke.virtual_key == kVkEscape && (ControlStyle() & kControlCancel));
    // Repeats do not press, so a key held down while the focus moves here has no effect.
    if (plain && presses && !(stroke.state & kKeyRepeat)) {
        Press(stroke.virtual_key);
        return;
    }
    TextControl::Key(stroke);
}

void PushButton::HotKey(std::uint8_t key)
{
    Ref<PushButton> self = Ref<PushButton>::Share(this);
    // Activated before pressing; the key is recorded, so its release clicks through Key.
    Activate();
    Press(key);
}

void PushButton::Mouse(const PointerEvent& pointer)
{
    Ref<PushButton> self = Ref<PushButton>::Share(this);
    const bool inside = pointer.column >= 0 && pointer.row >= 0 && pointer.column < Width() && pointer.row < Height();
    // Bits both changed and down are fresh presses; a release has its down bit clear and does not
    // activate.
    if (pointer.changed & pointer.down)
        ActivateForPress();
    if (pointer.changed & kMouseButtonLeft) {
        if (pointer.down & kMouseButtonLeft) {
            if (inside)
                Press(0);
        } else if (pressed_ && press_key_ == 0) {
            if (inside)
                Click();
            else
                Unpress();
        }
        return;
    }
    // Dragging out unpresses for good: moving back in with the button still held does not press
    // again, as that takes a changed left button.
    if ((pointer.down & kMouseButtonLeft) && !inside && pressed_ && press_key_ == 0)
        Unpress();
}

void PushButton::Activated()
{
    if (Window())
        Window()->InvalidateAll();
}

void PushButton::Deactivated()
{
    // Losing the focus drops the press, so a later release cannot click.
    Unpress();
    // Needed even when nothing was pressed, because the label's focus colour has to go.
    if (Window())
        Window()->InvalidateAll();
}

void PushButton::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    // The frame uses the full size, not the area asked for, so a partial repaint draws the same
    // frame and leaves the cutting to the painter.
    const std::int32_t w = Width();
    const std::int32_t h = Height();
    std::uint16_t face = colors.face;
    std::uint16_t hot = colors.hot_key;
    painter->Fill(x, y, width, height, ' ', face);
    if (colors.three_d) {
        if (pressed_)
            painter->SunkenFrame(0, 0, w, h);
        else
            painter->RaisedFrame(0, 0, w, h);
    } else {
        // The flat frame has no light and dark sides, so a press shows by colour instead.
        if (pressed_)
            face = hot = colors.focus;
        painter->Frame(0, 0, w, h, face);
        painter->Fill(1, 1, w - 2, h - 2, ' ', face);
    }
    // The focused button's label is drawn wholly in the focus colour, so that
    // Enter and Space visibly go to it in every scheme, monochrome included.
    if (!pressed_ && Window() && Window()->IsActive())
        face = hot = colors.focus;
    const std::int32_t length = static_cast<std::int32_t>(TextLength());
    // Centred, rounding towards the left: width 10 and a label of 6 give column 2.
    const std::int32_t column = (w - length) / 2;
    painter->Text(column, 1, Text(), length, face);
    // Drawn over the label just written; a negative position means there is no hot key to mark.
    if (HotKeyPosition() >= 0)
        painter->Text(column + HotKeyPosition(), 1, Text() + HotKeyPosition(), 1, hot);
}

}  // namespace tsl
