// Handlers of the commands of the key handling: the sticky modifiers and
// the insert/overwrite toggle. EditView::KeyEvent, MainMenu, ContextMenu
// and KeyLabel belong with them; the key state lives in the EditView
// (EditView::Keys).
#pragma once

#include "editor/command_table.h"

namespace tsl::commands {

void ToggleInsert(const CommandContext& context);
void StickyControl(const CommandContext& context);
void StickyControlAlt(const CommandContext& context);
void StickyControlShift(const CommandContext& context);
void StickyControlAltShift(const CommandContext& context);
void StickyAlt(const CommandContext& context);
void StickyAltShift(const CommandContext& context);
void StickyShift(const CommandContext& context);

}  // namespace tsl::commands
