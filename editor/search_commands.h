// Handlers of the search and replace commands; EditView::Find belongs with
// them. The search state (options, search and replace text) lives in the
// EditView (EditView::Search).
#pragma once

#include "editor/command_table.h"

namespace tsl::commands {

void QuerySearch(const CommandContext& context);
void Search(const CommandContext& context);
void SearchReverse(const CommandContext& context);
void Replace(const CommandContext& context);
void ReplaceSearch(const CommandContext& context);
void ReplaceSearchReverse(const CommandContext& context);
void ReplaceAll(const CommandContext& context);
void ToggleSearchIgnoreCase(const CommandContext& context);

}  // namespace tsl::commands
