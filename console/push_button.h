// Push button ("TWIN_BUTTON"): three rows high; Enter, Space (and Esc for a
// cancel button) press it on key-down and click it on the release of the
// same key; another key or losing the focus unpresses it without a click.
// The focused button shows its label in the focus colour.
// A left press inside presses it, the release inside clicks it. The default
// listener ends the nearest dialog with the button's id as its result.
#pragma once

#include <cstdint>

#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

class PushButton;

// Not referenced by the button; it must outlive it.
class PushButtonListener {
public:
    virtual void Pressed(PushButton* button, std::uint32_t id)
    {
        (void)button;
        (void)id;
    }
    virtual void Clicked(PushButton* button, std::uint32_t id) = 0;

protected:
    ~PushButtonListener() = default;
};

class PushButton final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    std::uint32_t Id() const { return id_; }
    bool IsPressed() const { return pressed_; }

    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Activated() override;
    void Deactivated() override;
    void HotKey(std::uint8_t key) override;

private:
    friend Ref<PushButton> CreatePushButton(TextWindow*, PushButtonListener*, const char*, std::uint32_t,
                                            std::int32_t, std::int32_t, std::int32_t, std::uint32_t);
    explicit PushButton(std::uint32_t style) { SetControlStyle(style); }

    void Press(std::uint8_t key);
    void Unpress();
    void Click();

    PushButtonListener* listener_ = nullptr;  // none: end the dialog with id_
    std::uint32_t id_ = 0;
    bool pressed_ = false;
    std::uint8_t press_key_ = 0;  // the key that pressed it; 0 for the mouse
};

// `listener` none: the default listener.
Ref<PushButton> CreatePushButton(TextWindow* parent, PushButtonListener* listener, const char* text,
                                 std::uint32_t id, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::uint32_t style);

}  // namespace tsl
