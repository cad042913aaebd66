// Handlers of the editing commands: typing, deleting, line structure,
// indentation, undo and redo, and the clipboard commands.
//
// Handlers that change the text call EditView::SetCurrentEdited so that the
// next command can merge its undo step (EditView::PreviousEdited). The
// clipboard calls yield the run token: a handler re-reads the cursor and
// recomputes offsets after them (CopyAppend and CutAppend read the
// clipboard between computing a range and copying it).
#pragma once

#include "editor/command_table.h"

namespace tsl::commands {

void Insert(const CommandContext& context);
void Overwrite(const CommandContext& context);
void Delete(const CommandContext& context);
void Backspace(const CommandContext& context);
void DeleteLine(const CommandContext& context);
void DeleteWord(const CommandContext& context);
void BackspaceWord(const CommandContext& context);
void DeleteStartOfLine(const CommandContext& context);
void DeleteEndOfLine(const CommandContext& context);
void NewLine(const CommandContext& context);
void SplitLine(const CommandContext& context);
void Indent(const CommandContext& context);
void Unindent(const CommandContext& context);
void Undo(const CommandContext& context);
void Redo(const CommandContext& context);
void Cut(const CommandContext& context);
void CutAppend(const CommandContext& context);
void Copy(const CommandContext& context);
void CopyAppend(const CommandContext& context);
void Clip(const CommandContext& context);
void Paste(const CommandContext& context);

}  // namespace tsl::commands
