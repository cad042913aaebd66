// Handlers of the quick macro, Abort, About and the main menu.
#include "editor/view_commands.h"

#include "editor/edit_view.h"
#include "foundation/strings.h"

namespace tsl::commands {

void NotAvailable(const CommandContext& context)
{
    static constexpr char kMessage[] = "command not available yet";
    // The flag also decides which pointer is used: an immediate command touches only context.view,
    // a queued one only context.edit_view.
    if (context.command->flags & kCommandImmediate) {
        // Status text is one string, so name and message are joined here: a command named "Sort"
        // shows "Sort: command not available yet".
        char text[400] = {};
        BoundedCopy(text, sizeof text, context.command->name);
        BoundedAppend(text, sizeof text, ": ");
        BoundedAppend(text, sizeof text, kMessage);
        context.view->SetStatusText(text);
        return;
    }
    context.edit_view->Tracker()->ReportError(context.command->name, kMessage);
}

// These handlers test neither pointer, so context.view must be set for the first two and
// context.edit_view for the other three.
void QueryAbout(const CommandContext& context) { context.view->ShowAbout(); }
void QueryMainMenu(const CommandContext& context) { context.view->ShowMenu(); }
void QuickMacroRecord(const CommandContext& context) { context.edit_view->ToggleRecording(); }
void QuickMacroPlay(const CommandContext& context) { context.edit_view->PlayQuickMacro(); }
void Abort(const CommandContext& context) { context.edit_view->Abort(); }

}  // namespace tsl::commands
