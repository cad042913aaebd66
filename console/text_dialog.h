// TextDialog ("TWIN_DIALOG"): a top-level window with a frame, an optional
// title bar whose close box cancels, and a content object that builds the
// controls and hears the result. It runs modelessly, or modally through
// RunModal. A dialog closed without a result set reads as Cancel (1).
#pragma once

#include <cstdint>

#include "console/text_window.h"
#include "console/title_bar.h"
#include "foundation/object.h"

namespace tsl {

class TextDialog;

inline constexpr std::uint32_t kDialogCancel = 1;

// What fills a dialog; referenced by the dialog while it is open.
class DialogContent : public Interface {
public:
    // Makes the controls; false fails the dialog's creation.
    virtual bool Build(TextDialog* dialog, TextWindow* window) = 0;
    virtual void Closed(TextDialog* dialog, std::uint32_t result) = 0;
    virtual void Timer(std::uint32_t time) { (void)time; }
    // The title bar's close box: result 1 and close.
    virtual void Cancel(TextDialog* dialog);
    virtual void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
    {
        (void)x;
        (void)y;
        (void)width;
        (void)height;
    }

protected:
    ~DialogContent() = default;
};

class TextDialog final : public Object<WindowClient>, private TitleBarListener {
public:
    // A dialog on the screen at x, y with the modal (0x02) and topmost (0x04)
    // bits of `style`; `title` none for no title bar. None on failure.
    static Ref<TextDialog> Create(DialogContent* content, const char* title, std::int32_t x, std::int32_t y,
                                  std::int32_t width, std::int32_t height, std::uint32_t style);

    void Close();
    Interface* Query(const char* name) override;
    void SetResult(std::uint32_t result) { result_ = result; }
    std::uint32_t GetResult() const { return result_; }
    // Runs the loop until the dialog's window is closed; returns the result.
    std::uint32_t RunModal();
    TextWindow* Window() const { return window_.Get(); }

    bool Created(TextWindow* window) override;
    void Closed() override;
    void Key(const KeyStroke&) override {}
    void Mouse(const PointerEvent& pointer) override;
    void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Timer(std::uint32_t time) override;
    void Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Activated() override {}
    void Deactivated() override {}

private:
    TextDialog() = default;
    ~TextDialog() override = default;
    void CloseBox(TitleBar* title) override;

    Ref<DialogContent> content_;  // until closed
    char title_[50] = {};
    bool has_title_ = false;
    Ref<TextWindow> window_;  // while open
    Ref<TitleBar> title_bar_;
    std::uint32_t result_ = kDialogCancel;
};

// The nearest dialog at or above `window` (borrowed), or none.
TextDialog* DialogOf(TextWindow* window);

}  // namespace tsl
