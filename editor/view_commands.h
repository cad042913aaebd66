// Handlers of the commands of the command machinery itself: the quick
// macro, Abort, and the About box and main menu of the view.
#pragma once

#include "editor/command_table.h"

namespace tsl::commands {

void QueryAbout(const CommandContext& context);
void QueryMainMenu(const CommandContext& context);
void QuickMacroRecord(const CommandContext& context);
void QuickMacroPlay(const CommandContext& context);
void Abort(const CommandContext& context);

}  // namespace tsl::commands

namespace tsl::commands {

// What a command that is not built yet does: a queued one fails with the
// error "command not available yet", an immediate one shows that as status
// text (failing the tracker outside a running command would drop the next
// key).
void NotAvailable(const CommandContext& context);

}  // namespace tsl::commands
