// The toolkit's screen: the root window covering the console, its dirty
// region and repaint pass, the focus and capture, the colours fixed from the
// colour scheme, and the emergency memory reserve.
#pragma once

#include <cstdint>

#include "console/text_window.h"

namespace tsl {

// Console attributes of the toolkit's roles, fixed when the screen is made.
struct ToolkitColors {
    bool light = false;  // the scheme's text background is bright white
    bool three_d = true;  // raised and sunken frames ("Use3dControls" and not "ForceMono")
    bool graphics = true;  // "UseGraphicsCharacters"
    bool force_mono = false;  // "ForceMono"
    std::uint16_t title = 0x30;  // role kTitle: title bars
    std::uint16_t face = 0x70;  // kFace: dialog and menu faces
    std::uint16_t hot_key = 0x74;  // kHotKey: hot-key letters
    std::uint16_t focus = 0x0F;  // kFocus: fields, list items, focused items
    std::uint16_t selection = 0x1F;  // kSelection: selected text in fields
    std::uint16_t scroll_bar = 0x70;  // kScrollBar: scroll bars
    std::uint16_t progress = 0x09;  // progress-bar cells
};

const ToolkitColors& GetToolkitColors();

// The screen window, or none before the first window and after the last.
Ref<TextWindow> GetScreen();
// The window that gets keys: the deepest window of the screen's active
// chain that takes keys; none when no window takes them.
Ref<TextWindow> GetFocusWindow();
// The deepest window whose visible area holds the screen cell; none when
// only the screen does.
Ref<TextWindow> HitTest(std::int32_t x, std::int32_t y);
// Asks the loop to repaint (one wake-up however many requests come first);
// nothing while `window` (none: the screen) or an ancestor is suspended.
void RequestScreenUpdate(TextWindow* window);

// The 3000-byte reserve that window creation keeps so that a message box can
// still be shown when memory runs out: releasing frees it (and counts a
// user), restoring counts the user off and allocates it again.
void ReleaseReserve();
void RestoreReserve();
bool ReserveExists();

// Paints every invalidated cell once, by the front-most window showing it;
// a pass that keeps invalidating stops after a few rounds. Lock taken.
void RepaintScreen();

}  // namespace tsl
