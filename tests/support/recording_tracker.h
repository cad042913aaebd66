// A progress tracker for tests: records what a command reports (levels,
// positions, errors, low memory) and cancels it on request, after a number
// of IsFailed questions or of progress steps.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/progress.h"

namespace tsl::test {

class RecordingTracker : public ProgressTracker {
public:
    RecordingTracker() = default;
    // IsFailed answers true from the (fail_after_checks + 1)-th question on;
    // -1: only after Fail or a cancel_after_steps step.
    explicit RecordingTracker(int fail_after_checks) : fail_after_checks_(fail_after_checks) {}

    void Fail() override { failed_ = true; }
    void ClearFailure() override { failed_ = false; }
    bool IsFailed() override
    {
        if (fail_after_checks_ >= 0 && checks_++ >= fail_after_checks_)
            failed_ = true;
        return failed_;
    }
    void ReportError(const char*, const char* message) override { errors.push_back(message ? message : ""); }
    void ReportLowMemory(const char* location) override { low_memory.push_back(location); }
    // Levels are numbered by nesting depth; code must use the innermost one.
    int PushLevel(std::uint64_t total) override
    {
        totals.push_back(total);
        return ++depth;
    }
    void SetLevelPosition(int level, std::uint64_t position) override
    {
        EXPECT_EQ(level, depth);
        positions.push_back(position);
        if (cancel_after_steps >= 0 && static_cast<int>(positions.size()) >= cancel_after_steps)
            failed_ = true;
    }
    void PopLevel(int level) override
    {
        EXPECT_EQ(level, depth);
        --depth;
        ++pops;
    }
    void BeginWait() override {}
    void EndWait() override {}

    // Cancel once this many positions were reported (-1: never).
    int cancel_after_steps = -1;
    int depth = 0;
    int pops = 0;
    std::vector<std::uint64_t> totals;
    std::vector<std::uint64_t> positions;
    std::vector<std::string> low_memory;
    std::vector<std::string> errors;

private:
    int fail_after_checks_ = -1;
    int checks_ = 0;
    bool failed_ = false;
};

}  // namespace tsl::test
