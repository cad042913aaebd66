// Copies one file to a new one with progress and cancellation.
#pragma once

namespace tsl {

// Copies `source` to `target`, which must not exist yet. The target gets the
// source's permission bits (when they can be given) and last-write time.
// Reports progress through the current tracker and stops when the current
// command is cancelled. On any failure no target is left behind.
[[nodiscard]] bool CopyFile(const char* source, const char* target);

}  // namespace tsl
