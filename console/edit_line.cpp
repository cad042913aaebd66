// Edit line control: keys and mouse through the model, painting, focus.
#include "console/edit_line.h"

#include <cstring>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_screen.h"

namespace tsl {

// Connects an edit line model to its window. Key, Mouse and Paste follow one path: they note the
// old selection and scroll offset, let the model change, and hand the old values to Settle, which
// scrolls, places the cursor, repaints and tells the listener. Paint only reads the model, so a
// change shows once the window is invalidated. Changes made by the program through SetText and
// SetNumber repaint too but are not reported to the listener.
Ref<EditLine> CreateEditLine(TextWindow* parent, EditLineListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t style,
                             std::uint32_t clipboard_kind)
{
    Ref<EditLine> edit = Ref<EditLine>::Adopt(new (std::nothrow) EditLine(style & ~kControlHotKey, clipboard_kind));
    if (!edit)
        return nullptr;
    edit->model_.SetText(text);
    if (edit->model_.IsNumberField())
        edit->model_.Normalise();
    if (!edit->Create(parent, x, y, width, height, kWindowTakesKeys))
        return nullptr;
    // Set only once the window exists, so nothing that happens during Create reaches the listener.
    edit->listener_ = listener;
    edit->Settle(false, 0, 0, 0);
    return edit;
}

Interface* EditLine::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_EDIT") == 0 || std::strcmp(name, "_TWIN_EDIT") == 0 ||
        std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

std::size_t EditLine::GetText(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the NUL: with size 5, "abcdefg" gives "abcd" and returns 4.
    std::size_t n = model_.Length() < size - 1 ? model_.Length() : size - 1;
    std::memcpy(buffer, model_.Text(), n);
    buffer[n] = 0;
    return n;
}

bool EditLine::SetText(const char* text, std::size_t length)
{
    model_.SetText(text, length);
    // Invalidated here because Settle is told that no text changed, which keeps the listener from
    // hearing of the program's own change.
    if (Window())
        Window()->InvalidateAll();
    Settle(false, 0, 0, 0);
    return true;
}

void EditLine::SetNumber(std::uint64_t value)
{
    model_.SetNumber(value);
    if (Window())
        Window()->InvalidateAll();
    Settle(false, 0, 0, 0);
}

void EditLine::Deselect()
{
    // The old bounds are read before the anchor moves; Settle compares them to see that the
    // selection went away.
    std::size_t start = model_.SelectionStart(), end = model_.SelectionEnd();
    model_.Deselect();
    Settle(false, start, end, model_.Scroll());
}

void EditLine::Settle(bool text_changed, std::size_t old_start, std::size_t old_end, std::size_t old_scroll)
{
    TextWindow* window = Window();
    if (!window)
        return;
    // Changed may drop the last outside reference to this control, so one is held until Settle
    // returns.
    Ref<EditLine> self = Ref<EditLine>::Share(this);
    model_.KeepCursorInView(Width());
    // Needs KeepCursorInView to have run: the offsets are unsigned, and a cursor before the scroll
    // offset would wrap.
    window->SetCursor(Painter::LabelColumns(model_.Text() + model_.Scroll(), model_.Cursor() - model_.Scroll()), 0,
                      kConCursorUnderline);
    const bool selection_changed = old_start != model_.SelectionStart() || old_end != model_.SelectionEnd();
    // Paint shows the selection only in an active window, so a changed selection alone needs no
    // repaint in an inactive one.
    if (text_changed || old_scroll != model_.Scroll() || (selection_changed && window->IsActive()))
        window->InvalidateAll();
    if (text_changed && listener_)
        listener_->Changed(this);
}

void EditLine::Key(const KeyStroke& stroke)
{
    Ref<EditLine> self = Ref<EditLine>::Share(this);
    const std::size_t start = model_.SelectionStart(), end = model_.SelectionEnd(), scroll = model_.Scroll();
    EditKeyResult result = model_.Key(stroke);
    if (result.used) {
        Settle(result.text_changed, start, end, scroll);
        return;
    }
    // Only plain presses go to the listener; what it declines, like other unused strokes, goes on
    // to the base control.
    if ((stroke.state & (kKeyReleased | kKeyShift | kKeyControl | kKeyAlt)) == 0 && listener_) {
        if (stroke.virtual_key == kVkUp && listener_->Up(this))
            return;
        if (stroke.virtual_key == kVkDown && listener_->Down(this))
            return;
    }
    TextControl::Key(stroke);
}

void EditLine::Mouse(const PointerEvent& pointer)
{
    Ref<EditLine> self = Ref<EditLine>::Share(this);
    // Keeps the buttons that both changed and are now down, so a press of any button activates and
    // a release does not.
    if (pointer.changed & pointer.down)
        ActivateForPress();
    if (!(pointer.down & kMouseButtonLeft))
        return;
    const bool press = (pointer.changed & kMouseButtonLeft) != 0;
    const std::size_t start = model_.SelectionStart(), end = model_.SelectionEnd(), scroll = model_.Scroll();
    // A drag, with the left button held but unchanged, keeps the anchor where the press put it;
    // Shift with a press keeps the earlier anchor.
    model_.Click(pointer.column, (pointer.state & kKeyShift) != 0 || !press);
    Settle(false, start, end, scroll);
}

void EditLine::Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t)
{
    if (!bytes || size == 0)
        return;
    Ref<EditLine> self = Ref<EditLine>::Share(this);
    const std::size_t start = model_.SelectionStart(), end = model_.SelectionEnd(), scroll = model_.Scroll();
    bool changed = model_.Paste(reinterpret_cast<const char*>(bytes), size);
    Settle(changed, start, end, scroll);
}

void EditLine::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.focus);
    const std::size_t scroll = model_.Scroll();
    const char* text = model_.Text();
    painter->Label(0, 0, text + scroll, model_.Length() - scroll, colors.focus, 0x3FFFFFFF);
    // The selected part is drawn again over the plain text, starting no earlier than the first
    // shown byte: with scroll 3 and selection 1 to 6, bytes 3 to 5 are drawn at column 0.
    if (model_.HasSelection() && Window() && Window()->IsActive()) {
        std::size_t start = model_.SelectionStart() < scroll ? scroll : model_.SelectionStart();
        std::size_t end = model_.SelectionEnd();
        if (end > start)
            painter->Label(Painter::LabelColumns(text + scroll, start - scroll), 0, text + start, end - start,
                           colors.selection, 0x3FFFFFFF);
    }
}

void EditLine::Activated()
{
    // The selection is visible only while active, so gaining or losing activity needs a repaint.
    if (Window())
        Window()->InvalidateAll();
}

void EditLine::Deactivated()
{
    // Number fields are tidied when left, not while typing: "007" becomes "7", and the listener
    // hears of it only if the text differs.
    if (model_.IsNumberField()) {
        char before[kLongestEditLine + 1];
        std::memcpy(before, model_.Text(), model_.Length() + 1);
        model_.Normalise();
        if (std::strcmp(before, model_.Text()) != 0 && listener_) {
            Ref<EditLine> self = Ref<EditLine>::Share(this);
            listener_->Changed(this);
        }
    }
    if (Window())
        Window()->InvalidateAll();
}

}  // namespace tsl
