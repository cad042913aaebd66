// A progress tracker for tests: records what a command reports and cancels
// it on request, at once or after a number of progress steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/progress.h"

namespace tsl::test {

class RecordingTracker : public ProgressTracker {
public:
    void Fail() override { failed_ = true; }
    void ClearFailure() override { failed_ = false; }
    bool IsFailed() override { return failed_; }
    void ReportError(const char* name, const char* message) override
    {
        errors.push_back(std::string(name ? name : "") + ": " + (message ? message : ""));
    }
    void ReportLowMemory(const char* location) override { low_memory.push_back(location); }
    int PushLevel(std::uint64_t total) override
    {
        totals.push_back(total);
        return static_cast<int>(totals.size());
    }
    void SetLevelPosition(int, std::uint64_t position) override
    {
        positions.push_back(position);
        if (cancel_after_steps >= 0 && static_cast<int>(positions.size()) >= cancel_after_steps)
            failed_ = true;
    }
    void PopLevel(int) override { ++pops; }
    void BeginWait() override {}
    void EndWait() override {}

    // Cancel once this many positions were reported (-1: never).
    int cancel_after_steps = -1;
    std::vector<std::uint64_t> totals;
    std::vector<std::uint64_t> positions;
    std::vector<std::string> low_memory;
    std::vector<std::string> errors;
    int pops = 0;

private:
    bool failed_ = false;
};

}  // namespace tsl::test
