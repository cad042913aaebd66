// Mouse arithmetic on the text area.
#include "windowed/mouse_tracking.h"

namespace tsl {
namespace {

std::int64_t Magnitude(std::int64_t v) { return v < 0 ? -v : v; }
std::int64_t Sign(std::int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

TextPoint ClampToText(const CellSize& cell, const TextViewport& viewport, std::int64_t x, std::int64_t y)
{
    TextPoint point;
    const std::int64_t left = kGutter;
    const std::int64_t right = viewport.width - cell.width / 2 - kGutter - 1;
    const std::int64_t top = viewport.top_margin + kGutter;
    const std::int64_t bottom = viewport.height - viewport.bottom_margin - kGutter - 1;
    point.speed_x = x < left ? -kEdgeSpeed : x > right ? kEdgeSpeed : 0;
    point.speed_y = y < top ? -kEdgeSpeed : y > bottom ? kEdgeSpeed : 0;
    // A window too small for any text keeps its points at the top left.
    point.x = x > right ? right : x;
    point.x = point.x < left ? left : point.x;
    point.y = y > bottom ? bottom : y;
    point.y = point.y < top ? top : point.y;
    return point;
}

Position CellForPoint(const CellSize& cell, const TextViewport& viewport, std::int64_t vertical,
                      std::int64_t horizontal, const TextPoint& point)
{
    const std::int64_t line = (vertical + point.y - viewport.top_margin - kGutter) / cell.height;
    const std::int64_t column = (horizontal + point.x + cell.width / 2 - kGutter) / cell.width;
    return Position{Line{static_cast<std::uint64_t>(line < 0 ? 0 : line)},
                    Column{static_cast<std::uint64_t>(column < 0 ? 0 : column)}};
}

std::int64_t AutoScrollSpeed(std::int64_t offset)
{
    if (Magnitude(offset) <= kDeadZone)
        return 0;
    const std::int64_t v = offset > 0 ? offset - kDeadZone : offset + kDeadZone;
    std::int64_t factor = Magnitude(v) + 15;
    if (factor > kFastestDistance + 15)
        factor = kFastestDistance + 15;
    return factor * v / 15;
}

int PointerIndex(std::int64_t a, std::int64_t b)
{
    const std::int64_t sa = Sign(a);
    const std::int64_t sb = Sign(b);
    const std::int64_t ma = Magnitude(a);
    const std::int64_t mb = Magnitude(b);
    if (ma > mb) {
        const std::int64_t m = 4 * mb > ma ? 2 : 1;
        return static_cast<int>((m * sb - 4) * sa + 9);
    }
    if (b == 0)
        return 0;
    const std::int64_t m = 4 * ma > mb ? 2 : 1;
    std::int64_t d = ((4 - m * sa) * sb + 4) % 16;
    if (d < 0)
        d += 16;
    return static_cast<int>(d + 1);
}

std::int64_t TakeWhole(std::int64_t* accumulator, std::int64_t unit)
{
    std::int64_t whole = *accumulator / unit;
    if (*accumulator % unit < 0)
        --whole;
    *accumulator -= whole * unit;
    return whole;
}

std::int64_t WheelNotchPixels(int lines, std::int64_t line_height, std::int64_t client_height)
{
    if (lines < 0)
        return client_height;
    const std::int64_t pixels = static_cast<std::int64_t>(lines) * line_height;
    return pixels > client_height ? client_height : pixels;
}

}  // namespace tsl
