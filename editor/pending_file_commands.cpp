// File commands before documents exist: every handler reports that the command is not available
// yet.
// This file goes when the real handlers arrive.
#include "editor/file_commands.h"
#include "editor/view_commands.h"
#include "editor/edit_view.h"

namespace tsl {

namespace commands {

void QueryClose(const CommandContext& context) { NotAvailable(context); }
void QueryOpenFile(const CommandContext& context) { NotAvailable(context); }
void QueryCloseFile(const CommandContext& context) { NotAvailable(context); }
void QuerySaveFile(const CommandContext& context) { NotAvailable(context); }
void QuerySaveAsFile(const CommandContext& context) { NotAvailable(context); }
void QuerySaveAndCloseFile(const CommandContext& context) { NotAvailable(context); }
void OpenFile(const CommandContext& context) { NotAvailable(context); }
void OpenFileInternal(const CommandContext& context) { NotAvailable(context); }
void SaveFile(const CommandContext& context) { NotAvailable(context); }
void CloseFile(const CommandContext& context) { NotAvailable(context); }
void DiscardFile(const CommandContext& context) { NotAvailable(context); }
void NextFile(const CommandContext& context) { NotAvailable(context); }
void PreviousFile(const CommandContext& context) { NotAvailable(context); }
void SelectFile(const CommandContext& context) { NotAvailable(context); }
void OpenDefaultConfig(const CommandContext& context) { NotAvailable(context); }
void OpenUserConfig(const CommandContext& context) { NotAvailable(context); }

}  // namespace commands

// Until documents exist nothing can be opened.
void EditView::OpenFile(const char*) {}
void EditView::OpenFiles(const char* const*, std::size_t) {}

}  // namespace tsl
