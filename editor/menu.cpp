// The menu description as data.
#include "editor/menu.h"

namespace tsl {
namespace {

constexpr MenuItem Command(const char* label, const char* command)
{
    return MenuItem{label, MenuItemKind::kCommand, MenuAction::kNone, nullptr, command};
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
constexpr MenuItem End() { return MenuItem{nullptr, MenuItemKind::kEnd, MenuAction::kNone, nullptr, nullptr}; }

constexpr MenuItem kFileMenu[] = {
    Command("&New", "OpenFile"),
    Command("&Open", "QueryOpenFile"),
    Command("&Close", "QueryCloseFile"),
    Command("&Save", "QuerySaveFile"),
    Command("Save &As", "QuerySaveAsFile"),
    Separator(),
    Command("N&ext", "NextFile"),
    Command("&Previous", "PreviousFile"),
    Separator(),
    Command("E&xit", "QueryClose"),
    End(),
};

constexpr MenuItem kEditMenu[] = {
    Command("&Undo", "Undo"),
    Command("&Redo", "Redo"),
    Separator(),
    Command("Cu&t", "Cut"),
    Command("Cut App&end", "CutAppend"),
    Command("&Copy", "Copy"),
    Command("Cop&y Append", "CopyAppend"),
    Command("&Paste", "Paste"),
    Command("&Delete", "Delete"),
    Separator(),
    Command("Select &All", "SelectAll"),
    Command("Select C&olumn", "SelectColumnSticky"),
    Command("Un&select", "Unselect"),
    Separator(),
    Command("&Find/Replace", "QuerySearch"),
    Command("Find &Next", "Search"),
    Command("Replace Ne&xt", "ReplaceSearch"),
    Command("&Go To", "QueryGoto"),
    End(),
};

constexpr MenuItem kFullSettingsMenu[] = {
    Action("&Font", MenuAction::kFont),
    Command("&Open User Config File", "OpenUserConfig"),
    Command("Open &Defaults Config File", "OpenDefaultConfig"),
    End(),
};

constexpr MenuItem kShortSettingsMenu[] = {
    Action("&Font", MenuAction::kFont),
    Command("&Open Config File", "OpenUserConfig"),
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

constexpr MenuItem kShortMainMenu[] = {
    Submenu("&File", kFileMenu),
    Submenu("&Edit", kEditMenu),
    Submenu("&Settings", kShortSettingsMenu),
    Submenu("&Help", kHelpMenu),
    End(),
};

constexpr MenuItem kContextMenu[] = {
    Submenu("&Full Menu", nullptr),
    Separator(),
    Command("&Undo", "Undo"),
    Command("&Redo", "Redo"),
    Command("Cu&t", "Cut"),
    Command("&Copy", "Copy"),
    Command("&Paste", "Paste"),
    Command("&Delete", "Delete"),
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
        if (p[1] == '&') {
            ++p;
            continue;
        }
        return p[1];
    }
    return 0;
}

}  // namespace tsl
