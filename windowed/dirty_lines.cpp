// The dirty-line list: insertion with merging.
#include "windowed/dirty_lines.h"

#include <climits>
#include <utility>

namespace tsl {

// Turns the inclusive range into a half-open span, skips the stored spans that end before it, then
// appends, inserts or merges. Touching spans join too: with [3, 6) stored, adding 6 to 7 gives [3,
// 8).
void DirtyLines::Add(std::int64_t a, std::int64_t b)
{
    if (whole_)
        return;
    if (a > b)
        std::swap(a, b);
    // Room is made before the search, because both the append and the shifting insert below grow
    // the list by one.
    if (count_ == kCapacity) {
        spans_[count_ - 2].end = spans_[count_ - 1].end;
        --count_;
    }
    // INT64_MAX is kept as it is, since adding one would overflow.
    const std::int64_t end = b == INT64_MAX ? b : b + 1;
    std::size_t i = 0;
    while (i < count_ && spans_[i].end < a)
        ++i;
    if (i == count_) {
        spans_[count_++] = DirtySpan{a, end};
        return;
    }
    DirtySpan& span = spans_[i];
    if (end < span.start) {
        for (std::size_t j = count_; j > i; --j)
            spans_[j] = spans_[j - 1];
        spans_[i] = DirtySpan{a, end};
        ++count_;
        return;
    }
    if (a < span.start)
        span.start = a;
    if (span.end >= end)
        return;
    span.end = end;
    std::size_t next = i + 1;
    while (next < count_ && spans_[next].start <= span.end) {
        if (spans_[next].end > span.end)
            span.end = spans_[next].end;
        ++next;
    }
    const std::size_t removed = next - (i + 1);
    for (std::size_t j = i + 1; j + removed < count_; ++j)
        spans_[j] = spans_[j + removed];
    count_ -= removed;
}

}  // namespace tsl
