// The progress tracker interface and the per-thread current tracker.
//
// A running command reports progress, errors and low memory, and learns that
// it was cancelled, through the tracker that is current on its thread. Core
// code never holds a tracker: it calls the wrappers in namespace `progress`,
// which do nothing (answer false or level 0) when the thread has none. The
// tracker itself belongs to the command machinery of the editor.
#pragma once

#include <cstdint>

namespace tsl {

class ProgressTracker {
public:
    // Operations in their slot order.
    virtual void Fail() = 0;  // cancelled, no message
    virtual void ClearFailure() = 0;
    virtual bool IsFailed() = 0;
    virtual void ReportError(const char* name, const char* message) = 0;
    virtual void ReportLowMemory(const char* location) = 0;
    // Opens a nested level of `total` units; returns its number (never 0).
    virtual int PushLevel(std::uint64_t total) = 0;
    virtual void SetLevelPosition(int level, std::uint64_t position) = 0;
    virtual void PopLevel(int level) = 0;
    // Brackets a wait for the user (a modal dialog) inside a command.
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;

protected:
    ~ProgressTracker() = default;
};

// Makes `tracker` (or none) the calling thread's current tracker; returns the
// previous one so that callers can restore it.
ProgressTracker* SetCurrentTracker(ProgressTracker* tracker);
ProgressTracker* CurrentTracker();

namespace progress {

void Fail();
void ClearFailure();
bool IsFailed();
void ReportError(const char* name, const char* message);
void ReportLowMemory(const char* location);
int PushLevel(std::uint64_t total);
// Both do nothing for level 0 (no tracker when the level was pushed).
void SetLevelPosition(int level, std::uint64_t position);
void PopLevel(int level);
void BeginWait();
void EndWait();

}  // namespace progress

// Sets a tracker for the lifetime of a scope and restores the previous one.
class ScopedTracker {
public:
    explicit ScopedTracker(ProgressTracker* tracker) : previous_(SetCurrentTracker(tracker)) {}
    ~ScopedTracker() { SetCurrentTracker(previous_); }
    ScopedTracker(const ScopedTracker&) = delete;
    ScopedTracker& operator=(const ScopedTracker&) = delete;

private:
    ProgressTracker* previous_;
};

}  // namespace tsl
