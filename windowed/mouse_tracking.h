// The arithmetic of the mouse on the text: a point clamped into the text
// area and the cell it selects (the nearer character boundary), the edge
// speeds of a drag, the speed of middle-button automatic scrolling and its
// pointer direction, and the accumulators that turn speeds and wheel turns
// into whole lines and columns without losing the remainder.
#pragma once

#include <cstdint>

#include "foundation/units.h"
#include "windowed/scroll_geometry.h"

namespace tsl {

// Pixels per second of a drag past an edge of the text area.
inline constexpr std::int64_t kEdgeSpeed = 1000;
// Automatic scrolling: no movement within this distance of the press...
inline constexpr std::int64_t kDeadZone = 10;
// ...and no faster than at this distance beyond it.
inline constexpr std::int64_t kFastestDistance = 400;
// The period of the tracking timer, in milliseconds.
inline constexpr int kTrackingTickMs = 20;
// Wheel: the angle delta of one notch, and lines per notch by default.
inline constexpr std::int64_t kWheelNotch = 120;
inline constexpr int kDefaultWheelLines = 3;

// A client point of the viewport pulled into the text area, and the drag
// speeds it asks for (-kEdgeSpeed, 0 or kEdgeSpeed per axis).
struct TextPoint {
    std::int64_t x = 0;
    std::int64_t y = 0;
    std::int64_t speed_x = 0;
    std::int64_t speed_y = 0;
};
TextPoint ClampToText(const CellSize& cell, const TextViewport& viewport, std::int64_t x, std::int64_t y);

// The text position of a clamped point at the pixel scroll positions: the
// line under it and the character boundary nearer to it.
Position CellForPoint(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                      std::int64_t horizontal, const TextPoint& point);

// The automatic-scroll speed (pixels per second) for an offset from the
// press point on one axis.
std::int64_t AutoScrollSpeed(std::int64_t offset);

// The direction of the automatic-scroll pointer for speeds (x, y): 0 for
// none, 1 up, 5 right, 9 down, 13 left and the others in between (1-16).
int PointerIndex(std::int64_t speed_x, std::int64_t speed_y);

// Takes the whole units out of an accumulator (rounded toward minus
// infinity), leaving the remainder in it.
std::int64_t TakeWhole(std::int64_t* accumulator, std::int64_t unit);

// The pixels one wheel notch scrolls: `lines` lines, or the client height
// for a page (lines < 0) or when that is less.
std::int64_t WheelNotchPixels(int lines, std::int64_t line_height, std::int64_t client_height);

// What a window tracks between a press and the end of tracking.
enum class TrackedButton : std::uint8_t { kNone, kLeft, kRight, kMiddle };
struct MouseTrack {
    TrackedButton button = TrackedButton::kNone;
    std::int64_t last_x = 0;  // client pixels of the viewport
    std::int64_t last_y = 0;
    std::int64_t press_x = 0;
    std::int64_t press_y = 0;
    bool pressed_without_moving = false;  // a middle click that starts automatic scrolling
    std::int64_t speed_x = 0;  // pixels per second
    std::int64_t speed_y = 0;
    std::uint64_t last_tick = 0;  // milliseconds
    std::int64_t accumulator_x = 0;  // thousandths of a pixel
    std::int64_t accumulator_y = 0;
    std::int64_t wheel_x = 0;  // wheel turns: angle delta × notch pixels
    std::int64_t wheel_y = 0;
    std::uint32_t modifiers = 0;  // kKey bits of the last pointer event
};

}  // namespace tsl
