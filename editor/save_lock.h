// The advisory lock a save holds on its file, so that two editors saving the
// same file take turns: each checks the file again under the lock, and the
// second one finds the first one's save as a change on disk.
#pragma once

#include <cstdint>

#include "foundation/file_system.h"

namespace tsl {

class SaveLock {
public:
    enum class Result {
        kLocked,  // held on the file that the path names now
        kNoFile,  // nothing to lock: the path names no readable file
        kBusy,  // another program kept the lock for the whole wait
        kCancelled,  // the command was cancelled while waiting
    };
    // How long a save waits for another one, and how often it looks.
    static constexpr std::uint32_t kWaitMs = 30000;
    static constexpr std::uint32_t kPollMs = 10;

    SaveLock() = default;
    SaveLock(const SaveLock&) = delete;
    SaveLock& operator=(const SaveLock&) = delete;
    ~SaveLock() { Release(); }

    // Takes an exclusive lock on the file `path` names (links followed),
    // waiting for another holder with the run token given up; a file
    // replaced while it waited is locked afresh.
    [[nodiscard]] Result Take(const char* path);
    void Release();

private:
    FileHandle handle_ = 0;  // the locked file, or 0
};

}  // namespace tsl
