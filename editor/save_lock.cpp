// SaveLock: an flock on the file itself, taken by polling so that a cancel
// ends the wait.
#include "editor/save_lock.h"

#include <cerrno>

#include "foundation/progress.h"

namespace tsl {

namespace {

// Rounds of "locked a file that was replaced meanwhile" before giving up.
constexpr int kMaxReplaced = 100;

}  // namespace

SaveLock::Result SaveLock::Take(const char* path)
{
    Release();
    std::uint32_t waited = 0;
    for (int round = 0; round < kMaxReplaced; ++round) {
        // Only a regular file: opening a device or a FIFO can do things.
        FileIdentity named;
        if (!file::PathIdentity(path, true, &named) || !named.regular)
            return Result::kNoFile;
        FileHandle handle = file::OpenRead(path);
        if (handle == 0)
            return Result::kNoFile;
        while (!file::TryLockExclusive(handle)) {
            // A file system without locks has nothing to wait for.
            bool held = file::LastErrorCode() == EWOULDBLOCK;
            bool cancelled = progress::IsFailed();
            if (!held || waited >= kWaitMs || cancelled) {
                file::Close(handle);
                if (cancelled)
                    return Result::kCancelled;
                return held ? Result::kBusy : Result::kNoFile;
            }
            file::Pause(kPollMs);
            waited += kPollMs;
        }
        // The holder may have put a new file under the name: that one is
        // the file to lock.
        FileIdentity locked;
        if (file::IdentityOf(handle, &locked) && file::PathIdentity(path, true, &named) &&
            locked.device == named.device && locked.inode == named.inode) {
            handle_ = handle;
            return Result::kLocked;
        }
        file::Close(handle);
    }
    return Result::kBusy;
}

void SaveLock::Release()
{
    if (handle_ != 0)
        file::Close(handle_);
    handle_ = 0;
}

}  // namespace tsl
