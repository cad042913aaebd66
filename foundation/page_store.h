// The process-wide page store: every document byte lives in a 32768-byte
// page carved from a large chunk of memory, named by a small handle.
//
// A handle is (chunk slot + 1) * 1024 + page index in the chunk; 0 means no
// page. The first eight chunks hold 4 pages each so small documents cost
// little; later chunks hold 1024 pages (32 MB), or fewer when memory is
// short. Allocation and release are bit-set scans without per-page heap
// calls. The store has no lock: it is used by the thread holding the run
// token.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tsl::pages {

inline constexpr std::size_t kPageSize = 32768;
inline constexpr std::size_t kChunkSlots = 1023;
inline constexpr std::size_t kMaxChunkPages = 1024;

using Handle = std::uint64_t;

// Lock flags; with memory-resident pages both only document intent.
inline constexpr unsigned kLockWrite = 1;    // the caller will write
inline constexpr unsigned kLockDiscard = 2;  // the old contents are not needed

// A new page, or 0 when no memory can be had or all chunk slots are used.
[[nodiscard]] Handle Allocate();
// 0 is ignored.
void Free(Handle page);
// Address of the page's 32768 bytes, or nullptr for a handle that names no
// allocated page. Every Lock is paired with an Unlock.
[[nodiscard]] std::uint8_t* Lock(Handle page, unsigned flags);
void Unlock(Handle page);
// Copy all 32768 bytes out of / into the page.
void ReadPage(Handle page, void* buffer);
void WritePage(Handle page, const void* buffer);

// Diagnostics.
std::size_t ChunkCount();
std::size_t LockedPages();
// Pages in the chunk of `page` (0 when the handle names no chunk).
std::size_t PagesInChunk(Handle page);
std::size_t AllocatedPages();

// The heap that chunk memory comes from; tests swap it to simulate memory
// that runs short. Returns the previous one.
struct ChunkHeap {
    void* (*allocate)(std::size_t bytes);
    void (*release)(void* memory, std::size_t bytes);
};
ChunkHeap SetChunkHeap(ChunkHeap heap);

// Whether large chunks mapped from now on are asked to use huge pages.
// Off by default: faulting in a huge page clears 2 MiB at once (and may
// make the kernel compact memory first), which many small documents pay
// for in full while touching a few KiB of each page. A load of a large
// file turns it on while it runs, where huge pages make faulting in and
// walking through the text much cheaper. Returns the previous value.
bool SetHugePages(bool on);

// Huge pages on or off for a scope, as asked.
class HugePagesScope {
public:
    explicit HugePagesScope(bool on) : before_(SetHugePages(on)) {}
    ~HugePagesScope() { SetHugePages(before_); }
    HugePagesScope(const HugePagesScope&) = delete;
    HugePagesScope& operator=(const HugePagesScope&) = delete;

private:
    bool before_;
};

// Locks a page for a scope.
class PageLock {
public:
    PageLock(Handle page, unsigned flags) : page_(page), bytes_(Lock(page, flags)) {}
    ~PageLock()
    {
        if (bytes_)
            Unlock(page_);
    }
    PageLock(const PageLock&) = delete;
    PageLock& operator=(const PageLock&) = delete;

    std::uint8_t* Bytes() const { return bytes_; }

private:
    Handle page_;
    std::uint8_t* bytes_;
};

}  // namespace tsl::pages
