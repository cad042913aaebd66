// The menus of an editor window, built from the core's menu model: the menu
// bar, the popup that ShowMenu opens while the bar is hidden (the same
// submenus), and the context menu of a right click ("&Full Menu" is the
// whole popup). Labels are "label\tkeys": Qt shows the key names in the
// second column, and no Qt shortcut exists, since keys belong to the core's
// key map. "Show Menu &Bar" ends the popup and the context menu, checked
// while the bar shows (the window manager owns the system menu).
//
// Every item carries a command number (MenuNumber); choosing one runs it
// through a `triggered` handler. Menus open with QMenu::popup or the bar's
// active action, never with a nested loop.
#pragma once

#include <QMainWindow>
#include <QMenu>
#include <QPoint>
#include <QPointer>

#include <cstdint>

#include "editor/menu.h"

class QAction;
class QMenuBar;
class QWidget;

namespace tsl {

class EditView;
class View;

// Command numbers of a window's menu items.
inline constexpr int kMenuShowMenu = 101;
inline constexpr int kMenuNothing = 102;
inline constexpr int kMenuToggleBar = 103;
inline constexpr int kMenuAbout = 104;
inline constexpr int kMenuFont = 105;
inline constexpr int kMenuGettingStarted = 106;
inline constexpr int kMenuFirstCommand = 200;  // + the core's command number
inline constexpr int kMenuLastCommand = 455;

// The number of a choice (0 for none).
int MenuNumber(const MenuChoice& choice);

// The label of "Show Menu &Bar".
inline constexpr char kShowMenuBarLabel[] = "Show Menu &Bar";

// The actions the window's menus offer.
inline constexpr MenuActionSet kWindowMenuActions =
    ActionBit(MenuAction::kAbout) | ActionBit(MenuAction::kFont) | ActionBit(MenuAction::kGettingStarted);

// Keys of the window go to the core: the focus widget takes every
// shortcut-override (so no Qt shortcut, menu mnemonic included, sees a key
// first), and the menu bar does not take the keyboard on a lone Alt.
void RouteKeysToEditor(QMainWindow* window, QWidget* focus_widget);

class WindowMenus {
public:
    // Calls into the window: before every menu command (ending mouse
    // tracking), and the font request.
    using WindowCall = void (*)(void* argument);

    // Builds the menus of `window` for the view and its EditView; the bar
    // shows when `show_bar`. False when a menu could not be made.
    bool Build(QMainWindow* window, View* view, EditView* edit_view, bool show_bar, WindowCall before,
               WindowCall font, void* argument);
    // The menus go with the window; no command runs afterwards.
    void Detach();

    bool BarShown() const { return bar_shown_; }
    void SetBarShown(bool shown);
    // Runs a command number (menu items and the window's own commands).
    void Run(int number);
    // The bar's first menu when the bar shows, else the popup at `origin`
    // (global pixels).
    void ShowMenu(const QPoint& origin);
    // Opens the top-level menu whose hot letter is `letter` (any case):
    // with the bar hidden, the bar shows while the menu is open. False
    // when no menu has that letter.
    bool OpenByHotLetter(char letter);
    void ShowContextMenu(const QPoint& global);

    QMenuBar* Bar() const;
    QMenu* Popup() const { return popup_.data(); }
    QMenu* Context() const { return context_.data(); }

private:
    // Appends the shown items of `list` to `menu`; on the bar (`top`) the
    // submenus go to the popup as well.
    bool Fill(QMenu* menu, const MenuItem* list, bool top);
    QAction* AddItem(QMenu* menu, const char* label, int number);
    bool AddBarItem(QMenu* menu);
    // A borrowed bar goes again once none of its menus is open.
    void ReturnBar();

    QPointer<QMainWindow> window_;
    QPointer<QMenu> popup_;
    QPointer<QMenu> context_;
    View* view_ = nullptr;  // not referenced: the view owns the menus
    EditView* edit_view_ = nullptr;
    MenuModel model_{kWindowMenuActions};
    WindowCall before_ = nullptr;
    WindowCall font_ = nullptr;
    void* argument_ = nullptr;
    bool bar_shown_ = false;  // read by the core from its worker
    bool bar_borrowed_ = false;  // shown only while a menu opened by its letter is open
};

}  // namespace tsl
