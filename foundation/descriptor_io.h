// Reading and writing whole runs of bytes on a system descriptor, the one
// place that retries calls interrupted by a signal (EINTR) and continues
// after short transfers. Both use only calls that are safe inside a signal
// handler, so the fault handler writes its text with them too. Used by the
// platform layer and the terminal driver; everything else goes through
// file handles (foundation/file_system.h). Also the signal set-up every
// child process of the platform layer starts with.
#pragma once

#include <spawn.h>

#include <cstddef>

namespace tsl::io {

struct Transfer {
    std::size_t done = 0;  // bytes moved
    int error = 0;  // the system error that stopped the transfer, 0 if none

    bool Ok() const { return error == 0; }
};

// Reads until `count` bytes or the end of the file; an end before `count`
// is not an error (done tells how far it got).
[[nodiscard]] Transfer ReadAll(int descriptor, void* buffer, std::size_t count);
// Writes all `count` bytes; a write that takes nothing stops with an error
// (ENOSPC when the system gave none).
[[nodiscard]] Transfer WriteAll(int descriptor, const void* data, std::size_t count);

// Sets a child to start with no signal blocked and every signal (but the
// two that cannot be) at its default action, whatever this process has
// blocked or ignored: a helper program behaves as from a shell.
void DefaultChildSignals(posix_spawnattr_t* attributes);

}  // namespace tsl::io
