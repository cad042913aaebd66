// Per-thread current progress tracker and the wrappers that forward to it.
#include "foundation/progress.h"

namespace tsl {

namespace {
// Being per thread, the pointer needs no lock, and a new thread starts without a tracker. It does
// not own its target: whoever sets a tracker must clear or replace it here before destroying it.
thread_local ProgressTracker* current_tracker = nullptr;
}

ProgressTracker* SetCurrentTracker(ProgressTracker* tracker)
{
    ProgressTracker* previous = current_tracker;
    current_tracker = tracker;
    return previous;
}

ProgressTracker* CurrentTracker() { return current_tracker; }

namespace progress {

void Fail()
{
    if (current_tracker)
        current_tracker->Fail();
}

void ClearFailure()
{
    if (current_tracker)
        current_tracker->ClearFailure();
}

// Without a tracker the answer is false, so a loop that polls for cancellation simply runs to its
// end.
bool IsFailed() { return current_tracker && current_tracker->IsFailed(); }

void ReportError(const char* name, const char* message)
{
    if (current_tracker)
        current_tracker->ReportError(name, message);
}

void ReportLowMemory(const char* location)
{
    if (current_tracker)
        current_tracker->ReportLowMemory(location);
}

int PushLevel(std::uint64_t total) { return current_tracker ? current_tracker->PushLevel(total) : 0; }

void SetLevelPosition(int level, std::uint64_t position)
{
    // The level is tested as well as the tracker: a level pushed while the thread had none stays
    // 0, and a tracker set since then never opened it.
    if (level != 0 && current_tracker)
        current_tracker->SetLevelPosition(level, position);
}

void PopLevel(int level)
{
    if (level != 0 && current_tracker)
        current_tracker->PopLevel(level);
}

void BeginWait()
{
    if (current_tracker)
        current_tracker->BeginWait();
}

void EndWait()
{
    if (current_tracker)
        current_tracker->EndWait();
}

}  // namespace progress
}  // namespace tsl
