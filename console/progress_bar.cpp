// Progress bar fill and painting.
#include "console/progress_bar.h"

#include <cstring>
#include <new>

#include "console/console_driver.h"
#include "console/painter.h"
#include "console/text_screen.h"

namespace tsl {

// Works out how many cells of a progress bar are filled and paints them. Set turns a position into
// a cell count through ProgressFill and keeps it in filled_, which Paint then draws from column 0.
std::int32_t ProgressFill(std::int32_t width, std::uint64_t total, std::uint64_t position)
{
    if (width < 1)
        return 0;
    if (position > total)
        position = total;
    unsigned __int128 t = total;
    unsigned __int128 p = position;
    // The division below is by t - 1, which would be zero for a total of 1.
    if (total < 2) {
        t = 2;
        p = position * 2;
    }
    // Rounds up, in 128 bits because the product can exceed 64. For width 36 and total 100,
    // position 1 gives 1, 99 gives 35 and 100 gives 36. Small totals overshoot: 2 of 2 gives 70,
    // cut to 36.
    unsigned __int128 filled = (static_cast<unsigned __int128>(width - 1) * p + t - 2) / (t - 1);
    return filled > static_cast<unsigned __int128>(width) ? width : static_cast<std::int32_t>(filled);
}

Ref<ProgressBar> CreateProgressBar(TextWindow* parent, std::int32_t x, std::int32_t y, std::int32_t width)
{
    Ref<ProgressBar> bar = Ref<ProgressBar>::Adopt(new (std::nothrow) ProgressBar);
    if (!bar || !bar->Create(parent, x, y, width, 1, 0))
        return nullptr;
    return bar;
}

Interface* ProgressBar::Query(const char* name)
{
    if (std::strcmp(name, "TWIN_CONTROL") == 0)
        return Hand<TextControl>(this);
    if (std::strcmp(name, "TWIN") == 0 && Window())
        return Hand(Window());
    return nullptr;
}

void ProgressBar::Set(std::uint64_t total, std::uint64_t position)
{
    std::int32_t filled = ProgressFill(Width(), total, position);
    // Many positions share one cell count, so most small steps need no repaint.
    if (filled == filled_)
        return;
    filled_ = filled;
    if (Window())
        Window()->InvalidateAll();
}

void ProgressBar::Paint(Painter* painter, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    const ToolkitColors& colors = GetToolkitColors();
    painter->Fill(x, y, width, height, ' ', colors.progress);
    painter->Fill(0, 0, filled_, Height(), colors.force_mono ? kConMediumShade : kConFullBlock, colors.progress);
}

}  // namespace tsl
