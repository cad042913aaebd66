// Key commands before the key handling is built: every handler reports that the command is not
// available yet.
// This file goes when the real handlers arrive.
#include "editor/key_commands.h"
#include "editor/view_commands.h"
#include "editor/edit_view.h"

namespace tsl {

namespace commands {

void ToggleInsert(const CommandContext& context) { NotAvailable(context); }
void StickyControl(const CommandContext& context) { NotAvailable(context); }
void StickyControlAlt(const CommandContext& context) { NotAvailable(context); }
void StickyControlShift(const CommandContext& context) { NotAvailable(context); }
void StickyControlAltShift(const CommandContext& context) { NotAvailable(context); }
void StickyAlt(const CommandContext& context) { NotAvailable(context); }
void StickyAltShift(const CommandContext& context) { NotAvailable(context); }
void StickyShift(const CommandContext& context) { NotAvailable(context); }

}  // namespace commands

// Until the key map exists no key is consumed and there are no menus.
bool EditView::KeyEvent(std::uint32_t, std::uint32_t, std::uint32_t, std::uint64_t) { return false; }
const MenuItem* EditView::MainMenu() { return nullptr; }
const MenuItem* EditView::ContextMenu() { return nullptr; }
const char* EditView::KeyLabel(const char* label, const CommandRecord* command, bool, char* buffer,
                               std::size_t size)
{
    if (!buffer || size == 0)
        return "";
    const char* text = label ? label : command ? command->name : "";
    std::size_t n = 0;
    for (; text[n] && n + 1 < size; ++n)
        buffer[n] = text[n];
    buffer[n] = 0;
    return buffer;
}

}  // namespace tsl
