// Short-lived helper processes that this process starts and ends: started
// by argument vector (never through a shell) with standard input from
// /dev/null and no other descriptor of this process, and reaped here, so
// that a long-running program leaves no finished child behind.
#pragma once

namespace tsl::child {

// Starts argv[0] (a path) with `argv` (ended by a null); the process id, or
// -1 when it could not be started.
[[nodiscard]] int Start(const char* const* argv);
// True once the child has ended (it is reaped then); false while it runs.
[[nodiscard]] bool Ended(int pid);
// Ends the child at once unless it has ended already, and reaps it.
void End(int pid);

}  // namespace tsl::child
