// DirtyLines: the lines of the window to repaint, collected between
// flushes as at most 25 sorted, disjoint, half-open ranges [start, end).
// When the list is full, the last two ranges merge into one spanning both,
// so a distant single line may repaint the gap between them.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl {

struct DirtySpan {
    std::int64_t start = 0;
    std::int64_t end = 0;  // exclusive; INT64_MAX for "to the end"
};

class DirtyLines {
public:
    static constexpr std::size_t kCapacity = 25;

    // Adds the lines a to b inclusive, in either order; b of INT64_MAX
    // means every line from a down.
    void Add(std::int64_t a, std::int64_t b);
    // Everything: the whole window is repainted at the next flush.
    void AddAll() { whole_ = true; }
    bool Whole() const { return whole_; }
    bool Empty() const { return !whole_ && count_ == 0; }
    std::size_t Count() const { return count_; }
    const DirtySpan& At(std::size_t i) const { return spans_[i]; }
    void Clear()
    {
        count_ = 0;
        whole_ = false;
    }

private:
    DirtySpan spans_[kCapacity];  // spans_[0 .. count_) sorted, disjoint, not touching
    std::size_t count_ = 0;
    bool whole_ = false;  // the whole window, whatever the spans say
};

}  // namespace tsl
