// Title bar ("TWIN_TITLE"): "[] " and a text in the title colour. Dragging
// it moves its parent window (kept on the screen); a double click on the
// "[]" calls the listener's CloseBox. Style 0x100: cannot be dragged;
// kTitleMirrored: the text is mirrored into the console title.
#pragma once

#include <cstdint>

#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

inline constexpr std::uint32_t kTitleNoDrag = 0x100;
inline constexpr std::uint32_t kTitleMirrored = 0x200;

class TitleBar;

// Not referenced by the title bar; it must outlive it.
class TitleBarListener {
public:
    virtual void CloseBox(TitleBar* title) = 0;

protected:
    ~TitleBarListener() = default;
};

class TitleBar final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    void Move(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        MoveControl(x, y, width, height);
    }
    bool SetText(const char* text, std::size_t length = 0) override;

    void Mouse(const PointerEvent& pointer) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;

private:
    friend Ref<TitleBar> CreateTitleBar(TextWindow*, TitleBarListener*, const char*, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t, std::uint32_t);
    explicit TitleBar(std::uint32_t style) { SetControlStyle(style); }

    TitleBarListener* listener_ = nullptr;
    bool dragging_ = false;
    std::int32_t grab_x_ = 0;  // pointer on the screen at the grab
    std::int32_t grab_y_ = 0;
    std::int32_t start_x_ = 0;  // the parent's place at the grab
    std::int32_t start_y_ = 0;
};

Ref<TitleBar> CreateTitleBar(TextWindow* parent, TitleBarListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t style);

}  // namespace tsl
