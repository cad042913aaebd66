// The base of the console's modeless dialogs (Find, Goto Line, Command
// Progress, the status popup): the dialog's content object, kept in one
// slot of its host. It enters the slot when made and empties it when it
// goes; while its dialog is open the dialog holds it, so closing the dialog
// ends it.
#pragma once

#include <cstdint>

#include "console/dialog_host.h"
#include "console/text_dialog.h"
#include "foundation/object.h"

namespace tsl {

class ModelessDialog : public Object<DialogContent> {
public:
    // Closes the dialog (the record then goes with it).
    void Close();
    void BringForward();
    TextWindow* DialogWindow() const { return window_.Get(); }
    TextDialog* Dialog() const { return dialog_.Get(); }
    bool IsClosed() const { return closed_; }

    bool Build(TextDialog* dialog, TextWindow* window) override;
    void Closed(TextDialog* dialog, std::uint32_t result) override;

protected:
    // Enters the host's slot for `slot` (not referenced by the host).
    ModelessDialog(DialogHost* host, DialogSlot slot);
    ~ModelessDialog() override;
    // Makes the dialog off screen (topmost, not modal); false on failure.
    bool OpenDialog(const char* title, std::int32_t width, std::int32_t height);
    // The controls; called from Build.
    virtual bool BuildControls(TextWindow* window) = 0;
    virtual void DialogClosed(std::uint32_t result) { (void)result; }

    Ref<DialogHost> host_;

private:
    ModelessDialog** slot_;
    Ref<TextDialog> dialog_;  // while open
    Ref<TextWindow> window_;  // while open
    bool closed_ = true;
};

}  // namespace tsl
