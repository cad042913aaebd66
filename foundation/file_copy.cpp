// File copy through one buffer as large as the file allows (and memory
// gives), with progress in units of 256 bytes.
#include "foundation/file_copy.h"

#include "foundation/heap.h"

#include <cstdint>
#include <memory>
#include <new>

#include "foundation/file_system.h"
#include "foundation/progress.h"

namespace tsl {

namespace {

// CopyContents starts at this size at most and shrinks the request while memory is short, by
// kLargeStep above kLargeStepAbove and by kBufferStep from there on.
constexpr std::size_t kLargestBuffer = 204800;
constexpr std::size_t kBufferStep = 4096;
constexpr std::size_t kLargeStep = 32768;
constexpr std::size_t kLargeStepAbove = 61440;

bool CopyContents(FileHandle in, FileHandle out)
{
    const std::uint64_t total = file::Size(in);
    std::size_t size = kLargestBuffer;
    // A smaller file gets a buffer rounded up to whole steps: 5000 bytes give 8192. An empty file
    // still asks for one step.
    if (total < kLargestBuffer)
        size = total == 0 ? kBufferStep
                          : static_cast<std::size_t>((total + kBufferStep - 1) / kBufferStep *
                                                     kBufferStep);
    HeapArray<char> heap;
    for (;;) {
        if (heap.Allocate(size) || size <= kBufferStep)
            break;
        // From 204800 the requests fall by 32768 to 40960, then by 4096. They stop at 4096, where
        // the loop ends even without memory and the stack buffer takes over.
        size -= size > kLargeStepAbove ? kLargeStep : kBufferStep;
    }
    char fallback[512];
    char* buffer = heap ? heap.Get() : fallback;
    if (!heap)
        size = sizeof fallback;

    // SetLength leaves the position of `out` at its new end, so `out` must go back to 0 before the
    // first write.
    if (progress::IsFailed() || !file::SetLength(out, total) ||
        !file::Seek(in, 0, SeekOrigin::kStart, nullptr) ||
        !file::Seek(out, 0, SeekOrigin::kStart, nullptr))
        return false;
    ProgressLevel level(total / 256);
    std::uint64_t done = 0;
    bool ok = true;
    while (done < total) {
        if (progress::IsFailed()) {
            ok = false;
            break;
        }
        const std::uint32_t chunk =
            static_cast<std::uint32_t>(total - done < size ? total - done : size);
        std::uint32_t moved = 0;
        // A source that shrank after its size was taken gives a short read, which ends the copy as
        // a failure.
        if (!file::Read(in, buffer, chunk, &moved) || moved != chunk) {
            ok = false;
            break;
        }
        if (!file::Write(out, buffer, chunk, &moved) || moved != chunk) {
            ok = false;
            break;
        }
        done += chunk;
        level.SetPosition(done / 256);
    }
    return ok;
}

}  // namespace

bool CopyFile(const char* source, const char* target)
{
    if (!source || !target)
        return false;
    FileHandle in = file::OpenRead(source);
    if (in == 0)
        return false;
    FileHandle out = file::CreateNew(target, source);
    if (out == 0) {
        std::uint32_t attributes;
        // An existing target is never replaced; otherwise try without the
        // source's permission bits.
        if (!file::Attributes(target, &attributes))
            out = file::CreateNew(target, nullptr);
        if (out == 0) {
            file::Close(in);
            return false;
        }
    }
    const bool ok = CopyContents(in, out);
    if (ok) {
        // Set after the last write, which would otherwise change the time again, and while `in` is
        // still open to be asked.
        file::SetLastWriteTimeAndClose(out, file::LastWriteTime(in));
    } else {
        file::Close(out);
        // CreateNew made this file, so the delete cannot hit one that was there before.
        file::Delete(target);
    }
    file::Close(in);
    return ok;
}

}  // namespace tsl
