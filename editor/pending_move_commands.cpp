// Movement, selection and scroll commands before they are built: every handler reports that the
// command is not available yet.
// This file goes when the real handlers arrive.
#include "editor/move_commands.h"
#include "editor/view_commands.h"
#include "editor/edit_view.h"

namespace tsl {

namespace commands {

void Move(const CommandContext& context) { NotAvailable(context); }
void SelectStream(const CommandContext& context) { NotAvailable(context); }
void SelectColumn(const CommandContext& context) { NotAvailable(context); }
void SelectLine(const CommandContext& context) { NotAvailable(context); }
void SelectWord(const CommandContext& context) { NotAvailable(context); }
void SelectStreamSticky(const CommandContext& context) { NotAvailable(context); }
void SelectColumnSticky(const CommandContext& context) { NotAvailable(context); }
void SelectLineSticky(const CommandContext& context) { NotAvailable(context); }
void SelectWordSticky(const CommandContext& context) { NotAvailable(context); }
void SelectAll(const CommandContext& context) { NotAvailable(context); }
void Unselect(const CommandContext& context) { NotAvailable(context); }
void ScrollUp(const CommandContext& context) { NotAvailable(context); }
void ScrollDown(const CommandContext& context) { NotAvailable(context); }
void ScrollLeft(const CommandContext& context) { NotAvailable(context); }
void ScrollRight(const CommandContext& context) { NotAvailable(context); }
void ScrollHome(const CommandContext& context) { NotAvailable(context); }
void ScrollEnd(const CommandContext& context) { NotAvailable(context); }
void ScrollPageUp(const CommandContext& context) { NotAvailable(context); }
void ScrollPageDown(const CommandContext& context) { NotAvailable(context); }
void ScrollCursorTop(const CommandContext& context) { NotAvailable(context); }
void ScrollCursorCenter(const CommandContext& context) { NotAvailable(context); }
void ScrollCursorBottom(const CommandContext& context) { NotAvailable(context); }
void QueryGoto(const CommandContext& context) { NotAvailable(context); }

}  // namespace commands

// Until selections are normalised: no selection; mouse and Go To do nothing.
std::uint32_t EditView::GetSelection(Range* selection)
{
    if (selection)
        *selection = Range{};
    return 0;
}
void EditView::MouseEvent(Position, std::uint32_t) {}
void EditView::GotoLine(Line) {}

}  // namespace tsl
