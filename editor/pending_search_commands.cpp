// Search commands before they are built: every handler reports that the command is not available
// yet.
// This file goes when the real handlers arrive.
#include "editor/search_commands.h"
#include "editor/view_commands.h"
#include "editor/edit_view.h"

namespace tsl {

namespace commands {

void QuerySearch(const CommandContext& context) { NotAvailable(context); }
void Search(const CommandContext& context) { NotAvailable(context); }
void SearchReverse(const CommandContext& context) { NotAvailable(context); }
void Replace(const CommandContext& context) { NotAvailable(context); }
void ReplaceSearch(const CommandContext& context) { NotAvailable(context); }
void ReplaceSearchReverse(const CommandContext& context) { NotAvailable(context); }
void ReplaceAll(const CommandContext& context) { NotAvailable(context); }
void ToggleSearchIgnoreCase(const CommandContext& context) { NotAvailable(context); }

}  // namespace commands

// Until search exists the dialog's request does nothing.
void EditView::Find(const char*, const char*, std::uint32_t) {}

}  // namespace tsl
