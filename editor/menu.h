// The menu description the front ends draw: the menu bar with its submenus
// and the context menu. A menu is an array of items ended by one of kind
// kEnd. Labels mark their hot letter with "&".
#pragma once

#include <cstdint>

namespace tsl {

struct CommandRecord;

enum class MenuItemKind : std::uint32_t {
    kEnd = 0,
    kAction = 1,  // something the front end does itself (MenuItem::action)
    kSubmenu = 2,  // MenuItem::submenu, or null for the whole main menu
    kCommand = 3,  // run MenuItem::command
    kSeparator = 4,  // no label
};

// Actions of kAction items.
enum class MenuAction : std::uint32_t {
    kNone = 0,
    kAbout = 1,
    kFont = 2,
    kGettingStarted = 3,
};

struct MenuItem {
    const char* label;  // null for kEnd and kSeparator
    MenuItemKind kind;
    MenuAction action;  // kAction only
    const MenuItem* submenu;  // kSubmenu only
    const CommandRecord* command;  // kCommand only: a record of the command table
};

// The menu bar. The short form has a settings menu with one configuration
// file, for a start that has no default configuration file.
const MenuItem* MainMenu(bool short_settings);
const MenuItem* ContextMenu();

// The hot letter of a label: the character after its first "&" ("&&" is a
// literal "&" and is passed over), or 0.
char MenuHotLetter(const char* label);

}  // namespace tsl
