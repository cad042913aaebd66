// Where an editor window opens and what it remembers: its state (normal,
// minimised, maximised), its normal rectangle and whether the menu bar
// shows, kept per window number in the section "Window.<n>" over the
// unnamed one ("WindowState", "WindowX", "WindowY", "WindowWidth",
// "WindowHeight", "WindowMenu"). The window tracks them on every move and
// resize and writes them once, when it goes.
//
// A stored minimised state opens normal (a window that starts minimised
// looks like a start that did nothing), and the rectangle is pulled into
// the desktop, so that a window closed on a monitor that has gone opens in
// sight. Where windows cannot be positioned (Wayland) the position is
// neither applied nor written over.
#pragma once

#include <cstddef>
#include <cstdint>

class QWidget;

namespace tsl {

class Configuration;

inline constexpr int kWindowNormal = 1;
inline constexpr int kWindowMinimised = 2;
inline constexpr int kWindowMaximised = 3;

struct WindowRect {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

struct Placement {
    std::int32_t state = kWindowNormal;
    WindowRect normal;  // the restored window: frame position, window size
    bool menu = true;
};

// "Window.<n>" for window number n (at least 1).
void PlacementSection(unsigned number, char* buffer, std::size_t size);

// The stored placement of window `number`, with `defaults` for what is not
// stored (and for a size too small to hold any text).
Placement ReadPlacement(Configuration* config, unsigned number, const Placement& defaults);
// Writes the placement to the window's section; the position only when
// `with_position`. False when a value could not be written.
[[nodiscard]] bool WritePlacement(Configuration* config, unsigned number, const Placement& placement,
                                  bool with_position);

// The state a window opens in for a stored state.
std::int32_t OpeningState(std::int32_t stored);
// The rectangle moved (and, if it must, shrunk) to lie inside `desktop`.
WindowRect ClampIntoDesktop(const WindowRect& window, const WindowRect& desktop);

// Whether the platform lets a program place its windows.
bool CanPositionWindows();

}  // namespace tsl
