// The menu description the front ends draw: the menu bar with its submenus
// and the context menu. A menu is an array of items ended by one of kind
// kEnd. Labels mark their hot letter with "&".
//
// MenuModel is what a front end's menus read: the items it shows (it names
// the actions it has; commands that take arguments never show), their
// labels with the commands' key names, and the typed choice an item makes.
#pragma once

#include <cstddef>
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

class EditView;

// What choosing an item asks for: nothing, an action of the front end, or a
// command of the table.
struct MenuChoice {
    enum class Kind : std::uint8_t { kNone, kAction, kCommand };
    Kind kind = Kind::kNone;
    MenuAction action = MenuAction::kNone;  // kAction only
    const CommandRecord* command = nullptr;  // kCommand only: a record of the command table

    static constexpr MenuChoice Act(MenuAction a) { return {Kind::kAction, a, nullptr}; }
    static constexpr MenuChoice Run(const CommandRecord* c) { return {Kind::kCommand, MenuAction::kNone, c}; }
    bool IsNone() const { return kind == Kind::kNone; }
    friend bool operator==(const MenuChoice&, const MenuChoice&) = default;
};

// The actions a front end has, as bits of 1 << MenuAction.
using MenuActionSet = std::uint32_t;
constexpr MenuActionSet ActionBit(MenuAction action) { return MenuActionSet{1} << static_cast<std::uint32_t>(action); }

// Whether `item` shows in a front end that has `actions`: ends, submenus and
// separators always do, an action when the front end has it, a command when
// it takes no arguments.
bool ShownItem(const MenuItem& item, MenuActionSet actions);

// The shown items of the descriptions, counted in order. Remembers the last
// item it found, so that consecutive indexes are found without walking from
// the start.
class MenuModel {
public:
    explicit MenuModel(MenuActionSet actions) : actions_(actions) {}
    void SetEditView(EditView* edit_view) { edit_view_ = edit_view; }
    void SetMainMenu(const MenuItem* menu) { main_ = menu; }
    const MenuItem* MainMenu() const { return main_; }
    bool Shown(const MenuItem& item) const { return ShownItem(item, actions_); }

    std::size_t ItemCount(const MenuItem* menu);
    // The label (with key names for a command once an edit view is set),
    // the choice and the submenu (the whole main menu for a submenu item
    // without one). False past the end.
    bool ItemDetails(const MenuItem* menu, std::size_t index, char* label, std::size_t size, MenuChoice* choice,
                     const MenuItem** submenu);

private:
    const MenuItem* Find(const MenuItem* menu, std::size_t index);

    MenuActionSet actions_;
    EditView* edit_view_ = nullptr;  // not referenced; the view owns it
    const MenuItem* main_ = nullptr;
    // The last item found: index last_index_ of last_menu_.
    const MenuItem* last_menu_ = nullptr;
    std::size_t last_index_ = 0;
    const MenuItem* last_item_ = nullptr;
};

}  // namespace tsl
