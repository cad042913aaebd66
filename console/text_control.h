// TextControl ("TWIN_CONTROL"): the base of every control. A control is the
// client of its own window and holds a reference on itself for as long as
// the window is open. It has text with an optional hot-key letter, a place
// in its dialog's ring of controls (tab order = creation order), and the
// keyboard navigation that controls share: Tab, Enter and Esc routing to
// the default and cancel controls, and hot keys.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/text_window.h"
#include "foundation/heap.h"

namespace tsl {

// Control style bits (separate from the window's).
inline constexpr std::uint32_t kControlDefault = 0x02;  // takes Enter
inline constexpr std::uint32_t kControlCancel = 0x04;  // takes Esc
inline constexpr std::uint32_t kControlHotKey = 0x08;  // the text carries a hot key ('&')
inline constexpr std::uint32_t kControlStyle1 = 0x100;  // meaning per control
inline constexpr std::uint32_t kControlStyle2 = 0x200;  // meaning per control

class TextControl : public WindowClient {
public:
    // Window client operations; controls override what they use.
    bool Created(TextWindow* window) override;
    void Closed() override;
    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Resized(std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Timer(std::uint32_t) override {}
    void Paint(Painter*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void Activated() override {}
    void Deactivated() override {}

    // Makes the control's window on `parent`; false on failure.
    bool Create(TextWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                std::uint32_t window_style);
    // What the hot key does (`key` is the key that selected it); the base
    // activates the window.
    virtual void HotKey(std::uint8_t key);
    void Activate();
    // Closes the control's window.
    void Close();
    void MoveControl(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height);
    // Copies the text, cut to size - 1 characters; returns its length.
    virtual std::size_t GetText(char* buffer, std::size_t size);
    // Takes `length` characters (0: up to the NUL); with kControlHotKey the
    // first '&' before a character above the space marks the hot key and is
    // removed. Always leaves a terminated text, cut when memory is short.
    virtual bool SetText(const char* text, std::size_t length = 0);
    // Grows the control to width x height: its parent grows by the same
    // amounts, siblings right of or below it move, those across its edges
    // grow (push buttons do not grow taller).
    virtual void Grow(std::int32_t width, std::int32_t height);

    TextWindow* Window() const { return window_.Get(); }
    std::uint32_t ControlStyle() const { return control_style_; }
    std::uint8_t HotKeyLetter() const { return hot_key_; }
    const char* Text() const { return text_ ? text_.Get() : ""; }
    std::size_t TextLength() const { return text_length_; }
    TextControl* NextControl() const { return next_control_; }
    TextControl* PreviousControl() const { return previous_control_; }
    bool TakesKeys() const;

protected:
    TextControl() = default;
    ~TextControl();
    void SetControlStyle(std::uint32_t style) { control_style_ = style; }

    // The shared keyboard navigation for keys a control does not use.
    void Navigate(const KeyStroke& stroke);
    // Activates this control's window when it takes keys, else the parent's.
    void ActivateForPress();
    std::int32_t HotKeyPosition() const { return hot_position_; }
    std::int32_t Width() const;
    std::int32_t Height() const;

private:
    void LeaveRing();

    TextControl* previous_control_ = this;  // tab ring
    TextControl* next_control_ = this;
    Ref<TextWindow> window_;  // while open
    std::uint32_t control_style_ = 0;
    HeapArray<char> text_;  // none, or NUL-terminated with text_length_ characters
    std::size_t text_length_ = 0;
    std::uint8_t hot_key_ = 0;  // upper case, 0 none
    std::int32_t hot_position_ = -1;  // index in text_, -1 none
};

// The control behind a window (borrowed), or none.
TextControl* ControlOf(TextWindow* window);

}  // namespace tsl
