// The Goto Line dialog.
#include "console/goto_dialog.h"

#include "console/push_button.h"
#include "console/static_text.h"
#include "editor/clipboard_kinds.h"
#include "editor/edit_view.h"

namespace tsl {

ConsoleGotoDialog::ConsoleGotoDialog(DialogHost* host, Line line)
    : ModelessDialog(host, DialogSlot::kGoto), line_(line)
{
}

bool ConsoleGotoDialog::Open(DialogHost* host, Line line)
{
    Ref<ConsoleGotoDialog> dialog = Ref<ConsoleGotoDialog>::Adopt(new (std::nothrow) ConsoleGotoDialog(host, line));
    if (!dialog || !dialog->OpenDialog("Goto Line", 40, 8))
        return false;
    if (TextWindow* window = dialog->DialogWindow()) {
        window->Centre();
        window->Activate();
    }
    // True only while the host's slot holds this very dialog, not merely because a window was
    // made.
    return *host->Slot(DialogSlot::kGoto) == dialog.Get();
}

bool ConsoleGotoDialog::BuildControls(TextWindow* window)
{
    if (!CreateStaticText(window, "&Line", 2, 2, 25, 1, kControlHotKey))
        return false;
    field_ = CreateEditLine(window, nullptr, "", 2, 3, 25, 1, kEditNumber, kClipStream);
    if (!field_)
        return false;
    field_->SetNumber(line_.Get() == ~std::uint64_t{0} ? line_.Get() : line_.Get() + 1);
    // The buttons get no listener: the choice is acted on in DialogClosed, which compares its
    // result with 2, the id of OK.
    if (!CreatePushButton(window, nullptr, "OK", 2, 28, 1, 10, kControlDefault) ||
        !CreatePushButton(window, nullptr, "Cancel", 1, 28, 4, 10, kControlCancel))
        return false;
    field_->Activate();
    return true;
}

void ConsoleGotoDialog::DialogClosed(std::uint32_t result)
{
    Ref<DialogHost> host = host_;
    // The text has to be read before field_ is reset below. With a result other than 2 the typed
    // number is dropped.
    if (result == 2 && field_) {
        char text[64];
        field_->GetText(text, sizeof text);
        if (EditView* edit = host->HostEdit())
            edit->GotoLine(GotoLineOf(text));
    }
    field_.Reset();
    host->ToFront();
}

}  // namespace tsl
