// The pointers of middle-button automatic scrolling, painted: index 0 is
// the resting mark (arrows on all four sides of a dot), 1 to 16 an arrow
// from the dot toward one of sixteen directions (1 up, 5 right, 9 down,
// 13 left, the others in between, clockwise).
#pragma once

#include <QImage>

namespace tsl {

inline constexpr int kScrollPointerCount = 17;
inline constexpr int kScrollPointerSize = 32;  // pixels; the hot spot is the centre

// The pointer image of a direction index (0 to 16), with transparency.
QImage ScrollPointerImage(int index);

}  // namespace tsl
