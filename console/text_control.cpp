// The control base: ring of controls, navigation keys, hot keys, text, Grow.
#include "console/text_control.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/toolkit_state.h"

namespace tsl {
namespace {

// Implements the behaviour shared by text-mode controls: each one is the client of a window and
// sits in a circular doubly linked list with its sibling controls. Created stores the window,
// takes a reference for it and joins the list; Closed undoes all three. Keys reach Navigate
// through Key, and it walks that list to move the focus or to hand a stroke to another control.
// SetText stores the label and extracts the hot key that Navigate later matches. Grow resizes a
// window while shifting its siblings and enlarging its ancestors up to the screen.
std::uint8_t Upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<std::uint8_t>(c - 32) : c; }

bool IsAlnum(std::uint32_t c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

}  // namespace

TextControl* ControlOf(TextWindow* window)
{
    if (!window)
        return nullptr;
    Ref<TextControl> control = QueryAs<TextControl>(window, "TWIN_CONTROL");
    return control.Get();  // the window's client keeps it alive
}

TextControl::~TextControl() = default;

bool TextControl::Create(TextWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width,
                         std::int32_t height, std::uint32_t window_style)
{
    if (!parent)
        return false;
    // Created is what stores the window in window_; this local reference serves only to report
    // whether the window exists and is still open.
    Ref<TextWindow> window = TextWindow::Create(parent, this, x, y, width, height, window_style);
    return window && !window->IsClosed();
}

bool TextControl::Created(TextWindow* window)
{
    window_ = Ref<TextWindow>::Share(window);
    // Balanced by the Release in Closed.
    AddRef();  // held for the window
    // Join the ring of the first control behind this one (the one made last).
    for (TextWindow* w = window->Next(); w && w != window; w = w->Next()) {
        TextControl* other = ControlOf(w);
        if (!other)
            continue;
        // Inserts this control right after `other`. The old successor's back link must be set
        // before other->next_control_ is overwritten, since it is reached through that pointer.
        // With a ring of one, `other` is its own successor and ends up with this control on both
        // sides.
        previous_control_ = other;
        next_control_ = other->next_control_;
        other->next_control_->previous_control_ = this;
        other->next_control_ = this;
        break;
    }
    return true;
}

void TextControl::LeaveRing()
{
    previous_control_->next_control_ = next_control_;
    next_control_->previous_control_ = previous_control_;
    // Linking back to itself keeps the ring walks finite and makes a second call harmless.
    previous_control_ = next_control_ = this;
}

void TextControl::Closed()
{
    LeaveRing();
    window_ = nullptr;
    // Must stay last: it may drop the final reference, after which no member can be touched.
    Release();  // the window's reference
}

bool TextControl::TakesKeys() const
{
    return window_ && !window_->IsClosed() && (window_->GetStyle() & kWindowTakesKeys);
}

std::int32_t TextControl::Width() const { return window_ ? window_->Width() : 0; }

std::int32_t TextControl::Height() const { return window_ ? window_->Height() : 0; }

void TextControl::Activate()
{
    if (window_)
        window_->Activate();
}

void TextControl::Close()
{
    if (window_) {
        // Closed sets window_ to null, so a local reference holds the window until the call
        // returns.
        Ref<TextWindow> window = window_;
        window->Close();
    }
}

void TextControl::MoveControl(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    if (window_)
        window_->Move(x, y, width, height);
}

void TextControl::HotKey(std::uint8_t) { Activate(); }

// A control whose window takes no keys passes the activation to its parent window instead.
void TextControl::ActivateForPress()
{
    if (!window_)
        return;
    if (window_->GetStyle() & kWindowTakesKeys) {
        window_->Activate();
    } else if (TextWindow* parent = window_->Parent()) {
        Ref<TextWindow> hold = Ref<TextWindow>::Share(parent);
        hold->Activate();
    }
}

void TextControl::Key(const KeyStroke& stroke) { Navigate(stroke); }

void TextControl::Mouse(const PointerEvent& pointer)
{
    // Only buttons that both changed and are now down count as a press; a release has its bit in
    // `changed` but not in `down`.
    if (pointer.changed & pointer.down)
        ActivateForPress();
}

void TextControl::Navigate(const KeyStroke& stroke)
{
    const std::uint32_t key = stroke.virtual_key;
    std::uint32_t flags = stroke.state;
    // Holding Tab keeps moving the focus, while repeats of other keys are dropped by the next
    // test.
    if (key == kVkTab)
        flags &= ~kKeyRepeat;
    if (flags & (kKeyControl | kKeyReleased | kKeyRepeat))
        return;
    // Activating or calling another control may release this one, so it is held until the function
    // returns.
    Ref<TextControl> self = Ref<TextControl>::Share(this);
    if (!(flags & kKeyAlt)) {
        if (key == kVkTab) {
            const bool back = (flags & kKeyShift) != 0;
            for (TextControl* c = back ? previous_control_ : next_control_; c != this;
                 c = back ? c->previous_control_ : c->next_control_) {
                if (c->TakesKeys()) {
                    c->Activate();
                    return;
                }
            }
            return;
        }
        if (key == kVkEnter || key == kVkEscape) {
            // Enter looks for the default control and Escape for the cancel control. One that
            // already has the wanted style stops here, so a target that passes the stroke on to
            // Navigate does not send it round the ring again.
            const std::uint32_t wanted = key == kVkEnter ? kControlDefault : kControlCancel;
            if (control_style_ & wanted)
                return;
            for (TextControl* c = next_control_; c != this; c = c->next_control_) {
                if (c->TakesKeys() && (c->control_style_ & wanted)) {
                    Ref<TextControl> target = Ref<TextControl>::Share(c);
                    target->Activate();
                    target->Key(stroke);
                    return;
                }
            }
            return;
        }
    }
    std::uint8_t letter = StrokeByte(stroke);
    if (!letter && (flags & kKeyAlt) && IsAlnum(key))
        letter = static_cast<std::uint8_t>(key);
    // Zero has to stop here, because hot_key_ is 0 in controls without a hot key and would match.
    if (!letter)
        return;
    letter = Upper(letter);
    TextControl* labelled = this;
    bool found = false;
    do {
        if (labelled->hot_key_ == letter) {
            found = true;
            break;
        }
        labelled = labelled->next_control_;
    } while (labelled != this);
    if (!found)
        return;
    // The labelled control may not take keys itself, as with a static caption; the hot key then
    // goes to the next control in the ring that does.
    TextControl* c = labelled;
    do {
        if (c->TakesKeys()) {
            Ref<TextControl> target = Ref<TextControl>::Share(c);
            target->HotKey(key);
            return;
        }
        c = c->next_control_;
    } while (c != labelled);
}

std::size_t TextControl::GetText(char* buffer, std::size_t size)
{
    if (!buffer || size == 0)
        return 0;
    // One byte is kept for the terminator: "Hello" read into a buffer of 5 gives "Hell" and
    // returns 4.
    std::size_t n = text_length_ < size - 1 ? text_length_ : size - 1;
    if (n)
        std::memcpy(buffer, text_.Get(), n);
    buffer[n] = 0;
    return n;
}

// A length of 0 means that `text` is NUL-terminated; otherwise it is an upper limit, and an
// earlier NUL still ends the text. If memory runs out, as much as fits the old buffer is stored
// and the result is false.
bool TextControl::SetText(const char* text, std::size_t length)
{
    if (!text)
        text = "";
    if (length == 0)
        length = std::strlen(text);
    else
        length = strnlen(text, length);
    bool complete = true;
    bool copied = false;
    if (length + 1 > text_.Count()) {
        // Copied before the old text goes: `text` may lie in it.
        HeapArray<char> grown;
        if (grown.Allocate(length + 1)) {
            std::memcpy(grown.Get(), text, length);
            text_ = std::move(grown);
            copied = true;
        } else {
            complete = false;
            length = text_.Count() ? text_.Count() - 1 : 0;
        }
    }
    if (text_.Count() == 0)
        return false;
    // memmove, because `text` may overlap the buffer being written.
    if (!copied)
        std::memmove(text_.Get(), text, length);
    text_[length] = 0;
    text_length_ = length;
    hot_key_ = 0;
    hot_position_ = -1;
    if (control_style_ & kControlHotKey) {
        for (std::size_t i = 0; i < text_length_; ++i) {
            if (text_[i] != '&')
                continue;
            std::uint8_t next = static_cast<std::uint8_t>(text_[i + 1]);
            // Skips an ampersand before a space, a control character or the end of the text, which
            // stays visible.
            if (next <= ' ')
                continue;
            hot_key_ = Upper(next);
            hot_position_ = static_cast<std::int32_t>(i);
            // Removes the ampersand and moves the terminator along. "E&xit" has i = 1 and length
            // 5, so 4 bytes move, leaving "xit" plus NUL after the "E": the text is "Exit", the
            // hot key 'X' and the position 1.
            std::memmove(text_.Get() + i, text_.Get() + i + 1, text_length_ - i);
            --text_length_;
            break;
        }
    }
    if (window_)
        window_->InvalidateAll();
    return complete;
}

void TextControl::Grow(std::int32_t width, std::int32_t height)
{
    if (!window_)
        return;
    Ref<TextWindow> window = window_;
    std::int32_t x = 0, y = 0, old_width = 0, old_height = 0;
    window->GetRect(&x, &y, &old_width, &old_height);
    // The differences and old edges are taken before anything moves, as all later decisions
    // compare against the old layout.
    const std::int32_t dw = width - old_width;
    const std::int32_t dh = height - old_height;
    const std::int32_t old_right = x + old_width;
    const std::int32_t old_bottom = y + old_height;
    if (TextWindow* parent_window = window->Parent()) {
        Ref<TextWindow> parent = Ref<TextWindow>::Share(parent_window);
        if (parent != GetScreen()) {
            std::int32_t px = 0, py = 0, pw = 0, ph = 0;
            parent->GetRect(&px, &py, &pw, &ph);
            // A parent that is a control grows through its own Grow, so its siblings and ancestors
            // adjust in turn; the recursion ends below the screen.
            if (TextControl* parent_control = ControlOf(parent.Get()))
                parent_control->Grow(pw + dw, ph + dh);
            else
                parent->Move(px, py, pw + dw, ph + dh);
        }
        // Siblings, one lap of the ring.
        for (TextWindow* w = window->Next(); w && w != window.Get(); w = w->Next()) {
            Ref<TextWindow> sibling = Ref<TextWindow>::Share(w);
            std::int32_t sx = 0, sy = 0, sw = 0, sh = 0;
            sibling->GetRect(&sx, &sy, &sw, &sh);
            if (dw != 0) {
                // Siblings beyond the old right edge shift, those reaching across it widen, and
                // the rest stay. Growing from x 10, width 20 to width 25 gives dw = 5 and an old
                // edge of 30: a sibling at 32 moves to 37, and one at 5 with width 40 becomes 45
                // wide.
                if (sx >= old_right)
                    sx += dw;
                else if (sx + sw > old_right)
                    sw += dw;
            }
            if (dh != 0) {
                if (sy >= old_bottom) {
                    sy += dh;
                } else if (sy + sh > old_bottom) {
                    // A button that reaches across the old bottom edge keeps its height, unlike
                    // other siblings.
                    Ref<Interface> button = Ref<Interface>::Adopt(sibling->Query("TWIN_BUTTON"));
                    if (!button)
                        sh += dh;
                }
            }
            sibling->Move(sx, sy, sw, sh);
        }
    }
    window->Move(x, y, width, height);
}

}  // namespace tsl
