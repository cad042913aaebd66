// Waiting for an EditView's worker in tests: the test holds the run token
// and gives it to the worker while it waits, until nothing is queued or
// running and the worker sleeps.
#pragma once

#include <functional>

#include "editor/edit_view.h"
#include "foundation/run_token.h"

namespace tsl::test {

// Nothing queued, nothing running, the worker asleep (a missing EditView is
// idle).
inline bool IsIdle(const EditView* edit_view)
{
    return !edit_view ||
           (edit_view->PendingCount() == 0 && !edit_view->IsRunning() && edit_view->IsWorkerIdle());
}

// Gives the token away a millisecond at a time until the EditView is idle;
// `between`, when given, runs before each check (a front end's event pump).
// False after about `timeout_ms`.
inline bool WaitUntilIdle(const EditView* edit_view, int timeout_ms = 20000,
                          const std::function<void()>& between = {})
{
    for (int i = 0; i < timeout_ms; ++i) {
        if (between)
            between();
        if (IsIdle(edit_view))
            return true;
        Wait(1);
    }
    return false;
}

}  // namespace tsl::test
