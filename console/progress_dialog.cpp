// The Command Progress dialog.
#include "console/progress_dialog.h"

#include "console/console_driver.h"
#include "editor/command_tracker.h"

namespace tsl {
namespace {

// Shows command progress in a dialog that is made once, hidden, and reused for later commands.
// Open registers it as the tracker's sink, and DialogClosed removes it again. ProgressChanged
// stores the latest figures, and Update, called from there or from the timer, decides whether to
// show, refresh or hide the window and whether the timer runs.
constexpr char kCancelText[] = "Press ctrl+'\\' to cancel the current command and clear the command queue.";
constexpr std::int32_t kWidth = 40;
constexpr std::int32_t kHeight = 10;

// Whether tick `now` has reached `time` (ticks wrap).
bool Reached(std::uint32_t now, std::uint32_t time) { return static_cast<std::int32_t>(now - time) >= 0; }

}  // namespace

ProgressDialog::ProgressDialog(DialogHost* host) : ModelessDialog(host, DialogSlot::kProgress)
{
}

bool ProgressDialog::Open(DialogHost* host)
{
    Ref<ProgressDialog> dialog = Ref<ProgressDialog>::Adopt(new (std::nothrow) ProgressDialog(host));
    if (!dialog || !dialog->OpenDialog("Command Progress", kWidth, kHeight))
        return false;
    host->HostTracker()->SetSink(dialog.Get());
    host->ToFront();
    if (TextWindow* window = dialog->DialogWindow())
        window->Hide();
    // Read last, so a dialog that has left the host's slot by then counts as not opened.
    return *host->Slot(DialogSlot::kProgress) == dialog.Get();
}

bool ProgressDialog::BuildControls(TextWindow* window)
{
    Ref<StaticText> text = CreateStaticText(window, kCancelText, 2, 2, 25, 3, 0);
    if (!text)
        return false;
    text->Fit();
    // The bar and the count are kept as members because Update writes to them; the other controls
    // are not needed again.
    bar_ = CreateProgressBar(window, 2, 6, 36);
    if (!bar_ || !CreateStaticText(window, "Pending commands:", 2, 8, 19, 1, 0))
        return false;
    count_ = CreateStaticText(window, "0", 21, 8, 8, 1, 0);
    if (!count_)
        return false;
    // With this dialog as listener, a click does not close it as the default would. kControlCancel
    // lets Esc press the button.
    return CreatePushButton(window, this, "Cancel", 1, 28, 1, 10, kControlCancel) != nullptr;
}

void ProgressDialog::DialogClosed(std::uint32_t)
{
    // Without this the tracker would keep a pointer to a closed dialog.
    if (host_->HostTracker())
        host_->HostTracker()->SetSink(nullptr);
    bar_.Reset();
    count_.Reset();
}

void ProgressDialog::Clicked(PushButton*, std::uint32_t) { host_->HostView()->CancelCommands(); }

void ProgressDialog::Cancel(TextDialog*)
{
    // The close box: cancel the commands and hide; the dialog stays for the
    // next command's progress.
    host_->HostView()->CancelCommands();
    Hide();
}

void ProgressDialog::ProgressChanged(bool idle, std::uint64_t pending, std::uint64_t total, std::uint64_t position)
{
    // Only the change from idle to busy starts the delay, so further reports during the same busy
    // spell do not postpone it.
    if (idle_ && !idle)
        show_time_ = ConTickCount() + kProgressShowDelayMs;
    idle_ = idle;
    pending_ = pending;
    total_ = total;
    position_ = position;
    // While the timer runs, its ticks do the drawing, which limits how often rapid reports
    // repaint.
    if (!timer_running_)
        Update();
}

void ProgressDialog::ShowCommandError(const char* name, const char* message)
{
    host_->HostView()->ShowError(name && name[0] ? name : nullptr, message);
}

void ProgressDialog::Timer(std::uint32_t) { Update(); }

void ProgressDialog::Update()
{
    TextWindow* window = DialogWindow();
    if (!window || IsClosed())
        return;
    const std::uint32_t now = ConTickCount();
    bool should_show = false;
    if (!idle_) {
        if (!timer_running_) {
            window->SetTimer(kProgressUpdateMs);
            timer_running_ = true;
        }
        // With show_time_ 0x100 and now 0xFFFFFF00 the signed difference is -512: not reached yet.
        if (Reached(now, show_time_)) {
            should_show = true;
            if (!shown_) {
                std::int32_t vw = 0;
                std::int32_t vx = 0;
                std::int32_t vy = 0;
                if (TextWindow* view_window = host_->HostWindow())
                    view_window->GetRect(&vx, &vy, &vw, nullptr);
                // On a narrow terminal the title stays on screen.
                const std::int32_t x = vx + vw - kWidth;
                // A view 80 wide at column 0 gives x 40; one 30 wide gives -10, moved to 0.
                window->Move(x < 0 ? 0 : x, vy, kWidth, kHeight);
                shown_ = true;
            }
            if (bar_)
                bar_->Set(total_, position_);
            if (count_ && pending_ != shown_pending_) {
                count_->SetNumber(pending_);
                shown_pending_ = pending_;
            }
        }
    } else if (!shown_ && timer_running_) {
        // Idle before the dialog was ever shown, so only the timer has to stop. If it is shown,
        // Hide does that.
        window->KillTimer();
        timer_running_ = false;
    }
    // Also taken when a new busy spell starts before the tick sees the idle state: show_time_ is
    // then ahead again.
    if (shown_ && !should_show)
        Hide();
}

void ProgressDialog::Hide()
{
    TextWindow* window = DialogWindow();
    if (!window)
        return;
    // The host takes the focus before the window disappears.
    if (window->IsActive())
        host_->ToFront();
    window->Hide();
    shown_ = false;
    // A busy worker still needs the ticks, so the timer stops only when idle.
    if (idle_ && timer_running_) {
        window->KillTimer();
        timer_running_ = false;
    }
}

}  // namespace tsl
