// CommandTracker: level arithmetic, the idle rule and the first-error rule.
#include "editor/command_tracker.h"

#include <limits>

#include "foundation/run_token.h"

namespace tsl {

namespace {

// Folds nested levels, failure, waits and the pending value into one report for the sink. Changes
// to that state go through Update, which recomputes the totals from the stored levels. Each
// PushLevel needs a matching PopLevel, innermost first.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

// v >> s for any s; C++ leaves shifts by 64 or more undefined.
constexpr std::uint64_t ShiftRight(std::uint64_t v, std::uint32_t s) { return s >= 64 ? 0 : v >> s; }

}  // namespace

void CommandTracker::Update()
{
    std::uint32_t n = Stored();
    std::uint64_t product = 0;
    std::uint64_t position = 0;
    if (n > 0) {
        product = 1;
        // Outer levels weigh more: totals 4 and 10 at positions 2 and 5 give 2 * 10 + 5 = 25 of
        // 40.
        for (std::uint32_t i = 0; i < n; ++i) {
            product *= levels_[i].total;
            position = position * levels_[i].total + levels_[i].position;
        }
    }
    // A pending value of 1 or 2 without levels leaves idle_ as it was.
    if (pending_ == 0 && product == 0)
        idle_ = true;
    else if (pending_ > 2 || product != 0)
        idle_ = false;
    total_ = product;
    position_ = position;
    if (sink_)
        sink_->ProgressChanged(failed_ || wait_count_ > 0 || idle_, pending_ == 0 ? 0 : pending_ - 1, product,
                               position);
}

void CommandTracker::Fail()
{
    if (failed_)
        return;
    failed_ = true;
    Update();
}

void CommandTracker::ClearFailure()
{
    if (!failed_)
        return;
    failed_ = false;
    error_shown_ = false;
    Update();
}

void CommandTracker::ReportError(const char* name, const char* message)
{
    // Tests error_shown_, not failed_, so an error after a plain Fail is still shown.
    if (error_shown_)
        return;
    failed_ = true;
    error_shown_ = true;
    Update();
    if (sink_)
        sink_->ShowCommandError(name ? name : "", message ? message : "");
}

void CommandTracker::ReportLowMemory(const char* location) { ReportError(location, kLowMemoryText); }

int CommandTracker::PushLevel(std::uint64_t total)
{
    if (total == 0)
        total = 1;
    std::uint32_t n = Stored();
    if (n < kStoredLevels) {
        std::uint64_t product = 1;
        for (std::uint32_t i = 0; i < n; ++i)
            product *= levels_[i].total;
        // The smallest shift that keeps the product within 64 bits; a shift
        // of 64 (total 1) always does, since the stored product fits.
        std::uint32_t shift = 0;
        // Rounds up, so reduced positions stay below the total. With a product of 2^60 and total
        // 100, shift 3 is the first to fit: (99 >> 3) + 1 = 13.
        std::uint64_t reduced = 1;
        for (; shift < 64; ++shift) {
            reduced = ShiftRight(total - 1, shift) + 1;
            if (product <= kMax / reduced)
                break;
        }
        if (shift == 64)
            reduced = 1;
        levels_[n] = Level{shift, reduced, 0};
    }
    if (level_count_ < std::numeric_limits<std::uint32_t>::max())
        ++level_count_;
    Update();
    return static_cast<int>(level_count_);
}

void CommandTracker::SetLevelPosition(int level, std::uint64_t value)
{
    if (level < 1 || static_cast<std::uint32_t>(level) > Stored())
        return;
    Level& l = levels_[level - 1];
    std::uint64_t position = ShiftRight(value, l.shift);
    // Clamping keeps the combined position below the product even when a caller overshoots.
    l.position = position < l.total ? position : l.total - 1;
    Update();
    // Every progress step lets the front end's thread in (and so Abort).
    Yield();
}

void CommandTracker::PopLevel(int level)
{
    // The number only filters out 0; the innermost level is the one removed.
    if (level == 0 || level_count_ == 0)
        return;
    --level_count_;
    Update();
}

void CommandTracker::BeginWait()
{
    // Nested waits report only the first begin and the last end.
    if (++wait_count_ == 1)
        Update();
}

void CommandTracker::EndWait()
{
    if (wait_count_ == 0)
        return;
    if (--wait_count_ == 0)
        Update();
}

void CommandTracker::SetPendingValue(std::uint64_t value)
{
    if (value == pending_)
        return;
    pending_ = value;
    Update();
}

}  // namespace tsl
