// CommandTracker: the progress tracker of a view, embedded in the view and
// made current on its EditView's worker thread.
//
// Progress is up to six nested levels; each level's total is reduced by a
// right shift so that the product of all stored totals fits in 64 bits, and
// the combined position is the mixed-radix number of the level positions.
// Levels past the sixth are counted (so pushes and pops stay balanced) but
// neither stored nor shown. A failure lasts until ClearFailure; only the
// first error of a failure reaches the sink.
#pragma once

#include <cstdint>

#include "editor/dialog_models.h"
#include "editor/front_end.h"
#include "foundation/progress.h"

namespace tsl {

class CommandTracker final : public ProgressTracker {
public:
    static constexpr std::uint32_t kStoredLevels = 6;

    CommandTracker() = default;
    CommandTracker(const CommandTracker&) = delete;
    CommandTracker& operator=(const CommandTracker&) = delete;

    void Fail() override;
    void ClearFailure() override;
    bool IsFailed() override { return failed_; }
    void ReportError(const char* name, const char* message) override;
    void ReportLowMemory(const char* location) override;
    // `total` 0 counts as 1. Returns the new level count as the level number.
    int PushLevel(std::uint64_t total) override;
    // Ignored unless the level is a stored one; yields the run token.
    void SetLevelPosition(int level, std::uint64_t position) override;
    void PopLevel(int level) override;
    void BeginWait() override;
    void EndWait() override;

    // The sink (not referenced), or null.
    void SetSink(ProgressSink* sink) { sink_ = sink; }
    // The value the view last handed on from SetProgressLevel.
    void SetPendingValue(std::uint64_t value);

    // For the view and for tests.
    std::uint64_t PendingValue() const { return pending_; }
    std::uint32_t LevelCount() const { return level_count_; }
    bool IsIdle() const { return idle_; }
    std::uint32_t WaitCount() const { return wait_count_; }
    // Product of the stored reduced totals and the combined position (both 0
    // without levels), as last reported.
    std::uint64_t Total() const { return total_; }
    std::uint64_t Position() const { return position_; }
    std::uint32_t LevelShift(std::uint32_t level) const { return levels_[level - 1].shift; }
    std::uint64_t LevelTotal(std::uint32_t level) const { return levels_[level - 1].total; }

private:
    struct Level {
        std::uint32_t shift = 0;  // at most 64; a shift of 64 reduces every value to 0
        std::uint64_t total = 1;  // reduced total, at least 1
        std::uint64_t position = 0;  // below total
    };

    void Update();
    std::uint32_t Stored() const { return level_count_ < kStoredLevels ? level_count_ : kStoredLevels; }

    std::uint64_t pending_ = 0;
    Level levels_[kStoredLevels];
    // The product of the stored levels' totals always fits in 64 bits.
    std::uint32_t level_count_ = 0;
    bool failed_ = false;
    bool error_shown_ = false;  // only with failed_
    bool idle_ = true;
    std::uint32_t wait_count_ = 0;
    std::uint64_t total_ = 0;
    std::uint64_t position_ = 0;
    ProgressSink* sink_ = nullptr;
};

}  // namespace tsl
