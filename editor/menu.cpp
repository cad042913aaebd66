// The menu description as data.
#include "editor/menu.h"

#include "editor/command_table.h"
#include "editor/edit_view.h"
#include "foundation/strings.h"

namespace tsl {
namespace {

using enum CommandId;

// Finds the record by using the CommandId as an index, so kCommands must keep its records in the
// order of the enumeration; otherwise an item would run another command than the one named here.
// The item points into that table and owns nothing.
constexpr MenuItem Run(const char* label, CommandId command)
{
    return MenuItem{label, MenuItemKind::kCommand, MenuAction::kNone, nullptr,
                    &kCommands[static_cast<std::size_t>(command)]};
}
constexpr MenuItem Action(const char* label, MenuAction action)
{
    return MenuItem{label, MenuItemKind::kAction, action, nullptr, nullptr};
}
constexpr MenuItem Submenu(const char* label, const MenuItem* submenu)
{
    return MenuItem{label, MenuItemKind::kSubmenu, MenuAction::kNone, submenu, nullptr};
}
constexpr MenuItem Separator() { return MenuItem{nullptr, MenuItemKind::kSeparator, MenuAction::kNone, nullptr, nullptr}; }
// Separator and End both have a null label, so a loop over a menu must test the kind to find its
// end.
constexpr MenuItem End() { return MenuItem{nullptr, MenuItemKind::kEnd, MenuAction::kNone, nullptr, nullptr}; }

constexpr MenuItem kFileMenu[] = {
    Run("&New", kOpenFile),
    Run("&Open", kQueryOpenFile),
    Run("&Close", kQueryCloseFile),
    Run("&Save", kQuerySaveFile),
    Run("Save &As", kQuerySaveAsFile),
    Separator(),
    Run("N&ext", kNextFile),
    Run("&Previous", kPreviousFile),
    Separator(),
    Run("E&xit", kQueryClose),
    End(),
};

// No two items of this menu share a hot letter, whatever the case: Copy has "C", so Cut uses "t"
// and Copy Append "y". A new item needs a letter not yet taken.
constexpr MenuItem kEditMenu[] = {
    Run("&Undo", kUndo),
    Run("&Redo", kRedo),
    Separator(),
    Run("Cu&t", kCut),
    Run("Cut App&end", kCutAppend),
    Run("&Copy", kCopy),
    Run("Cop&y Append", kCopyAppend),
    Run("&Paste", kPaste),
    Run("&Delete", kDelete),
    Separator(),
    Run("Select &All", kSelectAll),
    Run("Select C&olumn", kSelectColumnSticky),
    Run("Un&select", kUnselect),
    Separator(),
    Run("&Find/Replace", kQuerySearch),
    Run("Find &Next", kSearch),
    Run("Replace Ne&xt", kReplaceSearch),
    Run("&Go To", kQueryGoto),
    End(),
};

constexpr MenuItem kFullSettingsMenu[] = {
    Action("&Font", MenuAction::kFont),
    Run("&Open User Config File", kOpenUserConfig),
    Run("Open &Defaults Config File", kOpenDefaultConfig),
    End(),
};

constexpr MenuItem kShortSettingsMenu[] = {
    Action("&Font", MenuAction::kFont),
    Run("&Open Config File", kOpenUserConfig),
    End(),
};

constexpr MenuItem kHelpMenu[] = {
    Action("&Getting Started", MenuAction::kGettingStarted),
    Action("&About", MenuAction::kAbout),
    End(),
};

constexpr MenuItem kFullMainMenu[] = {
    Submenu("&File", kFileMenu),
    Submenu("&Edit", kEditMenu),
    Submenu("&Settings", kFullSettingsMenu),
    Submenu("&Help", kHelpMenu),
    End(),
};

// Differs from kFullMainMenu only in the settings submenu; a change to another entry belongs in
// both.
constexpr MenuItem kShortMainMenu[] = {
    Submenu("&File", kFileMenu),
    Submenu("&Edit", kEditMenu),
    Submenu("&Settings", kShortSettingsMenu),
    Submenu("&Help", kHelpMenu),
    End(),
};

// The first item's submenu is null because the form of the main menu depends on the argument of
// MainMenu and cannot be fixed in a constant array.
constexpr MenuItem kContextMenu[] = {
    Submenu("&Full Menu", nullptr),
    Separator(),
    Run("&Undo", kUndo),
    Run("&Redo", kRedo),
    Run("Cu&t", kCut),
    Run("&Copy", kCopy),
    Run("&Paste", kPaste),
    Run("&Delete", kDelete),
    End(),
};

}  // namespace

const MenuItem* MainMenu(bool short_settings) { return short_settings ? kShortMainMenu : kFullMainMenu; }

const MenuItem* ContextMenu() { return kContextMenu; }

char MenuHotLetter(const char* label)
{
    if (!label)
        return 0;
    for (const char* p = label; *p; ++p) {
        if (*p != '&')
            continue;
        // Steps onto the second "&", and the loop then moves past it: "A&&B &C" gives 'C'.
        if (p[1] == '&') {
            ++p;
            continue;
        }
        // The letter keeps its case, 'N' for "&New" and 't' for "Cu&t". A label ending in a single
        // "&" gives its terminator, which is 0 as well.
        return p[1];
    }
    return 0;
}

bool ShownItem(const MenuItem& item, MenuActionSet actions)
{
    switch (item.kind) {
    case MenuItemKind::kAction:
        return (actions & ActionBit(item.action)) != 0;
    case MenuItemKind::kCommand:
        return item.command && !(item.command->flags & kCommandTakesArguments);
    default:
        return true;
    }
}

std::size_t MenuModel::ItemCount(const MenuItem* menu)
{
    std::size_t count = 0;
    for (const MenuItem* item = menu; item && item->kind != MenuItemKind::kEnd; ++item)
        count += Shown(*item) ? 1 : 0;
    return count;
}

const MenuItem* MenuModel::Find(const MenuItem* menu, std::size_t index)
{
    const MenuItem* item = menu;
    std::size_t at = 0;
    if (last_menu_ == menu && last_item_ && last_index_ <= index) {
        item = last_item_;
        at = last_index_;
    } else {
        while (item && item->kind != MenuItemKind::kEnd && !Shown(*item))
            ++item;
    }
    while (item && item->kind != MenuItemKind::kEnd && at < index) {
        ++item;
        while (item->kind != MenuItemKind::kEnd && !Shown(*item))
            ++item;
        ++at;
    }
    if (!item || item->kind == MenuItemKind::kEnd)
        return nullptr;
    last_menu_ = menu;
    last_index_ = at;
    last_item_ = item;
    return item;
}

bool MenuModel::ItemDetails(const MenuItem* menu, std::size_t index, char* label, std::size_t size,
                            MenuChoice* choice, const MenuItem** submenu)
{
    const MenuItem* item = Find(menu, index);
    if (label && size)
        label[0] = '\0';
    if (choice)
        *choice = MenuChoice{};
    if (submenu)
        *submenu = nullptr;
    if (!item)
        return false;
    if (item->kind == MenuItemKind::kCommand) {
        if (label && size) {
            if (edit_view_)
                edit_view_->KeyLabel(item->label, item->command, false, label, size);
            else
                BoundedCopy(label, size, item->label ? item->label : item->command->name);
        }
        if (choice)
            *choice = MenuChoice::Run(item->command);
    } else {
        if (label && size && item->label)
            BoundedCopy(label, size, item->label);
        if (item->kind == MenuItemKind::kAction && choice)
            *choice = MenuChoice::Act(item->action);
        if (item->kind == MenuItemKind::kSubmenu && submenu)
            *submenu = item->submenu ? item->submenu : main_;
    }
    return true;
}

}  // namespace tsl
