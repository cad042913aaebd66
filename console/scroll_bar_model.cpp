// Thumb size and offset, and the position of a dragged thumb.
#include "console/scroll_bar_model.h"

#include <limits>

namespace tsl {

// Converts between a 64-bit scroll position and a thumb in track cells, with 128-bit products so
// large ranges do not overflow. Set cuts the values to their limits, stores them and, if the bar
// shows, has ComputeThumb place the thumb. PositionForOffset goes the other way from the stored
// track and thumb size, so it relies on an earlier Set that showed the bar.
std::uint64_t MulDiv(std::uint64_t a, std::uint64_t b, std::uint64_t c)
{
    unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
    unsigned __int128 q = product / c;
    return q > std::numeric_limits<std::uint64_t>::max() ? std::numeric_limits<std::uint64_t>::max()
                                                          : static_cast<std::uint64_t>(q);
}

ScrollThumb ScrollBarModel::ComputeThumb(std::int32_t track, std::uint64_t range, std::uint64_t page,
                                         std::uint64_t position)
{
    ScrollThumb thumb;
    if (track < 0)
        track = 0;
    // The highest position. Page must not exceed range, or this wraps; Set ensures it.
    const std::uint64_t m = range - page;
    const std::uint64_t length = static_cast<std::uint64_t>(track);
    if (m >= 2 && track >= 3) {
        // Track 18, range 100, page 20 gives 1 + 16 * 19 / 98 = 4 cells, leaving 14 free.
        std::uint64_t size = 1 + MulDiv(length - 2, page - 1, range - 2);
        if (size > length)
            size = length;
        std::uint64_t free = length - size;
        // (free - 1) * position + m - 2, divided by m - 1, in 128 bits.
        unsigned __int128 top = static_cast<unsigned __int128>(free > 0 ? free - 1 : 0) * position + (m - 2);
        // Rounds up, so the thumb touches an end only when the position does: with those 14 free
        // cells, position 0 gives 0, 1 gives 1, 79 gives 13 and 80 gives 14.
        unsigned __int128 offset = top / (m - 1);
        if (offset > free)
            offset = free;
        thumb.size = static_cast<std::int32_t>(size);
        thumb.offset = static_cast<std::int32_t>(offset);
        return thumb;
    }
    // With only two positions, or a track under 3 cells, the thumb fills all but one cell and
    // shifts by one at the end.
    if (position == 0 || position + page == range) {
        thumb.size = track > 0 ? track - 1 : 0;
        thumb.offset = position == 0 ? 0 : (track > 0 ? 1 : 0);
        return thumb;
    }
    // Reached only between the ends on a tiny track: 2 cells show no thumb, 1 cell is all thumb.
    thumb.offset = track / 2;
    thumb.size = track / 2 == 0 ? track : 0;
    return thumb;
}

std::uint32_t ScrollBarModel::Set(std::uint64_t range, std::uint64_t page, std::uint64_t position,
                                  std::int32_t track, bool suspended)
{
    std::uint32_t flags = 0;
    if (range < 1)
        range = 1;
    if (page < 1)
        page = 1;
    // Must precede the position check, whose range - page would wrap otherwise.
    if (page > range)
        page = range;
    if (position > range - page) {
        position = range - page;
        flags |= kScrollPositionCut;
    }
    // Compares the cut position, so a request past the end from the end reports a cut but no
    // change.
    if (position != position_)
        flags |= kScrollPositionChanged;
    range_ = range;
    page_ = page;
    position_ = position;
    track_ = track < 0 ? 0 : track;
    if (!suspended && page < range) {
        flags |= kScrollShown;
        if (!shown_)
            flags |= kScrollNewlyShown;
        shown_ = true;
        thumb_ = ComputeThumb(track_, range, page, position);
    } else {
        flags |= kScrollHidden;
        shown_ = false;
    }
    return flags;
}

std::uint64_t ScrollBarModel::PositionAfterMove(std::int64_t amount) const
{
    const std::uint64_t end = MaxPosition();
    // Handled apart because negating the smallest value overflows.
    if (amount == std::numeric_limits<std::int64_t>::min())
        return 0;
    if (amount == std::numeric_limits<std::int64_t>::max())
        return end;
    if (amount < 0) {
        std::uint64_t back = static_cast<std::uint64_t>(-amount);
        return back >= position_ ? 0 : position_ - back;
    }
    std::uint64_t forward = static_cast<std::uint64_t>(amount);
    // Compares with the distance left, so the sum cannot wrap.
    return forward >= end - position_ ? end : position_ + forward;
}

std::uint64_t ScrollBarModel::PositionForOffset(std::int64_t offset) const
{
    const std::uint64_t m = MaxPosition();
    const std::int64_t free = static_cast<std::int64_t>(track_) - thumb_.size;
    if (offset < 0)
        offset = 0;
    if (free >= 0 && offset > free)
        offset = free;
    // Too few steps to interpolate, and one free cell would make the divisor f - 1 zero: any
    // offset above 0 means the end.
    if (free < 2 || m < 2)
        return offset <= 0 ? 0 : m;
    const std::uint64_t f = static_cast<std::uint64_t>(free);
    unsigned __int128 top = static_cast<unsigned __int128>(offset) * (m - 1) + (f - 2);
    unsigned __int128 first = top / (f - 1);
    // About half a cell's worth of positions is taken off to land inside the cell's span. With 14
    // free cells and end 80, offset 7 gives 43 - 2 = 41, which ComputeThumb maps back to 7.
    std::uint64_t second = (m - 1) / (2 * f - 1);
    unsigned __int128 position = first > second ? first - second : 0;
    return position > m ? m : static_cast<std::uint64_t>(position);
}

}  // namespace tsl
