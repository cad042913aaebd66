// The Goto Line dialog of the console view (modeless, 40 x 8): a number
// field holding the line (from 1); OK hands the line to EditView::GotoLine.
#pragma once

#include <cstdint>

#include "console/edit_line.h"
#include "console/modeless_dialog.h"
#include "editor/dialog_models.h"
#include "foundation/units.h"

namespace tsl {

class ConsoleGotoDialog final : public ModelessDialog {
public:
    static bool Open(DialogHost* host, Line line);

private:
    ConsoleGotoDialog(DialogHost* host, Line line);
    bool BuildControls(TextWindow* window) override;
    void DialogClosed(std::uint32_t result) override;

    Line line_;
    Ref<EditLine> field_;
};

}  // namespace tsl
