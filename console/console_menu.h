// Console menus: pop-up menus drawn from the core's menu description (the
// main menu and the context menu), with submenus beside their items,
// keyboard and mouse navigation and hot keys. A run ends with a result code:
// 0 nothing chosen, an action number (1 About, 3 Getting Started) or 100 +
// a command number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/menu.h"

namespace tsl {

class EditView;

inline constexpr std::uint32_t kMenuCommandBase = 100;

// The items of a description that the console shows: actions other than
// About and Getting Started and commands that take arguments are left out.
// Remembers the last item it found, so that consecutive indexes are found
// without walking from the start.
class ConsoleMenuProvider {
public:
    void SetEditView(EditView* edit_view) { edit_view_ = edit_view; }
    void SetMainMenu(const MenuItem* menu) { main_ = menu; }
    const MenuItem* MainMenu() const { return main_; }

    std::size_t ItemCount(const MenuItem* menu);
    // The label (with key names for a command), the result code and the
    // submenu (the whole main menu for a submenu item without one). False
    // past the end.
    bool ItemDetails(const MenuItem* menu, std::size_t index, char* label, std::size_t size,
                     std::uint32_t* result, const MenuItem** submenu);

private:
    const MenuItem* Find(const MenuItem* menu, std::size_t index);

    EditView* edit_view_ = nullptr;  // not referenced; the view owns it
    const MenuItem* main_ = nullptr;
    const MenuItem* last_menu_ = nullptr;
    std::size_t last_index_ = 0;
    const MenuItem* last_item_ = nullptr;
};

// Whether the item is shown in a console menu.
bool ShownInConsole(const MenuItem& item);

// Runs a menu at screen cell (x, y) until it closes and returns its result.
// With a hot key (letter or digit) the item it names is chosen at once; a
// hot key no item has returns 0 without showing anything.
std::uint32_t PopupMenu(ConsoleMenuProvider* provider, const MenuItem* menu, char hot_key, std::int32_t x,
                        std::int32_t y);

}  // namespace tsl
