// Check box toggling and painting.
#include "console/check_box.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_screen.h"

namespace tsl {

// Null means that either the memory or the window could not be had; the local reference then lets
// go of the half-made box.
Ref<CheckBox> CreateCheckBox(TextWindow* parent, CheckBoxListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::uint32_t style)
{
    Ref<CheckBox> box = Ref<CheckBox>::Adopt(new (std::nothrow) CheckBox(style | kControlHotKey));
    if (!box)
        return nullptr;
    box->listener_ = listener;
    box->SetText(text);
    if (!box->Create(parent, x, y, width, 1, kWindowTakesKeys))
        return nullptr;
    // Column 1 lies between the brackets, where Paint puts the "X".
    box->Window()->SetCursor(1, 0, kConCursorUnderline);
    return box;
}

Interface* CheckBox::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_CHECKBOX") == 0 || std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    // The window is handed out only while there is one; before creation this name gives null like
    // an unknown one.
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

void CheckBox::SetChecked(bool checked)
{
    // Setting the present state again neither repaints nor calls the listener, so Changed always
    // means a real change, by user or by program.
    if (checked == checked_)
        return;
    // The listener may drop the last outside reference to the box; this one keeps it alive until
    // the call returns.
    Ref<CheckBox> self = Ref<CheckBox>::Share(this);
    checked_ = checked;
    if (Window())
        Window()->InvalidateAll();
    if (listener_)
        listener_->Changed(this);
}

void CheckBox::Key(const KeyStroke& stroke)
{
    // Releases, repeats and Ctrl or Alt combinations go to the base class, so holding Space down
    // toggles once.
    if (stroke.virtual_key == kVkSpace && !(stroke.state & (kKeyReleased | kKeyRepeat | kKeyControl | kKeyAlt))) {
        SetChecked(!checked_);
        return;
    }
    TextControl::Key(stroke);
}

void CheckBox::HotKey(std::uint8_t)
{
    // Held across both calls, since the box is still used after Activate returns.
    Ref<CheckBox> self = Ref<CheckBox>::Share(this);
    Activate();
    SetChecked(!checked_);
}

void CheckBox::Mouse(const PointerEvent& pointer)
{
    Ref<CheckBox> self = Ref<CheckBox>::Share(this);
    if (pointer.changed & pointer.down)
        ActivateForPress();
    // The box takes columns 0 to 2, column 3 is blank and the text starts at 4: a text of 5
    // characters reacts in columns 0 to 8. A press elsewhere only activates.
    if ((pointer.changed & pointer.down & kMouseButtonLeft) && pointer.row == 0 && pointer.column >= 0 &&
        pointer.column < 4 + static_cast<std::int32_t>(TextLength()))
        SetChecked(!checked_);
}

void CheckBox::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.face);
    painter->Text(0, 0, checked_ ? "[X]" : "[ ]", 3, colors.focus);
    const std::int32_t length = static_cast<std::int32_t>(TextLength());
    painter->Text(4, 0, Text(), length, colors.face);
    // The hot key's letter is drawn a second time over the text in its own colour; a negative
    // position means there is none.
    if (HotKeyPosition() >= 0)
        painter->Text(4 + HotKeyPosition(), 0, Text() + HotKeyPosition(), 1, colors.hot_key);
}

}  // namespace tsl
