// Console menus: pop-up menus drawn from the core's menu model (the main
// menu and the context menu), with submenus beside their items, keyboard and
// mouse navigation and hot keys. A run ends with the choice made (none when
// nothing was chosen).
#pragma once

#include <cstddef>
#include <cstdint>

#include "editor/menu.h"

namespace tsl {

// The actions the console has: About and Getting Started.
inline constexpr MenuActionSet kConsoleMenuActions =
    ActionBit(MenuAction::kAbout) | ActionBit(MenuAction::kGettingStarted);

// The core's menu model with the console's actions.
class ConsoleMenuProvider final : public MenuModel {
public:
    ConsoleMenuProvider() : MenuModel(kConsoleMenuActions) {}
};

// Runs a menu at screen cell (x, y) until it closes and returns its choice.
// With a hot key (letter or digit) the item it names is chosen at once; a
// hot key no item has returns no choice without showing anything.
MenuChoice PopupMenu(ConsoleMenuProvider* provider, const MenuItem* menu, char hot_key, std::int32_t x,
                     std::int32_t y);

}  // namespace tsl
