// The status popup (modeless, 34 x 3, no title): one-line messages such as
// "file saved", centred over the view. It stays at least 300 ms (a key or
// mouse press in the view hides it after that) and goes after 2 seconds. It
// never takes the focus.
#pragma once

#include <cstdint>

#include "console/modeless_dialog.h"
#include "console/static_text.h"

namespace tsl {

class StatusPopup final : public ModelessDialog {
public:
    static bool Open(DialogHost* host);

    void SetText(const char* text);
    // A key or mouse press in the view.
    void HideIfExpired();
    void Timer(std::uint32_t time) override;
    bool IsHidden() const { return hidden_; }

private:
    explicit StatusPopup(DialogHost* host);
    bool BuildControls(TextWindow* window) override;
    void DialogClosed(std::uint32_t result) override;
    void Hide();

    Ref<StaticText> text_;
    bool hidden_ = true;
    bool timer_ = false;
    std::uint32_t earliest_hide_ = 0;
    std::uint32_t hide_time_ = 0;
};

}  // namespace tsl
