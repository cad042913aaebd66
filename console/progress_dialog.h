// Command Progress (modeless, 40 x 10): the progress display of the view's
// command tracker. It shows itself in the view's top right corner once a
// command has been busy for 2 seconds, with a progress bar and the number of
// pending commands, and hides again when the worker is idle. Its Cancel
// button (and the close box) cancels the commands; the close box only hides
// it, so later commands still show their progress.
#pragma once

#include <cstdint>

#include "console/modeless_dialog.h"
#include "console/progress_bar.h"
#include "console/push_button.h"
#include "console/static_text.h"
#include "editor/dialog_models.h"
#include "editor/front_end.h"

namespace tsl {

class ProgressDialog final : public ModelessDialog, private ProgressSink, private PushButtonListener {
public:
    // Made hidden with the view; false when it could not be made.
    static bool Open(DialogHost* host);

    void Timer(std::uint32_t time) override;
    void Cancel(TextDialog* dialog) override;
    bool IsShown() const { return shown_; }

private:
    explicit ProgressDialog(DialogHost* host);
    bool BuildControls(TextWindow* window) override;
    void DialogClosed(std::uint32_t result) override;
    void ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position) override;
    void ShowCommandError(const char* name, const char* message) override;
    void Clicked(PushButton* button, std::uint32_t id) override;
    void Update();
    void Hide();

    std::uint32_t show_time_ = 0;
    bool idle_ = true;
    bool timer_running_ = false;
    bool shown_ = false;
    std::uint64_t shown_pending_ = ~std::uint64_t{0};
    std::uint64_t pending_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t position_ = 0;
    Ref<ProgressBar> bar_;
    Ref<StaticText> count_;
};

}  // namespace tsl
