// The Find and Replace dialog of the console view (modeless, 40 x 12): the
// search and replace texts, three option boxes and the Find Next, Replace
// and Replace All buttons, which hand their request to EditView::Find.
// While it is open the view keeps the rows it covers out of its text area.
#pragma once

#include <cstdint>

#include "console/check_box.h"
#include "console/edit_line.h"
#include "console/modeless_dialog.h"
#include "console/push_button.h"
#include "console/static_text.h"
#include "editor/search_options.h"

namespace tsl {

class ConsoleFindDialog final : public ModelessDialog, private PushButtonListener {
public:
    // Opens the dialog for the view with the texts (each cut to 299
    // characters); false when it could not be made.
    static bool Open(DialogHost* host, const char* search, const char* replace, std::uint32_t options);

private:
    ConsoleFindDialog(DialogHost* host, const char* search, const char* replace, std::uint32_t options);
    bool BuildControls(TextWindow* window) override;
    void DialogClosed(std::uint32_t result) override;
    // A move changes the rows the view keeps free of text.
    void Resized(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override;
    void Clicked(PushButton* button, std::uint32_t id) override;

    char search_[300] = {};
    char replace_[300] = {};
    std::uint32_t options_;
    Ref<EditLine> search_line_;
    Ref<EditLine> replace_line_;
    Ref<CheckBox> boxes_[3];
};

}  // namespace tsl
