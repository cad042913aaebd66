// Whole-run reads and writes on POSIX descriptors.
#include "foundation/descriptor_io.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace tsl::io {

namespace {
// Linux moves at most this much per call; asking for less keeps ssize_t
// results exact on every system.
constexpr std::size_t kMaxStep = 0x40000000;
}  // namespace

Transfer ReadAll(int descriptor, void* buffer, std::size_t count)
{
    Transfer result;
    auto* to = static_cast<char*>(buffer);
    while (result.done < count) {
        // With 0x60000000 bytes left, the first step asks for 0x40000000 and the second for the
        // remaining 0x20000000.
        std::size_t step = count - result.done < kMaxStep ? count - result.done : kMaxStep;
        ssize_t n = read(descriptor, to + result.done, step);
        if (n < 0) {
            // An interrupted call moved nothing, so `done` stands and the retry asks for the same
            // bytes.
            if (errno == EINTR)
                continue;
            result.error = errno;
            break;
        }
        if (n == 0)
            break;
        result.done += static_cast<std::size_t>(n);
    }
    return result;
}

Transfer WriteAll(int descriptor, const void* data, std::size_t count)
{
    Transfer result;
    auto* from = static_cast<const char*>(data);
    while (result.done < count) {
        std::size_t step = count - result.done < kMaxStep ? count - result.done : kMaxStep;
        ssize_t n = write(descriptor, from + result.done, step);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = errno;
            break;
        }
        // Since `step` is above zero here, a result of zero means no progress; going round again
        // could loop for ever.
        if (n == 0) {
            result.error = ENOSPC;
            break;
        }
        result.done += static_cast<std::size_t>(n);
    }
    return result;
}

void DefaultChildSignals(posix_spawnattr_t* attributes)
{
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(attributes, &signals);
    sigfillset(&signals);
    sigdelset(&signals, SIGKILL);
    sigdelset(&signals, SIGSTOP);
    posix_spawnattr_setsigdefault(attributes, &signals);
    // The mask and the default set stored above count only while these flags are set. The call
    // replaces the whole flag word, so a caller that needs further flags must set them together
    // with these two, after this function.
    posix_spawnattr_setflags(attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

}  // namespace tsl::io
