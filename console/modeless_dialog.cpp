// The modeless dialog record of the console view.
#include "console/modeless_dialog.h"

namespace tsl {

ModelessDialog::ModelessDialog(DialogHost* host, DialogSlot slot)
    : host_(Ref<DialogHost>::Share(host)), slot_(host->Slot(slot))
{
    *slot_ = this;
}

ModelessDialog::~ModelessDialog()
{
    if (*slot_ == this)
        *slot_ = nullptr;
    if (host_)
        host_->LayOut();
}

bool ModelessDialog::OpenDialog(const char* title, std::int32_t width, std::int32_t height)
{
    Ref<TextDialog> dialog = TextDialog::Create(this, title, -1000, -1000, width, height, kWindowTopmost);
    return dialog != nullptr && !closed_;
}

bool ModelessDialog::Build(TextDialog* dialog, TextWindow* window)
{
    dialog_ = Ref<TextDialog>::Share(dialog);
    window_ = Ref<TextWindow>::Share(window);
    AddRef();  // held while open
    closed_ = false;
    if (!BuildControls(window)) {
        // Setting closed_ first turns a later Closed call into a no-op, so the reference taken
        // above is released once.
        closed_ = true;
        dialog_.Reset();
        window_.Reset();
        Release();
        return false;
    }
    return true;
}

void ModelessDialog::Closed(TextDialog*, std::uint32_t result)
{
    if (closed_)
        return;
    closed_ = true;
    // The slot is emptied at once: nothing may reach a closed dialog.
    if (*slot_ == this)
        *slot_ = nullptr;
    // Runs while dialog_ and window_ are still set, so the derived class can use them. Release
    // must stay last, as it may destroy this object.
    DialogClosed(result);
    dialog_.Reset();
    window_.Reset();
    Release();
}

void ModelessDialog::Close()
{
    if (!closed_ && dialog_) {
        // Closed resets dialog_ during this call; the local reference keeps the dialog alive until
        // Close returns.
        Ref<TextDialog> dialog = dialog_;
        dialog->Close();
    }
}

void ModelessDialog::BringForward()
{
    if (!closed_ && window_)
        window_->Activate();
}

}  // namespace tsl
