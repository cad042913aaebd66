// Window placement settings and the arithmetic of opening in sight.
#include "windowed/window_placement.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include "config/config_value.h"
#include "config/configuration.h"

namespace tsl {
namespace {

// Reads and writes an editor window's placement and adjusts it for opening. Reading tries the
// window's own section, then the unnamed one, then the caller's defaults; writing goes to the
// window's own section only. ReadPlacement returns the state and position as found, so the caller
// still has to pass them through OpeningState and ClampIntoDesktop. Those two work on their
// arguments alone.
constexpr std::size_t kSectionSize = 24;  // "Window." and a 32-bit number
// A stored width or height below this is no window size.
constexpr std::int32_t kSmallestSize = 32;

// A 32-bit setting of the window's section, else of the unnamed one.
std::int32_t ReadNumber(Configuration* config, const char* section, const char* key, std::int32_t fallback)
{
    std::int32_t value = fallback;
    if (!config->GetNumber(section, key, kWidthS32, &value))
        (void)config->GetNumber(nullptr, key, kWidthS32, &value);
    return value;
}

bool WriteNumber(Configuration* config, const char* section, const char* key, std::int32_t value)
{
    // A negative coordinate is sign-extended: -8 is passed as 0xFFFFFFFFFFFFFFF8, whose low 32
    // bits are still -8.
    return config->SetNumber(section, key, kWidthS32, static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

}  // namespace

void PlacementSection(unsigned number, char* buffer, std::size_t size)
{
    // The longest name, "Window.4294967295", takes 18 bytes with its terminator, so kSectionSize
    // has room.
    std::snprintf(buffer, size, "Window.%u", number);
}

Placement ReadPlacement(Configuration* config, unsigned number, const Placement& defaults)
{
    char section[kSectionSize];
    PlacementSection(number, section, sizeof section);
    Placement placement;
    placement.state = ReadNumber(config, section, "WindowState", defaults.state);
    placement.normal.x = ReadNumber(config, section, "WindowX", defaults.normal.x);
    placement.normal.y = ReadNumber(config, section, "WindowY", defaults.normal.y);
    placement.normal.width = ReadNumber(config, section, "WindowWidth", defaults.normal.width);
    placement.normal.height = ReadNumber(config, section, "WindowHeight", defaults.normal.height);
    // Width and height are replaced separately: a stored 10 by 600 with defaults of 800 by 500
    // becomes 800 by 600.
    if (placement.normal.width < kSmallestSize)
        placement.normal.width = defaults.normal.width;
    if (placement.normal.height < kSmallestSize)
        placement.normal.height = defaults.normal.height;
    std::uint8_t menu = defaults.menu ? 1 : 0;
    if (!config->GetNumber(section, "WindowMenu", kWidthBool, &menu))
        (void)config->GetNumber(nullptr, "WindowMenu", kWidthBool, &menu);
    placement.menu = menu != 0;
    return placement;
}

bool WritePlacement(Configuration* config, unsigned number, const Placement& placement, bool with_position)
{
    char section[kSectionSize];
    PlacementSection(number, section, sizeof section);
    bool ok = WriteNumber(config, section, "WindowState", placement.state);
    if (with_position) {
        // The write stands left of && so that it is still tried after an earlier one has failed.
        ok = WriteNumber(config, section, "WindowX", placement.normal.x) && ok;
        ok = WriteNumber(config, section, "WindowY", placement.normal.y) && ok;
    }
    ok = WriteNumber(config, section, "WindowWidth", placement.normal.width) && ok;
    ok = WriteNumber(config, section, "WindowHeight", placement.normal.height) && ok;
    ok = config->SetNumber(section, "WindowMenu", kWidthBool, placement.menu ? 1 : 0) && ok;
    return ok;
}

// Any value but kWindowMaximised, even one outside the known states, opens normal.
std::int32_t OpeningState(std::int32_t stored) { return stored == kWindowMaximised ? kWindowMaximised : kWindowNormal; }

WindowRect ClampIntoDesktop(const WindowRect& window, const WindowRect& desktop)
{
    WindowRect r = window;
    if (desktop.width <= 0 || desktop.height <= 0)
        return r;
    // Shrinking comes first, so that pulling the window back from the right or bottom edge cannot
    // push it past the left or top one.
    if (r.width > desktop.width)
        r.width = desktop.width;
    if (r.height > desktop.height)
        r.height = desktop.height;
    // 64-bit sums: stored values may be anything a file held.
    const std::int64_t right = static_cast<std::int64_t>(desktop.x) + desktop.width;
    const std::int64_t bottom = static_cast<std::int64_t>(desktop.y) + desktop.height;
    // On a desktop 1920 wide at 0, a window 800 wide at 2500 would end at 3300, so it moves to
    // 1120.
    if (static_cast<std::int64_t>(r.x) + r.width > right)
        r.x = static_cast<std::int32_t>(right - r.width);
    if (static_cast<std::int64_t>(r.y) + r.height > bottom)
        r.y = static_cast<std::int32_t>(bottom - r.height);
    if (r.x < desktop.x)
        r.x = desktop.x;
    if (r.y < desktop.y)
        r.y = desktop.y;
    return r;
}

bool CanPositionWindows()
{
    // Matching the prefix also covers platform names such as "wayland-egl".
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

}  // namespace tsl
