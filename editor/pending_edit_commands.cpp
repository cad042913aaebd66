// Editing commands before they are built: every handler reports that the command is not available
// yet.
// This file goes when the real handlers arrive.
#include "editor/edit_commands.h"
#include "editor/view_commands.h"

namespace tsl {

namespace commands {

// The handlers from here to Paste pass their context on unchanged and do no work of their own.
// They are ordinary functions with external linkage, so a real handler with the same signature
// cannot be linked beside its placeholder: take the line out here when adding it elsewhere.
void Insert(const CommandContext& context) { NotAvailable(context); }
void Overwrite(const CommandContext& context) { NotAvailable(context); }
void Delete(const CommandContext& context) { NotAvailable(context); }
void Backspace(const CommandContext& context) { NotAvailable(context); }
void DeleteLine(const CommandContext& context) { NotAvailable(context); }
void DeleteWord(const CommandContext& context) { NotAvailable(context); }
void BackspaceWord(const CommandContext& context) { NotAvailable(context); }
void DeleteStartOfLine(const CommandContext& context) { NotAvailable(context); }
void DeleteEndOfLine(const CommandContext& context) { NotAvailable(context); }
void NewLine(const CommandContext& context) { NotAvailable(context); }
void SplitLine(const CommandContext& context) { NotAvailable(context); }
void Indent(const CommandContext& context) { NotAvailable(context); }
void Unindent(const CommandContext& context) { NotAvailable(context); }
// Undo and Redo keep no state here, so neither relies on an earlier edit having run.
void Undo(const CommandContext& context) { NotAvailable(context); }
void Redo(const CommandContext& context) { NotAvailable(context); }
void Cut(const CommandContext& context) { NotAvailable(context); }
void CutAppend(const CommandContext& context) { NotAvailable(context); }
void Copy(const CommandContext& context) { NotAvailable(context); }
void CopyAppend(const CommandContext& context) { NotAvailable(context); }
void Clip(const CommandContext& context) { NotAvailable(context); }
// Returning void, these handlers give their caller no result to test; the report made through
// NotAvailable is their only outcome.
void Paste(const CommandContext& context) { NotAvailable(context); }

}  // namespace commands

}  // namespace tsl
