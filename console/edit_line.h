// Edit line ("TWIN_EDIT"; the control itself answers "_TWIN_EDIT"): one row
// of editable text with a selection, sticky selection, scrolling, clipboard
// keys and pasted text, and a digits-only number field (style 0x100).
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/edit_line_model.h"
#include "console/text_control.h"
#include "foundation/object.h"

namespace tsl {

inline constexpr std::uint32_t kEditNumber = 0x100;

class EditLine;

// Not referenced by the edit line; it must outlive it.
class EditLineListener {
public:
    virtual void Changed(EditLine* edit) = 0;
    // Up and Down without modifiers; true when handled.
    virtual bool Up(EditLine* edit) = 0;
    virtual bool Down(EditLine* edit) = 0;

protected:
    ~EditLineListener() = default;
};

class EditLine final : public Object<TextControl> {
public:
    Interface* Query(const char* name) override;
    // Copies the edit text, cut to size - 1 characters.
    std::size_t GetText(char* buffer, std::size_t size) override;
    bool SetText(const char* text, std::size_t length = 0) override;
    std::uint64_t GetNumber() const { return model_.Number(); }
    void SetNumber(std::uint64_t value);
    bool IsAllSelected() const { return model_.IsAllSelected(); }
    void Deselect();
    bool IsActive() const { return Window() && Window()->IsActive(); }
    const EditLineModel& Model() const { return model_; }
    // The most characters it takes (a file name: kLongestEditLine).
    void SetCapacity(std::size_t capacity) { model_.SetCapacity(capacity); }

    void Key(const KeyStroke& stroke) override;
    void Mouse(const PointerEvent& pointer) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Activated() override;
    void Deactivated() override;
    void Paste(const std::uint8_t* bytes, std::uint32_t size, std::uint16_t flags) override;

private:
    friend Ref<EditLine> CreateEditLine(TextWindow*, EditLineListener*, const char*, std::int32_t, std::int32_t,
                                        std::int32_t, std::int32_t, std::uint32_t, std::uint32_t);
    EditLine(std::uint32_t style, std::uint32_t clipboard_kind) : model_((style & kEditNumber) != 0, clipboard_kind)
    {
        SetControlStyle(style);
    }

    // After a change: keep the cursor in view, place the window's cursor,
    // repaint what changed and tell the listener.
    void Settle(bool text_changed, std::size_t old_start, std::size_t old_end, std::size_t old_scroll);

    EditLineListener* listener_ = nullptr;
    EditLineModel model_;
};

// `clipboard_kind`: the kind copies and cuts go to the clipboard as.
Ref<EditLine> CreateEditLine(TextWindow* parent, EditLineListener* listener, const char* text, std::int32_t x,
                             std::int32_t y, std::int32_t width, std::int32_t height, std::uint32_t style,
                             std::uint32_t clipboard_kind);

}  // namespace tsl
