// Check box ("TWIN_CHECKBOX"): "[X]" or "[ ]" and a text with a hot key, one
// row; Space, the hot key or a left press on the box or text toggles it.
#pragma once

#include <cstdint>

#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

class CheckBox;

// Not referenced by the check box; it must outlive it.
class CheckBoxListener {
public:
    virtual void Changed(CheckBox* box) = 0;

protected:
    ~CheckBoxListener() = default;
};

class CheckBox final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    bool IsChecked() const { return checked_; }
    void SetChecked(bool checked);

    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void HotKey(std::uint8_t key) override;

private:
    friend Ref<CheckBox> CreateCheckBox(TextWindow*, CheckBoxListener*, const char*, std::int32_t, std::int32_t,
                                        std::int32_t, std::uint32_t);
    explicit CheckBox(std::uint32_t style) { SetControlStyle(style); }

    CheckBoxListener* listener_ = nullptr;
    bool checked_ = false;
};

Ref<CheckBox> CreateCheckBox(TextWindow* parent, CheckBoxListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::uint32_t style);

}  // namespace tsl
