// Handlers of the file commands: opening, saving and closing documents,
// switching between them, and opening the configuration files.
// EditView::OpenFile and EditView::OpenFiles belong with them.
//
// OpenFile queues one OpenFileInternal per match of a wildcard pattern at
// the front of the queue (EditView::InsertCommand). File operations yield
// the run token: positions read before them are not trusted after them.
#pragma once

#include "editor/command_table.h"

namespace tsl::commands {

void QueryClose(const CommandContext& context);
void QueryOpenFile(const CommandContext& context);
void QueryCloseFile(const CommandContext& context);
void QuerySaveFile(const CommandContext& context);
void QuerySaveAsFile(const CommandContext& context);
void QuerySaveAndCloseFile(const CommandContext& context);
void OpenFile(const CommandContext& context);
void OpenFileInternal(const CommandContext& context);
void SaveFile(const CommandContext& context);
void CloseFile(const CommandContext& context);
void DiscardFile(const CommandContext& context);
void NextFile(const CommandContext& context);
void PreviousFile(const CommandContext& context);
void SelectFile(const CommandContext& context);
void OpenDefaultConfig(const CommandContext& context);
void OpenUserConfig(const CommandContext& context);

}  // namespace tsl::commands
