// The Goto Line dialog of the console view (modeless, 40 x 8): a number
// field holding the line (from 1); OK hands the line to EditView::GotoLine.
#pragma once

#include <cstdint>

#include "console/edit_line.h"
#include "console/modeless_dialog.h"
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

// The largest line number the dialog hands on; the core takes a line past
// the end as the last line.
inline constexpr std::uint64_t kGotoLineMax = 0x7FFFFFFFFFFFFFFF;

// The line (from 0) a Goto Line field's text asks for: a number of digits
// only, less one, saturating at kGotoLineMax; 0, an empty field and any
// other text give the first line.
Line GotoLineOf(const char* text);
// The same for a number: less one, at least 0, saturating.
Line GotoLineOf(std::uint64_t number);

}  // namespace tsl
