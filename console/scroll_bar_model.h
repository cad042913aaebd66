// The arithmetic of a scroll bar: range, page and position (64-bit, ranges
// up to 2^62 and beyond without overflow) against a track of cells.
#pragma once

#include <cstdint>

namespace tsl {

// Result flags of ScrollBarModel::Set.
enum ScrollSetFlags : std::uint32_t {
    kScrollShown = 1,
    kScrollNewlyShown = 2,
    kScrollHidden = 4,
    kScrollPositionChanged = 8,
    kScrollPositionCut = 16,
};

struct ScrollThumb {
    std::int32_t size = 0;  // cells, 0 <= size <= track
    std::int32_t offset = 0;  // first thumb cell in the track, 0 <= offset <= track - size
};

class ScrollBarModel {
public:
    // Stores range (at least 1), page (1 .. range) and position (cut to
    // 0 .. range - page) and computes the thumb for a track of `track`
    // cells. The bar shows while page < range unless `suspended`.
    std::uint32_t Set(std::uint64_t range, std::uint64_t page, std::uint64_t position, std::int32_t track,
                      bool suspended);
    // The position MoveBy leads to: the smallest amount goes to 0, the
    // largest to the end, anything else moves by it (cut to the ends).
    std::uint64_t PositionAfterMove(std::int64_t amount) const;
    // The position for a thumb dragged to `offset` (cut to the track).
    std::uint64_t PositionForOffset(std::int64_t offset) const;

    std::uint64_t Range() const { return range_; }
    std::uint64_t Page() const { return page_; }
    std::uint64_t Position() const { return position_; }
    std::uint64_t MaxPosition() const { return range_ - page_; }
    bool Shown() const { return shown_; }
    std::int32_t Track() const { return track_; }
    ScrollThumb Thumb() const { return thumb_; }

    // The thumb for the given values (exposed for tests and drawing).
    static ScrollThumb ComputeThumb(std::int32_t track, std::uint64_t range, std::uint64_t page,
                                    std::uint64_t position);

private:
    std::uint64_t range_ = 1;  // >= 1
    std::uint64_t page_ = 1;  // 1 .. range_
    std::uint64_t position_ = 0;  // 0 .. range_ - page_
    std::int32_t track_ = 0;  // >= 0
    bool shown_ = false;
    ScrollThumb thumb_;
};

// a * b / c without overflow, for c > 0 (the result is cut to 64 bits).
std::uint64_t MulDiv(std::uint64_t a, std::uint64_t b, std::uint64_t c);

}  // namespace tsl
