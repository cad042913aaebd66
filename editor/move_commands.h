// Handlers of the movement, selection and scroll commands. Every command
// whose name begins with "Move" runs the one handler Move, which tells the
// commands apart by context.command (CommandIdOf).
// EditView::GetSelection, EditView::MouseEvent and EditView::GotoLine belong
// with them.
#pragma once

#include "editor/command_table.h"

#include <cstdint>

namespace tsl::commands {

void Move(const CommandContext& context);
void SelectStream(const CommandContext& context);
void SelectColumn(const CommandContext& context);
void SelectLine(const CommandContext& context);
void SelectWord(const CommandContext& context);
void SelectStreamSticky(const CommandContext& context);
void SelectColumnSticky(const CommandContext& context);
void SelectLineSticky(const CommandContext& context);
void SelectWordSticky(const CommandContext& context);
void SelectAll(const CommandContext& context);
void Unselect(const CommandContext& context);
void ScrollUp(const CommandContext& context);
void ScrollDown(const CommandContext& context);
void ScrollLeft(const CommandContext& context);
void ScrollRight(const CommandContext& context);
void ScrollHome(const CommandContext& context);
void ScrollEnd(const CommandContext& context);
void ScrollPageUp(const CommandContext& context);
void ScrollPageDown(const CommandContext& context);
void ScrollCursorTop(const CommandContext& context);
void ScrollCursorCenter(const CommandContext& context);
void ScrollCursorBottom(const CommandContext& context);
void QueryGoto(const CommandContext& context);

}  // namespace tsl::commands
