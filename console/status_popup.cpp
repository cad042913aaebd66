// The status popup.
#include "console/status_popup.h"

#include "console/console_driver.h"

namespace tsl {
namespace {

// Shows a short message in a box that goes away by itself. Open builds it hidden and empty;
// SetText fits it to the message and sets two deadlines, which HideIfExpired and Timer test before
// calling Hide. Deadlines are compared by signed difference, which holds when the tick counter
// wraps.
bool Reached(std::uint32_t now, std::uint32_t time) { return static_cast<std::int32_t>(now - time) >= 0; }

}  // namespace

StatusPopup::StatusPopup(DialogHost* host) : ModelessDialog(host, DialogSlot::kPopup) {}

bool StatusPopup::Open(DialogHost* host)
{
    Ref<StatusPopup> popup = Ref<StatusPopup>::Adopt(new (std::nothrow) StatusPopup(host));
    if (!popup || !popup->OpenDialog(nullptr, 34, 3))
        return false;
    if (TextWindow* window = popup->DialogWindow())
        window->Hide();
    // Success means that the host's slot holds this very popup.
    return *host->Slot(DialogSlot::kPopup) == popup.Get();
}

bool StatusPopup::BuildControls(TextWindow* window)
{
    text_ = CreateStaticText(window, "", 1, 1, 32, 1, kStaticCentred);
    return text_ != nullptr;
}

void StatusPopup::DialogClosed(std::uint32_t) { text_.Reset(); }

void StatusPopup::SetText(const char* text)
{
    TextWindow* window = DialogWindow();
    if (!window || !text_)
        return;
    std::int32_t x = 0;
    std::int32_t y = 0;
    window->GetRect(&x, &y, nullptr, nullptr);
    // Fit only grows, so the one-row size comes back first; otherwise a short message would keep
    // the height of a longer one before it.
    text_->MoveControl(1, 1, 32, 1);
    window->Move(x, y, 34, 3);
    text_->SetText(text);
    text_->Fit();
    window->Centre();
    window->Raise();  // over a dialog opened since, without taking its focus
    hidden_ = false;
    const std::uint32_t now = ConTickCount();
    earliest_hide_ = now + 300;
    hide_time_ = now + 2000;
    if (!timer_) {
        window->SetTimer(100);
        timer_ = true;
    }
}

void StatusPopup::HideIfExpired()
{
    // An earlier press is not remembered: the popup then waits for another press or its time
    // limit.
    if (!hidden_ && Reached(ConTickCount(), earliest_hide_))
        Hide();
}

void StatusPopup::Timer(std::uint32_t)
{
    if (!hidden_ && Reached(ConTickCount(), hide_time_))
        Hide();
}

void StatusPopup::Hide()
{
    TextWindow* window = DialogWindow();
    // Set even without a window, so later ticks and presses do not try again.
    hidden_ = true;
    if (!window)
        return;
    window->Hide();
    if (timer_) {
        window->KillTimer();
        timer_ = false;
    }
}

}  // namespace tsl
